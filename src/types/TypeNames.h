#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Every code's short name ("VEC3_FLOAT"), with its length.
inline constexpr auto kShortTypeNames = [] {
    std::array<std::string_view, kDataTypeCount> names{};
    for (std::int32_t code = 0; code < kDataTypeCount; ++code)
        names[static_cast<std::size_t>(code)] =
            RemoveTypePrefix(zu::common::detail::kDataTypeNames[code]);
    return names;
}();

inline constexpr std::size_t kLongestShortTypeName = [] {
    std::size_t longest = 0;
    for (const std::string_view name : kShortTypeNames) longest = std::max(longest, name.size());
    return longest;
}();

// The codes ordered by the length of their short names: those of length n
// are codes[first[n]] up to codes[first[n + 1]].
struct ShortTypeNamesByLength {
    std::array<std::uint8_t, kDataTypeCount> codes{};
    std::array<std::uint8_t, kLongestShortTypeName + 2> first{};
};
inline constexpr ShortTypeNamesByLength kShortTypeNamesByLength = [] {
    ShortTypeNamesByLength index;
    std::size_t next = 0;
    for (std::size_t length = 0; length <= kLongestShortTypeName; ++length) {
        index.first[length] = static_cast<std::uint8_t>(next);
        for (std::size_t code = 0; code < kShortTypeNames.size(); ++code)
            if (kShortTypeNames[code].size() == length)
                index.codes[next++] = static_cast<std::uint8_t>(code);
    }
    index.first[kLongestShortTypeName + 1] = static_cast<std::uint8_t>(next);
    return index;
}();

// The code whose short name equals name byte for byte, as DataTypeFromString
// answers; only the names of name's length are compared.
inline std::optional<DataType> CodeOfShortTypeName(std::string_view name) noexcept {
    if (name.empty() || name.size() > kLongestShortTypeName) return std::nullopt;
    const ShortTypeNamesByLength& index = kShortTypeNamesByLength;
    for (std::size_t i = index.first[name.size()]; i < index.first[name.size() + 1]; ++i) {
        const std::uint8_t code = index.codes[i];
        const std::string_view candidate = kShortTypeNames[code];
        if (candidate[0] == name[0] && std::memcmp(candidate.data(), name.data(), name.size()) == 0)
            return static_cast<DataType>(code);
    }
    return std::nullopt;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
