/*
 * Finds the first number of a serialised value that the archive reads as something else than the
 * document says. InexactNumber picks the "Data" node and lists the nodes of its numbers, then its
 * switch on the type code selects the element type. Check has the archive read the same data into
 * a byte buffer, and Compare sets the two side by side. An empty string means that no difference
 * was found, or that there was nothing to compare.
 */
#include "StrictReading.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "reading/ExactReading.h"
#include "reading/ShapeJson.h"
#include "zu/common/api/DocumentFormat.h"

namespace zucommon::python {

namespace {

using reading::Next;
using reading::WhyNotExact;
using zu::common::STATUS_OK;
namespace document = zu::common::document;

template <class Element>
std::string ElementText(Element value) {
    // Non-finite values are spelled out because JSON has no form for them and dump() would give
    // null. A char is shown as a signed number, so the bits of 200 appear as -56.
    if constexpr (std::is_same_v<Element, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_floating_point_v<Element>)
        return std::isfinite(value) ? nlohmann::json(value).dump()
               : std::isnan(value)  ? "nan"
               : value > 0          ? "inf"
                                    : "-inf";
    else
        return nlohmann::json(std::is_same_v<Element, char> ? static_cast<signed char>(value)
                                                            : value)
            .dump();
}

// The elements as the archive reads them, against the nodes they came from.
template <class Element>
std::string Compare(const std::vector<ShapeNode>& nodes, const std::vector<std::size_t>& numbers,
                    const unsigned char* read, std::size_t count, bool scalar) {
    // Stops at the shorter of the two lists, so neither the buffer nor the nodes are read past
    // their end.
    for (std::size_t i = 0; i < count && i < numbers.size(); ++i) {
        Element element;
        // The buffer holds plain bytes, so the element is copied out rather than read through a
        // cast pointer.
        std::memcpy(&element, read + i * sizeof element, sizeof element);
        const nlohmann::json text = reading::ToJson(nodes, numbers[i]);
        // Unsigned 64-bit elements of records and arrays are written as the
        // signed numbers of their bits.
        if (const auto reason = WhyNotExact(text, element, !scalar)) {
            const std::string where(document::kDataKey);
            return (scalar ? where : where + "[" + std::to_string(i) + "]") + " is " + text.dump() +
                   " and reads as " + ElementText(element) + ": " + *reason;
        }
    }
    return {};
}

template <class Element>
std::string Check(abi::IInputArchive* archive, DataType code, int kind,
                  const std::vector<ShapeNode>& nodes, const std::vector<std::size_t>& numbers) {
    // The kind is 0 for a scalar, 1 for a record and 2 for an array. When the archive refuses the
    // read, the result is empty: a failed read is not an inexact number.
    const char* key = document::kDataKey.data();
    const std::uint64_t length = document::kDataKey.size();
    if (kind == 0) {
        alignas(8) unsigned char buffer[8] = {};
        if (archive->GetScalar(key, length, code, buffer) != STATUS_OK) return {};
        return Compare<Element>(nodes, numbers, buffer, 1, true);
    }
    std::uint64_t count = 0;
    if (kind == 1) {
        alignas(8) unsigned char buffer[128] = {};
        if (archive->GetAggregate(key, length, code, buffer) != STATUS_OK) return {};
        return Compare<Element>(nodes, numbers, buffer, numbers.size(), false);
    }
    // The first call passes no buffer and only learns the count; the second fills the buffer. The
    // extra byte keeps the vector from being empty, so data() is not null for an array of no
    // elements.
    if (archive->GetArray(key, length, code, nullptr, &count) != STATUS_OK) return {};
    std::vector<unsigned char> buffer(static_cast<std::size_t>(count) * sizeof(Element) + 1);
    if (archive->GetArray(key, length, code, buffer.data(), &count) != STATUS_OK) return {};
    return Compare<Element>(nodes, numbers, buffer.data(), static_cast<std::size_t>(count), false);
}

}  // namespace

std::string InexactNumber(abi::IInputArchive* archive, DataType code,
                          const std::vector<ShapeNode>& nodes, std::size_t value) {
    // The last "Data" counts, as of duplicate keys the last one does.
    std::size_t data = nodes[value].end;
    for (std::size_t i = value + 1; i < nodes[value].end; i = Next(nodes, i))
        if (nodes[i].key == document::kDataKey) data = i;
    if (data == nodes[value].end || code == zu::common::TYPE_STRING) return {};
    // A scalar's "Data" is a single node and a record's or array's is a list, so both end up as a
    // list of node indexes.
    std::vector<std::size_t> numbers;
    if (nodes[data].kind == ShapeNode::Kind::Array) {
        for (std::size_t i = data + 1; i < nodes[data].end; i = Next(nodes, i))
            numbers.push_back(i);
    } else {
        numbers.push_back(data);
    }
    switch (code) {
// The type list expands to one case per scalar, record and array code. Codes of other kinds get no
// case and reach the default, which reports nothing.
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, ...) \
    case zu::common::Enumerator:                             \
        return Check<Element>(archive, code, 0, nodes, numbers);
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, ...) \
    case zu::common::Enumerator:                                \
        return Check<Element>(archive, code, 1, nodes, numbers);
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, ...) \
    case zu::common::Enumerator:                            \
        return Check<Element>(archive, code, 2, nodes, numbers);
#include "zu/common/api/DataTypes.def"
        default: return {};
    }
}

}  // namespace zucommon::python
