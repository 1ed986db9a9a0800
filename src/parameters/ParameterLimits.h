#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Whether code is a scalar that ranges and steps apply to: TYPE_CHAR to
// TYPE_BYTE (a bool has no order worth a range).
bool IsNumericScalar(std::int64_t code) noexcept;

// A number as a numeric scalar holds it, without rounding: a 64-bit signed
// or unsigned integer, or a double (to which a float widens exactly).
struct Number {
    enum class Kind { SIGNED, UNSIGNED, REAL };
    Kind kind = Kind::SIGNED;
    std::int64_t whole = 0;     // SIGNED
    std::uint64_t natural = 0;  // UNSIGNED
    double real = 0;            // REAL
};

// The number a value of a numeric scalar code holds; nullopt for any other
// code or a failing read.
std::optional<Number> NumberOf(IVariant* value) noexcept;

// The exact order of two numbers of any kinds (a signed integer below every
// unsigned one it is less than, an integer against a double by their exact
// values); unordered when either is a NaN.
std::partial_ordering Compare(const Number& first, const Number& second) noexcept;

// Whether both are numbers and low is not above high.
bool InOrder(const std::optional<Number>& low, const std::optional<Number>& high) noexcept;

// Whether number is a number above zero.
bool IsPositive(const std::optional<Number>& number) noexcept;

// Whether two values hold the same number, or the same string; false for
// values of other codes.
bool SameValue(IVariant* first, IVariant* second) noexcept;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
