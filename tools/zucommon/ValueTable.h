#pragma once

// What the tool does with the value of each data type, generated from the one
// type list: describe it, compare two of them and fill in a sample.

#include <cstdint>
#include <string>

#include "zu/common/api/IVariant.h"

namespace zucommon {

using zu::common::abi::IVariant;

struct ValueOperations {
    // The kind of the code in the type list: "Scalar", "Aggregate", "Array"...
    const char* kind;
    // The held value as text: "true", "-5", "[1, 2.5]", "\"text\"", a class name.
    std::string (*describe)(IVariant& variant);
    // Whether two variants of this code hold the same value.
    bool (*equal)(IVariant& a, IVariant& b);
    // Gives the variant a sample value of this code (for pointers the null
    // address, which a document brings back unchanged).
    void (*setSample)(IVariant& variant);
};

// The operations of a code that has values, or null (TYPE_ENUM,
// TYPE_ARRAY_STRING, codes outside the list).
const ValueOperations* FindValueOperations(std::int64_t code);

// "VEC3_FLOAT"; "code 99" for a code outside the list.
std::string ShortTypeName(std::int64_t code);

// "VEC2_FLOAT [1, 2]": the code a variant holds and its value.
std::string DescribeVariant(IVariant& variant);

// The code a variant holds.
std::int64_t TypeOf(IVariant& variant);

}  // namespace zucommon
