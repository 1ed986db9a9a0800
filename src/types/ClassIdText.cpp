#include "types/ClassIdText.h"
#include "zu/common/api/AbiVersion.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

constexpr std::size_t kTextLength = 36;
constexpr std::array<std::size_t, 4> kDashPositions{8, 13, 18, 23};

using ByteOrder = std::array<std::size_t, 16>;
// Which byte of the id each pair of digits stands for, in text order.
constexpr ByteOrder kCanonicalOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr ByteOrder kGuidOrder{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Byte 8 keeps its place in both orders; ids of the GUID variant (its top
// bits 110) have their first three groups byte-reversed.
const ByteOrder& OrderFor(std::uint8_t byte8) noexcept {
    return (byte8 & 0xE0) == 0xC0 ? kGuidOrder : kCanonicalOrder;
}

constexpr bool IsDashPosition(std::size_t position) noexcept {
    for (std::size_t dash : kDashPositions)
        if (position == dash) return true;
    return false;
}

// Where each of the 16 digit pairs starts, in text order.
constexpr std::array<std::size_t, 16> PairPositions() noexcept {
    std::array<std::size_t, 16> positions{};
    std::size_t position = 0;
    for (std::size_t& pair : positions) {
        if (IsDashPosition(position)) ++position;
        pair = position;
        position += 2;
    }
    return positions;
}
constexpr std::array<std::size_t, 16> kPairPositions = PairPositions();
constexpr std::size_t kByte8Position = kPairPositions[8];

int DigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of the two digits at position, in a text already checked.
std::uint8_t ByteAt(std::string_view text, std::size_t position) noexcept {
    return static_cast<std::uint8_t>(DigitValue(text[position]) * 16 +
                                     DigitValue(text[position + 1]));
}

}  // namespace

std::string FormatClassId(const UUID& id) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(kTextLength, '-');
    const ByteOrder& order = OrderFor(id.bytes[8]);
    for (std::size_t pair = 0; pair < order.size(); ++pair) {
        const std::uint8_t byte = id.bytes[order[pair]];
        text[kPairPositions[pair]] = kDigits[byte >> 4];
        text[kPairPositions[pair] + 1] = kDigits[byte & 0x0F];
    }
    return text;
}

UUID ParseClassId(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '{') text.remove_prefix(1);
    if (!text.empty() && text.back() == '}') text.remove_suffix(1);
    if (text.size() != kTextLength) return UUID{};
    for (std::size_t position = 0; position < kTextLength; ++position) {
        const bool valid =
            IsDashPosition(position) ? text[position] == '-' : DigitValue(text[position]) >= 0;
        if (!valid) return UUID{};
    }
    const ByteOrder& order = OrderFor(ByteAt(text, kByte8Position));
    UUID id{};
    for (std::size_t pair = 0; pair < order.size(); ++pair)
        id.bytes[order[pair]] = ByteAt(text, kPairPositions[pair]);
    return id;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
