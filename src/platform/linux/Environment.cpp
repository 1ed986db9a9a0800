/*
 * Reads an environment variable for callers that use UTF-16: the name is converted to UTF-8 for
 * getenv and the value is converted back. Each conversion runs twice, first to measure and then to
 * write. A result of 0 covers an absent, empty or malformed value as well as a failure.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace zu::common::platform {

std::uint32_t ReadEnvironmentVariable(const WideUnit* name, WideUnit* buffer,
                                      std::uint32_t capacity) noexcept {
    if (name == nullptr) {
        return 0;
    }
    // With no capacity, a non-empty value always takes the size answer below, so the null buffer
    // is never written.
    if (buffer == nullptr) {
        capacity = 0;
    }
    try {
        const std::size_t nameLength = std::char_traits<WideUnit>::length(name);
        const std::size_t nameBytes = ConvertUtf16ToUtf8(name, nameLength, nullptr, 0);
        if (nameBytes == 0) {
            return 0;
        }
        std::string utf8Name(nameBytes, '\0');
        ConvertUtf16ToUtf8(name, nameLength, utf8Name.data(), utf8Name.size());
        // A name with '=' cannot be a variable's; the C library would match a
        // prefix of another variable's entry instead.
        if (utf8Name.find('=') != std::string::npos) {
            return 0;
        }
        const char* value = std::getenv(utf8Name.c_str());
        if (value == nullptr) {
            return 0;
        }
        const std::size_t valueBytes = std::strlen(value);
        const std::size_t units = ConvertUtf8ToUtf16(value, valueBytes, nullptr, 0);
        if (units == 0) {
            return 0;
        }
        // The terminator needs a place too: 5 units with capacity 5 return 6 and leave the buffer
        // alone, while capacity 6 stores them and returns 5. A result below the capacity therefore
        // means success.
        if (units >= capacity) {
            return units >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(units + 1);
        }
        ConvertUtf8ToUtf16(value, valueBytes, buffer, units);
        buffer[units] = 0;
        return static_cast<std::uint32_t>(units);
    } catch (...) {
        return 0;
    }
}

}  // namespace zu::common::platform
