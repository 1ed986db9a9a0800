#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

#include <algorithm>
#include <climits>
#include <string>

namespace zu::common::platform {
namespace {

// Runs one of the kernel's conversions, which take counts as int and fail
// (answer 0) on malformed input or too small an output. A capacity beyond
// that range is clamped (the output can never need more); a zero capacity
// with an output would ask for a count instead of a conversion.
template <class Input, class Output, class Conversion>
std::size_t Convert(const Input* text, std::size_t length, Output* output, std::size_t capacity,
                    Conversion conversion) noexcept {
    if (text == nullptr || length == 0 || length > kMaxConvertibleLength ||
        (output != nullptr && capacity == 0)) {
        return 0;
    }
    const int outputUnits =
        output == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    const int converted = conversion(static_cast<int>(length), outputUnits);
    return converted > 0 ? static_cast<std::size_t>(converted) : 0;
}

}  // namespace

std::size_t ConvertUtf8ToUtf16(const char* text, std::size_t length, WideUnit* output,
                               std::size_t capacity) noexcept {
    return Convert(text, length, output, capacity, [&](int inputUnits, int outputUnits) {
        return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, inputUnits, output,
                                   outputUnits);
    });
}

std::size_t ConvertUtf16ToUtf8(const WideUnit* text, std::size_t length, char* output,
                               std::size_t capacity) noexcept {
    return Convert(text, length, output, capacity, [&](int inputUnits, int outputUnits) {
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, inputUnits, output,
                                   outputUnits, nullptr, nullptr);
    });
}

bool MakeNativePath(std::string_view utf8Path, std::filesystem::path& nativePath) noexcept {
    // The file functions take UTF-16; a zero unit would end the name early.
    if (utf8Path.find('\0') != std::string_view::npos) {
        return false;
    }
    try {
        std::wstring wide;
        if (!utf8Path.empty()) {
            wide.resize(ConvertUtf8ToUtf16(utf8Path.data(), utf8Path.size(), nullptr, 0));
            if (wide.empty() || ConvertUtf8ToUtf16(utf8Path.data(), utf8Path.size(), wide.data(),
                                                   wide.size()) != wide.size()) {
                return false;
            }
        }
        nativePath = std::filesystem::path(std::move(wide));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zu::common::platform
