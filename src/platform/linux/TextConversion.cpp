/*
 * Converts between UTF-8 and UTF-16 with strict checking, and builds native paths from checked
 * UTF-8. Each direction is one template that either counts or writes, so the measured size and the
 * written text come from the same decisions. Callers pass a null output to measure, then a buffer
 * of at least that size. A result of 0 means malformed input, too small an output or empty text,
 * so a caller that must tell these apart tests for empty text itself. No terminator is added.
 */
#include "platform/Platform.h"

#include <cstring>
#include <string>

namespace zu::common::platform {
namespace {

// Hosts convert every path and name, which are mostly ASCII: such runs are
// checked eight bytes (four units) per step.
constexpr std::uint64_t kHighBitOfEachByte = 0x8080808080808080ULL;
// Bits 7 to 15 of a unit are all clear exactly when it is below 0x80. The pattern is the same for
// each unit, so byte order does not matter.
constexpr std::uint64_t kNonAsciiBitsOfEachUnit = 0xFF80FF80FF80FF80ULL;

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// Counts (Output == false) or writes the UTF-16 form of well-formed UTF-8;
// 0 on malformed input or too small an output. Each sequence length has its
// own straight-line path: the range of the second byte is what excludes
// overlong forms, encoded surrogates and values above U+10FFFF.
template <bool Output>
std::size_t DecodeUtf8(const unsigned char* text, std::size_t length, WideUnit* output,
                       std::size_t capacity) noexcept {
    std::size_t units = 0;
    const unsigned char* at = text;
    const unsigned char* const end = text + length;
    // Every put follows a successful room check for its units, so units never exceeds capacity and
    // the subtraction cannot wrap. When a later check fails, units already written stay in the
    // output although the result is 0.
    auto room = [&](std::size_t needed) { return !Output || capacity - units >= needed; };
    auto put = [&](char32_t unit) {
        if constexpr (Output) {
            output[units] = static_cast<WideUnit>(unit);
        }
        ++units;
    };
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            // An ASCII run, taken eight bytes per step while it lasts.
            std::uint64_t block;
            // memcpy loads the block without requiring alignment, and the length test comes first
            // so that nothing past the end is read.
            while (end - at >= 8 &&
                   (std::memcpy(&block, at, sizeof block), (block & kHighBitOfEachByte) == 0)) {
                if (!room(8)) {
                    return 0;
                }
                for (std::size_t i = 0; i < 8; ++i) {
                    put(at[i]);
                }
                at += 8;
            }
            // Takes the ASCII bytes left over when fewer than eight remain or the block holds a
            // non-ASCII byte; the outer loop then sees a new lead byte or the end.
            while (at < end && *at < 0x80) {
                if (!room(1)) {
                    return 0;
                }
                put(*at++);
            }
            continue;
        }
        if (lead < 0xE0) {
            // Leads 0x80 to 0xBF are stray continuation bytes, and 0xC0 and 0xC1 could only encode
            // values below 0x80, which belong in one byte.
            if (lead < 0xC2 || end - at < 2 || !IsContinuation(at[1]) || !room(1)) {
                return 0;
            }
            // C3 A9 gives 3 << 6 | 0x29 = U+00E9.
            put((char32_t{lead} & 0x1F) << 6 | (at[1] & 0x3F));
            at += 2;
        } else if (lead < 0xF0) {
            if (end - at < 3) {
                return 0;
            }
            const unsigned char second = at[1];
            // E0 9F BF would be an overlong U+07FF, and ED A0 80 would be the surrogate U+D800;
            // both fall outside these limits.
            const unsigned char secondLow = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char secondHigh = lead == 0xED ? 0x9F : 0xBF;
            if (second < secondLow || second > secondHigh || !IsContinuation(at[2]) || !room(1)) {
                return 0;
            }
            put((char32_t{lead} & 0x0F) << 12 | (char32_t{second} & 0x3F) << 6 | (at[2] & 0x3F));
            at += 3;
        } else if (lead <= 0xF4) {
            if (end - at < 4) {
                return 0;
            }
            const unsigned char second = at[1];
            // F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be U+110000, just
            // past the last code point.
            const unsigned char secondLow = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
            if (second < secondLow || second > secondHigh || !IsContinuation(at[2]) ||
                !IsContinuation(at[3]) || !room(2)) {
                return 0;
            }
            const char32_t codePoint = (char32_t{lead} & 0x07) << 18 |
                                       (char32_t{second} & 0x3F) << 12 |
                                       (char32_t{at[2]} & 0x3F) << 6 | (at[3] & 0x3F);
            // For U+1F600 the offset 0xF600 gives 0xD800 + 0x3D = D83D, and the low ten bits 0x200
            // give DE00. The second line can skip the subtraction because 0x10000 has no bits
            // among the low ten.
            put(0xD800 + ((codePoint - 0x10000) >> 10));
            put(0xDC00 + (codePoint & 0x3FF));
            at += 4;
        } else {
            return 0;
        }
    }
    return units;
}

bool IsHighSurrogate(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The reverse of DecodeUtf8 with the same contract: counts or writes bytes, and gives 0 for an
// unpaired surrogate or too small an output.
template <bool Output>
std::size_t EncodeUtf8(const WideUnit* text, std::size_t length, char* output,
                       std::size_t capacity) noexcept {
    static_assert(sizeof(WideUnit) == 2, "wide text is UTF-16");
    std::size_t bytes = 0;
    const WideUnit* at = text;
    const WideUnit* const end = text + length;
    auto room = [&](std::size_t needed) { return !Output || capacity - bytes >= needed; };
    auto put = [&](char32_t byte) {
        if constexpr (Output) {
            output[bytes] = static_cast<char>(byte);
        }
        ++bytes;
    };
    while (at < end) {
        const auto unit = static_cast<char32_t>(*at);
        if (unit < 0x80) {
            // An ASCII run, taken four units per step while it lasts.
            std::uint64_t block;
            while (end - at >= 4 && (std::memcpy(&block, at, sizeof block),
                                     (block & kNonAsciiBitsOfEachUnit) == 0)) {
                if (!room(4)) {
                    return 0;
                }
                for (std::size_t i = 0; i < 4; ++i) {
                    put(static_cast<char32_t>(at[i]));
                }
                at += 4;
            }
            while (at < end && *at < 0x80) {
                if (!room(1)) {
                    return 0;
                }
                put(static_cast<char32_t>(*at++));
            }
            continue;
        }
        if (unit < 0x800) {
            if (!room(2)) {
                return 0;
            }
            put(0xC0 | (unit >> 6));
            put(0x80 | (unit & 0x3F));
            ++at;
        } else if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
            if (!room(3)) {
                return 0;
            }
            put(0xE0 | (unit >> 12));
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
            ++at;
        } else {
            // A low surrogate may not come first, and a high one must be followed at once by a low
            // one; the length test keeps at[1] inside the text.
            if (IsLowSurrogate(unit) || end - at < 2 ||
                !IsLowSurrogate(static_cast<char32_t>(at[1])) || !room(4)) {
                return 0;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, written as F0 9F 98 80.
            const char32_t codePoint =
                0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(at[1]) - 0xDC00);
            put(0xF0 | (codePoint >> 18));
            put(0x80 | ((codePoint >> 12) & 0x3F));
            put(0x80 | ((codePoint >> 6) & 0x3F));
            put(0x80 | (codePoint & 0x3F));
            at += 2;
        }
    }
    return bytes;
}

}  // namespace

// Null text and lengths above the limit give 0 before any unit is read; capacity counts only when
// there is an output.
std::size_t ConvertUtf8ToUtf16(const char* text, std::size_t length, WideUnit* output,
                               std::size_t capacity) noexcept {
    if (text == nullptr || length > kMaxConvertibleLength) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    return output == nullptr ? DecodeUtf8<false>(bytes, length, nullptr, 0)
                             : DecodeUtf8<true>(bytes, length, output, capacity);
}

std::size_t ConvertUtf16ToUtf8(const WideUnit* text, std::size_t length, char* output,
                               std::size_t capacity) noexcept {
    if (text == nullptr || length > kMaxConvertibleLength) {
        return 0;
    }
    return output == nullptr ? EncodeUtf8<false>(text, length, nullptr, 0)
                             : EncodeUtf8<true>(text, length, output, capacity);
}

bool MakeNativePath(std::string_view utf8Path, std::filesystem::path& nativePath) noexcept {
    // An embedded zero would cut the path short at the system calls, so it is refused. The
    // counting pass serves as the validity check; empty text also counts 0, hence the separate
    // test that accepts it.
    if (utf8Path.find('\0') != std::string_view::npos ||
        (!utf8Path.empty() &&
         ConvertUtf8ToUtf16(utf8Path.data(), utf8Path.size(), nullptr, 0) == 0)) {
        return false;
    }
    // Building the string and the path may allocate and throw, which must not leave a noexcept
    // function.
    try {
        nativePath = std::filesystem::path(std::string(utf8Path));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zu::common::platform
