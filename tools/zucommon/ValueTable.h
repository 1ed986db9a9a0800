#pragma once

// What the tool does with the value of each data type, generated from the one
// type list: describe it, compare two of them and fill in a sample.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reading/ExactReading.h"
#include "zu/common/api/IVariant.h"

namespace zucommon {

using reading::Mismatch;
using reading::WhyNotExact;
using zu::common::abi::IVariant;

struct ValueOperations {
    // The kind of the code in the type list: "Scalar", "Aggregate", "Array"...
    const char* kind;
    // The held value as text: "true", "-5", "[1, 2.5]", "\"text\"", a class
    // name; long arrays shortened.
    std::string (*describe)(IVariant& variant);
    // The whole value as text, as describe but strings as their bare bytes
    // and arrays with every element.
    std::string (*wholeText)(IVariant& variant);
    // Whether two variants of this code hold the same value; floating-point
    // elements may differ by tolerance.
    bool (*equal)(IVariant& a, IVariant& b, double tolerance);
    // Adds to out each element of data, the "Data" member at path that the
    // variant was read from, whose number does not read back as itself.
    void (*findMismatches)(IVariant& variant, const nlohmann::json& data, const std::string& path,
                           std::vector<Mismatch>& out);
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
