#include "zu/common/api/TextConversion.h"
#include "zu/common/api/AbiVersion.h"

#include "platform/Platform.h"

namespace zu::common {
namespace {

// Measures, then converts into a result of exactly that size; any failure
// (or exception while building the result) gives an empty result.
template <class Result, class Input, class Convert>
Result ConvertText(Input text, Convert convert) noexcept {
    try {
        if (text.empty()) {
            return Result();
        }
        const std::size_t needed = convert(text.data(), text.size(), nullptr, 0);
        if (needed == 0) {
            return Result();
        }
        Result result(needed, typename Result::value_type{});
        if (convert(text.data(), text.size(), result.data(), result.size()) == 0) {
            return Result();
        }
        return result;
    } catch (...) {
        return Result();
    }
}

}  // namespace

inline namespace ZU_INLINE_NAMESPACE {

ZU_COMMON_EXPORT WideString Utf8ToUtf16(std::string_view text) noexcept {
    return ConvertText<WideString>(text, &platform::ConvertUtf8ToUtf16);
}

ZU_COMMON_EXPORT std::string Utf16ToUtf8(WideStringView text) noexcept {
    return ConvertText<std::string>(text, &platform::ConvertUtf16ToUtf8);
}

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
