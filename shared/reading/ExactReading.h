#pragma once

// Whether a number in a document's text reads back as itself. The library
// converts what it reads by the document format's rules (low bits of an
// integer out of range, truncation of a fraction, rounding to float), so a
// hand-edited value can read back as another; these checks find where.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace zucommon::reading {

// Where the reading of a value differs from its text.
struct Mismatch {
    std::string path;    // "Values/INT32", "Values/VEC3_INT32[2]"
    std::string text;    // the number as the document holds it: "4294967296"
    std::string reads;   // what the library read: "0"
    std::string reason;  // "out of range for int32"
};

// The words for an element type in messages.
template <class T>
constexpr const char* ElementTypeName() {
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, unsigned char>)
        return "uint8";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "int32";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return "uint32";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "int64";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return "uint64";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "double";
}

// The range of values of T as the document format means them: char is a
// signed 8-bit integer on every platform.
template <class T>
using FormatInteger = std::conditional_t<std::is_same_v<T, char>, signed char, T>;

// Whether the integer value of a JSON integer equals an integer of type T.
template <class T>
bool SameInteger(const nlohmann::json& text, T read) {
    using Range = FormatInteger<T>;
    const auto value = static_cast<Range>(read);
    if (text.is_number_unsigned())
        return value >= 0 && static_cast<std::uint64_t>(value) == text.get<std::uint64_t>();
    const std::int64_t number = text.get<std::int64_t>();
    if constexpr (std::is_signed_v<Range>)
        return static_cast<std::int64_t>(value) == number;
    else
        return number >= 0 &&
               static_cast<std::uint64_t>(value) == static_cast<std::uint64_t>(number);
}

// Why a JSON element does not read back as the value read from it, or
// nothing when it does. negativeBitsAllowed: an unsigned 64-bit element of
// a record or an array, which the format writes as the signed number of its
// 64 bits, so a negative number there is its own value.
template <class T>
std::optional<std::string> WhyNotExact(const nlohmann::json& text, T read,
                                       bool negativeBitsAllowed) {
    if (!text.is_number()) {
        // A boolean where a boolean is read; anything else did not read at all.
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, bool>) {
        const double number = text.get<double>();
        if (number == (read ? 1.0 : 0.0)) return std::nullopt;
        return std::string("a number other than 0 and 1 read as a boolean");
    } else if constexpr (std::is_integral_v<T>) {
        using Range = FormatInteger<T>;
        if (text.is_number_float()) {
            const double number = text.get<double>();
            if (number != std::trunc(number)) return std::string("a fraction read as an integer");
            if (std::is_unsigned_v<Range> && number < 0 && !(negativeBitsAllowed && sizeof(T) == 8))
                return std::string("a negative number read as unsigned");
            if (number >= -0x1p63 && number < 0x1p64 &&
                static_cast<long double>(static_cast<Range>(read)) ==
                    static_cast<long double>(number))
                return std::nullopt;
            return std::string("out of range for ") + ElementTypeName<T>();
        }
        if (SameInteger(text, read)) return std::nullopt;
        if (std::is_unsigned_v<Range> && text.is_number_integer() && !text.is_number_unsigned()) {
            if (negativeBitsAllowed && sizeof(T) == 8 &&
                static_cast<std::uint64_t>(text.get<std::int64_t>()) ==
                    static_cast<std::uint64_t>(read))
                return std::nullopt;
            return std::string("a negative number read as unsigned");
        }
        return std::string("out of range for ") + ElementTypeName<T>();
    } else {
        const double number = text.get<double>();
        if (std::isinf(read) && std::isfinite(number))
            return std::string("beyond ") + ElementTypeName<T>() + " range";
        if (read == 0 && number != 0) return std::string("too small for ") + ElementTypeName<T>();
        // A decimal fraction rounds to the nearest value of T by design; an
        // integer is exact or it is not, written as one (16777217) or with a
        // fraction of zero (16777217.0) alike, within the range a document
        // writes integers in.
        if (text.is_number_float()) {
            if (number == static_cast<double>(read)) return std::nullopt;
            const bool whole = number == std::trunc(number) && number >= -0x1p63 && number < 0x1p64;
            if (std::is_same_v<T, float> && !whole) return std::nullopt;
            return std::string(whole ? "an integer not exact as " : "not exact as ") +
                   ElementTypeName<T>();
        }
        const bool exact = text.is_number_unsigned()
                               ? static_cast<long double>(read) ==
                                     static_cast<long double>(text.get<std::uint64_t>())
                               : static_cast<long double>(read) ==
                                     static_cast<long double>(text.get<std::int64_t>());
        if (exact) return std::nullopt;
        return std::string("an integer not exact as ") + ElementTypeName<T>();
    }
}

}  // namespace zucommon::reading
