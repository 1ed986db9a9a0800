#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "archive/JsonDocument.h"
#include "zu/common/api/AbiVersion.h"

#include "zu/common/api/DataType.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// How the archives move the elements of one data type between value buffers
// and JSON values. Only codes with elements of their own (scalars, records,
// strings and numeric arrays) have a codec.
// One buffer element as the JSON library holds it: a bool, a signed or an
// unsigned 64-bit integer (integer, its bits), or a double (number).
struct JsonElementValue {
    enum class Kind : std::uint8_t { Bool, Signed, Unsigned, Double };

    Kind kind = Kind::Bool;
    std::int64_t integer = 0;  // Bool: 0 or 1
    double number = 0;
};

struct JsonElementCodec {
    enum class Kind : std::uint8_t { None, Scalar, Aggregate, Array };

    Kind kind = Kind::None;
    // Elements of a record; 1 for a scalar, 0 for strings and arrays.
    std::uint64_t fixedCount = 0;
    std::size_t elementSize = 0;
    // The element at index of the buffer, as it is written.
    JsonElementValue (*element)(const void* elements, std::uint64_t index) noexcept = nullptr;
    // Converts one JSON value into one element stored at out; false when the
    // value has the wrong kind or does not fit. A bool element accepts a
    // number only when boolFromNumber is set.
    bool (*read)(const JsonValue& value, bool boolFromNumber, void* out) = nullptr;
};

// The codec of a code; one of Kind::None for codes without one and for
// values outside the enumeration.
const JsonElementCodec& ElementCodecOf(std::int64_t code) noexcept;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
