#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zu/common/api/ValueRecords.h"

namespace zu::bench {

using Vec3Float = common::Vector<float, 3>;
using Matrix4Double = common::Matrix<double, 4, 4>;

// One member value of the archive documents, of mixed kinds as a host's
// settings are. The alternative index is the member's kind.
using MemberValue = std::variant<bool, std::int32_t, std::uint64_t, double, float, std::string,
                                 Vec3Float, Matrix4Double>;
inline constexpr std::size_t kMemberKinds = std::variant_size_v<MemberValue>;

// The name under which the library writes each kind ("Type" of a value).
std::string_view KindName(std::size_t kind) noexcept;
// The kind of a name, or kMemberKinds when the name is none of them.
std::size_t KindFromName(std::string_view name) noexcept;

// The content of a document: members written at the root, each an object
// with "Type" and "Data", as the library writes a value.
struct Document {
    std::vector<std::string> keys;
    std::vector<MemberValue> values;
};
Document MakeDocument(std::size_t memberCount);

// The header every document carries.
inline constexpr std::string_view kFormatName = "Bench";
inline constexpr std::string_view kVersionString = "1.5";
inline constexpr std::uint32_t kVersion = 15;

// What a user of nlohmann::json writes directly for the same content.
nlohmann::json DataToJson(const MemberValue& value);
std::string WriteWithNlohmann(const Document& document);
// Reads "Data" of a member object whose "Type" named kind.
MemberValue DataFromJson(std::size_t kind, const nlohmann::json& data);

}  // namespace zu::bench
