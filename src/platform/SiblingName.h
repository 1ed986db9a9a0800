#pragma once

// Names for the temporary file a save writes beside the file it replaces.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

namespace zu::common::platform {

// The longest file name, in the units of the platform's file functions, that
// the file systems both platforms use take.
inline constexpr std::size_t kMaxFileNameUnits = 255;

// A unit that continues a character begun by an earlier unit: a UTF-8
// continuation byte or the low half of a UTF-16 surrogate pair.
template <typename Unit>
constexpr bool ContinuesACharacter(Unit unit) {
    const auto value = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
    if constexpr (sizeof(Unit) == 1) {
        return (value & 0xC0U) == 0x80U;
    } else {
        return value >= 0xDC00U && value <= 0xDFFFU;
    }
}

// Which file of a save a temporary name is for: the new file it writes, or
// the old one it moves aside where it cannot replace it at once.
enum class SiblingRole { NewFile, MovedAside };

// "<name>.~<16 hexadecimal digits of unique>.tmp" (".old" for the old file
// moved aside), with `name` shortened (at a character's start) so that the
// whole fits in `limit` units: the digits keep names apart however long the
// file's own name is.
template <typename Unit>
std::basic_string<Unit> SiblingTemporaryName(std::basic_string_view<Unit> name,
                                             std::uint64_t unique,
                                             std::size_t limit = kMaxFileNameUnits,
                                             SiblingRole role = SiblingRole::NewFile) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    const std::string_view end = role == SiblingRole::NewFile ? ".tmp" : ".old";
    std::basic_string<Unit> tag{Unit('.'), Unit('~')};
    for (int shift = 60; shift >= 0; shift -= 4) {
        tag.push_back(static_cast<Unit>(kDigits[(unique >> shift) & 0xFU]));
    }
    tag.append(end.begin(), end.end());
    std::size_t kept = name.size();
    if (kept + tag.size() > limit) {
        kept = limit > tag.size() ? limit - tag.size() : 0;
        while (kept > 0 && ContinuesACharacter(name[kept])) --kept;
    }
    std::basic_string<Unit> result(name.substr(0, kept));
    result += tag;
    return result;
}

// Whether `candidate` is `pattern`, a temporary name made with the number 0,
// with any number in its place.
template <typename Unit>
bool MatchesTemporaryNamePattern(std::basic_string_view<Unit> candidate,
                                 std::basic_string_view<Unit> pattern) {
    if (candidate.size() != pattern.size() || pattern.size() < 20) return false;
    // The 16 digits sit between ".~" and the four units of the end.
    const std::size_t digits = pattern.size() - 20;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        const Unit unit = candidate[i];
        if (i < digits || i >= digits + 16) {
            if (unit != pattern[i]) return false;
        } else if (!((unit >= Unit('0') && unit <= Unit('9')) ||
                     (unit >= Unit('a') && unit <= Unit('f')))) {
            return false;
        }
    }
    return true;
}

// Whether `candidate` is a name SiblingTemporaryName gives for `name` and
// `limit`, whatever the number: the temporary file of some save of the file.
template <typename Unit>
bool IsSiblingTemporaryName(std::basic_string_view<Unit> candidate,
                            std::basic_string_view<Unit> name,
                            std::size_t limit = kMaxFileNameUnits) {
    const std::basic_string<Unit> pattern = SiblingTemporaryName(name, 0, limit);
    return MatchesTemporaryNamePattern<Unit>(candidate, pattern);
}

// How many fresh numbers a save tries before it gives up on a new file.
inline constexpr int kTemporaryNameAttempts = 16;

// Offers tryName fresh random numbers, one at a time, for the temporary name
// of a new file, until it returns false (the file was made, or making it
// failed for another reason than a taken name) or kTemporaryNameAttempts
// numbers were offered.
template <class TryName>
void OfferFreshNumbers(TryName&& tryName) {
    std::random_device entropy;
    std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        if (!tryName(generator())) return;
    }
}

}  // namespace zu::common::platform
