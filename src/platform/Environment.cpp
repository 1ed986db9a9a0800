/*
 * Looks up a variable by its UTF-8 name through the platform's UTF-16 call and converts the value
 * back; a missing variable, an empty one and any failure all give an empty string.
 */
#include "zu/common/api/Environment.h"
#include "zu/common/api/AbiVersion.h"

#include "platform/Platform.h"
#include "zu/common/api/TextConversion.h"

#include <algorithm>

namespace zu::common {
namespace {

// The largest value the platform keeps, in UTF-16 units with the terminator.
constexpr std::uint32_t kValueCapacity = 0x7FFF;

}  // namespace

inline namespace ZU_INLINE_NAMESPACE {

ZU_COMMON_EXPORT std::string GetEnvironmentVar(std::string_view name) noexcept {
    try {
        if (name.empty()) {
            return {};
        }
        const WideString wideName = Utf8ToUtf16(name);
        if (wideName.empty()) {
            return {};
        }
        WideString value(kValueCapacity, WideString::value_type{});
        const std::uint32_t length =
            platform::ReadEnvironmentVariable(wideName.c_str(), value.data(), kValueCapacity);
        // Above the capacity, length is the size needed, not a count of units copied.
        if (length == 0 || length > kValueCapacity) {
            return {};
        }
        value.resize(length);
        // Cuts at the first zero unit, so 5 units with a zero at index 2 keep 2; without one, find
        // gives npos and min keeps the full size.
        value.resize(std::min(value.size(), value.find(WideString::value_type{})));
        return Utf16ToUtf8(value);
    } catch (...) {
        return {};
    }
}

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
