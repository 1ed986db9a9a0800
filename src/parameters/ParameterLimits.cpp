/*
 * Turns a variant's scalar into a Number and compares such numbers exactly, whatever types they
 * came from. NumberOf reads the type code, looks up the reader for that code in a table built at
 * compile time, and gets a Number tagged with the one field that counts. Compare picks a
 * comparison by the two tags, and InOrder, IsPositive and SameValue build their answers on it. A
 * null value, a failed read or an unsuitable code becomes nullopt, which those three answer with
 * false.
 */
#include "parameters/ParameterLimits.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

using NumberReader = bool (*)(IVariant*, Number&) noexcept;

// The getter is a template argument, so each instance is a plain function and all of them fit one
// table of pointers.
template <class T, Status (IVariant::*Get)(T*) noexcept>
bool ReadNumber(IVariant* value, Number& number) noexcept {
    T held{};
    if ((value->*Get)(&held) != STATUS_OK) return false;
    if constexpr (std::is_floating_point_v<T>) {
        number = {Number::Kind::REAL, 0, 0, static_cast<double>(held)};
    } else if constexpr (std::is_signed_v<T>) {
        number = {Number::Kind::SIGNED, static_cast<std::int64_t>(held), 0, 0};
    } else {
        number = {Number::Kind::UNSIGNED, 0, static_cast<std::uint64_t>(held), 0};
    }
    return true;
}

// The reader of each scalar code, by code; null for bool and the others.
constexpr std::array<NumberReader, TYPE_BYTE + 1> kNumberReaders = [] {
    std::array<NumberReader, TYPE_BYTE + 1> readers{};
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    readers[Code] = &ReadNumber<Element, &IVariant::Get##Name>;
#include "zu/common/api/DataTypes.def"
    // Cleared after the list is expanded, so that an entry made there for bool does not survive.
    readers[TYPE_BOOL] = nullptr;
    return readers;
}();

std::optional<std::int64_t> CodeOf(IVariant* value) noexcept {
    std::int64_t code = TYPE_VOID;
    if (value == nullptr || value->GetType(&code) != STATUS_OK) return std::nullopt;
    return code;
}

std::optional<std::string_view> TextOf(IVariant* value) noexcept {
    const char* text = nullptr;
    std::uint64_t length = 0;
    // A null value has no code, which differs from TYPE_STRING, so the call on value is never
    // reached with null. The view returned points at the variant's own characters and must not
    // outlive them.
    if (CodeOf(value) != TYPE_STRING || value->GetStringData(&text, &length) != STATUS_OK)
        return std::nullopt;
    return std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0);
}

// The order of two integers whatever their signedness.
template <class A, class B>
std::partial_ordering CompareIntegers(A first, B second) noexcept {
    // A plain < would convert -1 to the highest unsigned value and put it above 1.
    if (std::cmp_less(first, second)) return std::partial_ordering::less;
    if (std::cmp_greater(first, second)) return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

// The exact order of an integer and a double. Within the integer type's range
// the double's whole part converts exactly and decides, its fraction breaking
// a tie; outside it the double lies beyond every integer of the type.
template <class Integer>
std::partial_ordering CompareWithReal(Integer integer, double real) noexcept {
    if (std::isnan(real)) return std::partial_ordering::unordered;
    // The type's bounds as doubles: -2^63 exactly, and 2^63 or 2^64, one past
    // the highest value, which a double cannot hold.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::min());
    // For 63 digits this is 2 * 2^62, for 64 digits 2 * 2^63; shifting by 64 directly would be
    // undefined.
    constexpr double pastHighest =
        2.0 * static_cast<double>(std::uint64_t{1} << (std::numeric_limits<Integer>::digits - 1));
    // Both range checks must come before the cast below, since converting a double outside the
    // integer's range is undefined. They also settle the infinities.
    if (real < lowest) return std::partial_ordering::greater;
    if (real >= pastHighest) return std::partial_ordering::less;
    const double whole = std::trunc(real);
    const std::partial_ordering order = CompareIntegers(integer, static_cast<Integer>(whole));
    if (order != std::partial_ordering::equivalent) return order;
    // For 3 against 3.5 the fraction is 0.5, so 3 is less; for -3 against -3.5 it is -0.5, so -3
    // is greater.
    return 0.0 <=> real - whole;
}

}  // namespace

bool IsNumericScalar(std::int64_t code) noexcept {
    // The bounds are tested first, as the code indexes the table.
    return code >= 0 && code < static_cast<std::int64_t>(kNumberReaders.size()) &&
           kNumberReaders[code] != nullptr;
}

std::optional<Number> NumberOf(IVariant* value) noexcept {
    const std::optional<std::int64_t> code = CodeOf(value);
    if (!code || !IsNumericScalar(*code)) return std::nullopt;
    Number number;
    if (!kNumberReaders[*code](value, number)) return std::nullopt;
    return number;
}

std::partial_ordering Compare(const Number& first, const Number& second) noexcept {
    using Kind = Number::Kind;
    switch (first.kind) {
        case Kind::SIGNED:
            if (second.kind == Kind::SIGNED) return CompareIntegers(first.whole, second.whole);
            if (second.kind == Kind::UNSIGNED) return CompareIntegers(first.whole, second.natural);
            return CompareWithReal(first.whole, second.real);
        case Kind::UNSIGNED:
            if (second.kind == Kind::SIGNED) return CompareIntegers(first.natural, second.whole);
            if (second.kind == Kind::UNSIGNED)
                return CompareIntegers(first.natural, second.natural);
            return CompareWithReal(first.natural, second.real);
        case Kind::REAL:
            if (second.kind == Kind::REAL) return first.real <=> second.real;
            // The mirror of the integer's order against this double.
            return 0 <=> Compare(second, first);
    }
    return std::partial_ordering::unordered;
}

bool InOrder(const std::optional<Number>& low, const std::optional<Number>& high) noexcept {
    // Equal bounds are in order; a NaN on either side is unordered, which makes the test false.
    return low && high && Compare(*low, *high) <= 0;
}

bool IsPositive(const std::optional<Number>& number) noexcept {
    return number && Compare(*number, Number{}) > 0;
}

bool SameValue(IVariant* first, IVariant* second) noexcept {
    // A number matches across types, so an integer 2 equals a double 2.0, but never a string "2".
    // A NaN does not even match itself.
    if (const auto number = NumberOf(first)) {
        const auto other = NumberOf(second);
        return other && Compare(*number, *other) == 0;
    }
    const auto text = TextOf(first);
    return text && text == TextOf(second);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
