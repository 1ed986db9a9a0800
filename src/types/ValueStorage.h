#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// A value of any code in its widened form. One alternative serves several
// codes, so the code always travels beside the storage.
using ValueStorage =
    std::variant<std::monostate,                // TYPE_VOID
                 std::int64_t,                  // signed scalars
                 std::uint64_t,                 // unsigned scalars, bool
                 double,                        // float, double
                 void*,                         // TYPE_POINTER
                 InterfacePtr<IInterface>,      // TYPE_INTERFACE
                 std::array<std::int64_t, 4>,   // small signed records
                 std::array<std::uint64_t, 4>,  // small unsigned records
                 std::array<double, 4>,         // small floating records
                 std::array<double, 16>,        // matrices
                 std::string,                   // TYPE_STRING
                 std::vector<std::int32_t>,     // the numeric arrays
                 std::vector<std::uint32_t>, std::vector<std::int64_t>, std::vector<std::uint64_t>,
                 std::vector<float>, std::vector<double>, std::vector<std::string>>;

static_assert(std::variant_size_v<ValueStorage> == 18);
static_assert(sizeof(ValueStorage) == 128 + alignof(ValueStorage),
              "sixteen doubles of payload followed by the alternative index");

// The stored form of one element: signed integers (char included, which is
// signed here whatever the platform says) as int64, unsigned ones and bool
// as uint64, floating-point numbers as double.
template <class E>
using WideElement =
    std::conditional_t<std::is_floating_point_v<E>, double,
                       std::conditional_t<std::is_same_v<E, char> || std::is_signed_v<E>,
                                          std::int64_t, std::uint64_t>>;

template <class E>
constexpr WideElement<E> Widen(E element) noexcept {
    if constexpr (std::is_same_v<E, char>)
        return static_cast<std::int64_t>(static_cast<signed char>(element));
    else
        return static_cast<WideElement<E>>(element);
}

// The element handed out again: integers keep their low bits, a bool is true
// for any non-zero word, a float is the double rounded.
template <class E>
constexpr E Narrow(WideElement<E> stored) noexcept {
    if constexpr (std::is_same_v<E, bool>)
        return stored != 0;
    else
        return static_cast<E>(stored);
}

// The stored form of a record with element E and N elements: four wide
// elements for vectors, points, normals and colours, sixteen for matrices.
template <class E, std::size_t N>
using WideRecord = std::array<WideElement<E>, (N <= 4 ? 4 : 16)>;

// Makes the storage hold value as alternative Stored: overwritten in place
// when it already holds that alternative, emplaced otherwise.
template <class Stored, class Value>
void Store(ValueStorage& storage, Value&& value) {
    if (Stored* held = std::get_if<Stored>(&storage))
        *held = std::forward<Value>(value);
    else
        storage.template emplace<Stored>(std::forward<Value>(value));
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
