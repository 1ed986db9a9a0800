#include "archive/JsonElements.h"
#include "zu/common/api/AbiVersion.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

template <class Element>
Element LoadElement(const void* elements, std::uint64_t index) {
    Element element;
    std::memcpy(&element, static_cast<const unsigned char*>(elements) + index * sizeof(Element),
                sizeof(Element));
    return element;
}

// What one buffer element is written as. Bytes of bool elements are tested
// for zero rather than read as bool, so any byte is a valid input; chars are
// signed; 64-bit elements of both signednesses are written as signed.
template <class Element>
JsonElementValue ElementAt(const void* elements, std::uint64_t index) noexcept {
    using Kind = JsonElementValue::Kind;
    if constexpr (std::is_same_v<Element, bool>) {
        return {Kind::Bool, LoadElement<unsigned char>(elements, index) != 0 ? 1 : 0, 0};
    } else if constexpr (std::is_same_v<Element, char>) {
        return {Kind::Signed, LoadElement<signed char>(elements, index), 0};
    } else if constexpr (std::is_floating_point_v<Element>) {
        return {Kind::Double, 0, static_cast<double>(LoadElement<Element>(elements, index))};
    } else if constexpr (sizeof(Element) == 8) {
        return {Kind::Signed, LoadElement<std::int64_t>(elements, index), 0};
    } else if constexpr (std::is_unsigned_v<Element>) {
        return {Kind::Unsigned, static_cast<std::int64_t>(LoadElement<Element>(elements, index)),
                0};
    } else {
        return {Kind::Signed, static_cast<std::int64_t>(LoadElement<Element>(elements, index)), 0};
    }
}

// A number as a 64-bit integer: integers keep their 64 bits, floating-point
// numbers are truncated toward zero and must fit a signed or an unsigned
// 64-bit integer.
bool ToInt64(const JsonValue& value, std::int64_t& out) {
    switch (value.Kind()) {
        case JsonKind::Integer: out = value.Integer(); return true;
        case JsonKind::Unsigned: out = static_cast<std::int64_t>(value.Unsigned()); return true;
        case JsonKind::Float: {
            const double truncated = std::trunc(value.Float());
            constexpr double kTwoTo63 = 9223372036854775808.0;
            if (truncated >= -kTwoTo63 && truncated < kTwoTo63) {
                out = static_cast<std::int64_t>(truncated);
                return true;
            }
            if (truncated >= kTwoTo63 && truncated < 2 * kTwoTo63) {
                out = static_cast<std::int64_t>(static_cast<std::uint64_t>(truncated));
                return true;
            }
            return false;
        }
        default: return false;
    }
}

// A number as a double, as the JSON library converts one: integers by the
// language's conversion.
bool ToDouble(const JsonValue& value, double& out) {
    switch (value.Kind()) {
        case JsonKind::Integer: out = static_cast<double>(value.Integer()); return true;
        case JsonKind::Unsigned: out = static_cast<double>(value.Unsigned()); return true;
        case JsonKind::Float: out = value.Float(); return true;
        default: return false;
    }
}

// Rounds to the nearest float; magnitudes past the largest float round to
// infinity from half a unit above it on, as the hardware conversion would.
float NarrowToFloat(double value) {
    constexpr double kOverflowThreshold = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX)) {
        const float magnitude = std::fabs(value) >= kOverflowThreshold
                                    ? std::numeric_limits<float>::infinity()
                                    : FLT_MAX;
        return std::signbit(value) ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

template <class Element>
bool ReadElement(const JsonValue& value, bool boolFromNumber, void* out) {
    Element element{};
    if constexpr (std::is_same_v<Element, bool>) {
        std::int64_t number = 0;
        if (value.IsBoolean()) {
            element = value.Boolean();
        } else if (boolFromNumber && ToInt64(value, number)) {
            element = number != 0;
        } else {
            return false;
        }
        const unsigned char byte = element ? 1 : 0;
        std::memcpy(out, &byte, 1);
        return true;
    } else if constexpr (std::is_floating_point_v<Element>) {
        double number = 0;
        if (!ToDouble(value, number)) return false;
        if constexpr (std::is_same_v<Element, float>)
            element = NarrowToFloat(number);
        else
            element = number;
    } else {
        std::int64_t number = 0;
        if (!ToInt64(value, number)) return false;
        element = static_cast<Element>(number);
    }
    std::memcpy(out, &element, sizeof(Element));
    return true;
}

template <class Element>
constexpr JsonElementCodec MakeCodec(JsonElementCodec::Kind kind, std::uint64_t fixedCount) {
    return {kind, fixedCount, sizeof(Element), &ElementAt<Element>, &ReadElement<Element>};
}

// Only scalars, records and arrays have elements; every other code has the
// empty codec.
#define ZU_DATA_TYPE(...) JsonElementCodec{},
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    MakeCodec<Element>(JsonElementCodec::Kind::Scalar, Count),
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    MakeCodec<Element>(JsonElementCodec::Kind::Aggregate, Count),
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    MakeCodec<Element>(JsonElementCodec::Kind::Array, Count),
constexpr std::array<JsonElementCodec, kDataTypeCount> kCodecs = {
#include "zu/common/api/DataTypes.def"
};

}  // namespace

const JsonElementCodec& ElementCodecOf(std::int64_t code) noexcept {
    static constexpr JsonElementCodec kNone{};
    return code >= 0 && code < kDataTypeCount ? kCodecs[static_cast<std::size_t>(code)] : kNone;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
