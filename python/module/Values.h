#pragma once

// Python values of every data type, through one table generated from the
// library's type list: how a Variant of each code is read into Python and
// set from Python, and how raw elements of the code become Python values.

#include <cstdint>
#include <optional>
#include <string>

#include "Common.h"

namespace zucommon::python {

struct TypeBinding {
    const char* shortName = "";  // "VEC3_FLOAT"
    bool hasValue = false;       // false for ENUM and ARRAY_STRING
    // Reads the variant, which holds this code, into a Python value.
    py::object (*read)(abi::IVariant* variant) = nullptr;
    // Sets the variant to value under this code; TypeError, OverflowError or
    // ValueError when the value does not fit, the variant left as it was.
    void (*write)(abi::IVariant* variant, py::handle value) = nullptr;
    // count elements of the code's element type at data, as Python reads them.
    py::object (*fromElements)(const void* data, std::uint64_t count) = nullptr;
    // Converts value to the elements of this code into a buffer of the
    // code's size (records and scalars); for strings and arrays see Elements.
    void (*toElements)(py::handle value, void* buffer) = nullptr;
    std::uint32_t elementSize = 0;
    std::uint32_t elementCount = 0;  // 0 for strings and arrays
};

const TypeBinding& Binding(DataType type);  // ValueError for a code without values
// The short name of a code ("VEC3_FLOAT"), also of one without values; the
// number for a code that names no type.
std::string TypeName(DataType type);

// The code a Python value takes when none is given: None VOID, bool BOOL,
// int INT64, float DOUBLE, str STRING, a numpy scalar its own type, a 1-D
// numpy array of a numeric type its array type, a library object INTERFACE.
// TypeError for values that fit several codes (records, lists).
DataType InferType(py::handle value);

// The elements of a string or numeric array as one contiguous block.
struct Elements {
    py::object keepAlive;  // whatever owns the memory below
    const void* data = nullptr;
    std::uint64_t count = 0;
};
Elements ArrayElements(DataType type, py::handle value);

// Sets variant to value, under type when given, else under InferType.
void SetVariant(abi::IVariant* variant, py::handle value, std::optional<DataType> type);
// The value of the variant, whatever its code.
py::object ReadVariant(abi::IVariant* variant);
DataType VariantType(abi::IVariant* variant);

// numpy's module, imported once.
py::module_& NumPy();

}  // namespace zucommon::python
