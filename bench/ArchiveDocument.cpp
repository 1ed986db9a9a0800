/*
 * Builds the test document of the archive benchmarks and converts it to and from nlohmann::json.
 * MakeDocument derives each value from its index alone, so two calls with the same count give
 * equal content. The index of a value's variant alternative is its kind, which ties the name
 * table, the writing and the switch in DataFromJson together. WriteWithNlohmann turns a whole
 * document into text, and DataFromJson turns one "Data" back into a value.
 */
#include "ArchiveDocument.h"

#include <array>
#include <cstdio>

namespace zu::bench {
namespace {

// Indexed by the variant alternative, so the order must follow MemberValue.
constexpr std::array<std::string_view, kMemberKinds> kKindNames = {
    "BOOL", "INT32", "UINT64", "DOUBLE", "FLOAT", "STRING", "VEC3_FLOAT", "MATRIX4_DOUBLE"};

MemberValue MakeValue(std::size_t index) {
    const auto i = static_cast<double>(index);
    switch (index % kMemberKinds) {
        case 0: return index % 3 == 0;
        // Negative for small indices: 713 gives -9, 721 gives 47.
        case 1: return static_cast<std::int32_t>(index * 7) - 5000;
        // Starts beyond the signed 64-bit range; the sum wraps from index 65536 on, so 65538 gives
        // 2.
        case 2: return std::uint64_t{0xFFFFFFFFFFFF0000ull} + index;
        case 3: return i * 0.001 + 0.5;
        case 4: return static_cast<float>(i) * 0.25f + 0.1f;
        case 5: return "member text #" + std::to_string(index);
        case 6: return Vec3Float{{static_cast<float>(i) * 0.5f, -1.25f, 3.0f}};
        default: {
            Matrix4Double matrix;
            for (std::size_t e = 0; e < matrix.size(); ++e)
                matrix[e] += i + static_cast<double>(e) / 8;
            return matrix;
        }
    }
}

template <class Record>
nlohmann::json RecordToJson(const Record& record) {
    nlohmann::json array = nlohmann::json::array();
    for (std::size_t e = 0; e < record.size(); ++e) array.push_back(static_cast<double>(record[e]));
    return array;
}

template <class Record>
Record RecordFromJson(const nlohmann::json& data) {
    Record record;
    // A short array makes at() throw; surplus elements are ignored.
    for (std::size_t e = 0; e < record.size(); ++e)
        record[e] = data.at(e).get<typename Record::value_type>();
    return record;
}

}  // namespace

// The kind must be below kMemberKinds, which KindFromName's answer for an unknown name is not.
std::string_view KindName(std::size_t kind) noexcept { return kKindNames[kind]; }

std::size_t KindFromName(std::string_view name) noexcept {
    for (std::size_t kind = 0; kind < kMemberKinds; ++kind)
        if (kKindNames[kind] == name) return kind;
    return kMemberKinds;
}

Document MakeDocument(std::size_t memberCount) {
    Document document;
    document.keys.reserve(memberCount);
    document.values.reserve(memberCount);
    char key[32];
    for (std::size_t i = 0; i < memberCount; ++i) {
        // Zero padding makes text order equal index order, which the readers that walk the root
        // rely on, since nlohmann::json sorts its keys; unpadded, Member10 would precede Member2.
        std::snprintf(key, sizeof key, "Member%07zu", i);
        document.keys.emplace_back(key);
        document.values.push_back(MakeValue(i));
    }
    return document;
}

nlohmann::json DataToJson(const MemberValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            // A float is widened, so 1.1f is written as 1.100000023841858 and narrows back to the
            // same float.
            if constexpr (std::is_same_v<T, Vec3Float> || std::is_same_v<T, Matrix4Double>)
                return RecordToJson(v);
            else if constexpr (std::is_same_v<T, float>)
                return static_cast<double>(v);
            else
                return v;
        },
        value);
}

std::string WriteWithNlohmann(const Document& document) {
    nlohmann::json root = nlohmann::json::object();
    root["Format"] = kFormatName;
    root["Version"] = kVersion;
    root["Version String"] = kVersionString;
    for (std::size_t i = 0; i < document.keys.size(); ++i) {
        nlohmann::json member = nlohmann::json::object();
        member["Type"] = KindName(document.values[i].index());
        member["Data"] = DataToJson(document.values[i]);
        root[document.keys[i]] = std::move(member);
    }
    std::string text = root.dump(4);
    text += '\n';
    return text;
}

MemberValue DataFromJson(std::size_t kind, const nlohmann::json& data) {
    switch (kind) {
        case 0: return data.get<bool>();
        case 1: return data.get<std::int32_t>();
        case 2: return data.get<std::uint64_t>();
        case 3: return data.get<double>();
        case 4: return data.get<float>();
        case 5: return data.get<std::string>();
        case 6: return RecordFromJson<Vec3Float>(data);
        default: return RecordFromJson<Matrix4Double>(data);
    }
}

}  // namespace zu::bench
