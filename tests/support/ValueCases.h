#pragma once

// One case per code that carries values, generated from the type list, with
// typed access to a variant of that code and edge values to store in it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "zu/common/api/DataType.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::test {

struct ScalarKind {};
struct PointerKind {};
struct InterfaceKind {};
struct AggregateKind {};
struct ArrayKind {};

// Count is the element count of the type list, 0 for "the stored length".
template <DataType Code, class Kind, class V, class E, std::uint64_t Count, auto GetFn, auto SetFn,
          auto GetDataFn = nullptr>
struct ValueCase {
    static constexpr DataType kCode = Code;
    using KindTag = Kind;
    using Value = V;
    using Element = E;
    static constexpr std::uint64_t kElementCount = Count;
    static constexpr auto Get = GetFn;
    static constexpr auto Set = SetFn;
    static constexpr auto GetData = GetDataFn;
};

// Calls f(ValueCase<...>{}) for every code with values, in code order.
template <class F>
void ForEachValueCase(F&& f) {
#define ZU_VALUE_CASE_Typed(KindTag, Code, Enumerator, Name, Element, Count, ...)            \
    f(ValueCase<Enumerator, KindTag, __VA_ARGS__, Element, Count, &abi::IVariant::Get##Name, \
                &abi::IVariant::Set##Name>{});
#define ZU_SCALAR_TYPE(...) ZU_VALUE_CASE_Typed(ScalarKind, __VA_ARGS__)
#define ZU_POINTER_TYPE(...) ZU_VALUE_CASE_Typed(PointerKind, __VA_ARGS__)
#define ZU_INTERFACE_TYPE(...) ZU_VALUE_CASE_Typed(InterfaceKind, __VA_ARGS__)
#define ZU_AGGREGATE_TYPE(...) ZU_VALUE_CASE_Typed(AggregateKind, __VA_ARGS__)
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...)                             \
    f(ValueCase<Enumerator, ArrayKind, __VA_ARGS__, Element, Count, &abi::IVariant::Get##Name, \
                &abi::IVariant::Set##Name, &abi::IVariant::Get##Name##Data>{});
#include "zu/common/api/DataTypes.def"
#undef ZU_VALUE_CASE_Typed
}

// Edge values of an element type: its extremes, zero and, for floating
// point, the values that a careless conversion loses.
template <class E>
std::vector<E> EdgeElements() {
    using Limits = std::numeric_limits<E>;
    if constexpr (std::is_same_v<E, bool>) {
        return {true, false};
    } else if constexpr (std::is_floating_point_v<E>) {
        return {E(0.1),        Limits::lowest(), Limits::max(),      Limits::denorm_min(),
                Limits::min(), -E(0.0),          Limits::infinity(), -Limits::infinity(),
                E(1) / E(3)};
    } else {
        return {Limits::min(), Limits::max(), E(0), E(1), static_cast<E>(-1)};
    }
}

// Values of the case to store: records and arrays are filled from the edge
// elements in rotation, pointers are arbitrary addresses, interface cases
// have their own tests.
template <class Case>
std::vector<typename Case::Value> EdgeValues() {
    using Value = typename Case::Value;
    using Element = typename Case::Element;
    if constexpr (std::is_same_v<typename Case::KindTag, ScalarKind>) {
        const std::vector<Element> elements = EdgeElements<Element>();
        return std::vector<Value>(elements.begin(), elements.end());
    } else if constexpr (std::is_same_v<typename Case::KindTag, PointerKind>) {
        return {nullptr, reinterpret_cast<void*>(std::uintptr_t{0x1234}),
                reinterpret_cast<void*>(std::numeric_limits<std::uintptr_t>::max())};
    } else if constexpr (std::is_same_v<typename Case::KindTag, AggregateKind> ||
                         std::is_same_v<typename Case::KindTag, ArrayKind>) {
        const std::vector<Element> elements = EdgeElements<Element>();
        std::vector<Value> values;
        for (std::size_t start = 0; start < elements.size(); start += 2) {
            Value value{};
            if constexpr (std::is_same_v<typename Case::KindTag, ArrayKind>)
                value.resize(elements.size() + start);
            for (std::size_t i = 0; i < value.size(); ++i)
                value[i] = elements[(start + i) % elements.size()];
            values.push_back(value);
        }
        if constexpr (std::is_same_v<typename Case::KindTag, ArrayKind>) values.push_back(Value{});
        return values;
    } else {
        return {};
    }
}

// Stores value in the variant through the case's setter.
template <class Case>
Status SetTyped(abi::IVariant* variant, const typename Case::Value& value) {
    using Kind = typename Case::KindTag;
    if constexpr (std::is_same_v<Kind, AggregateKind>)
        return (variant->*Case::Set)(&value);
    else if constexpr (std::is_same_v<Kind, ArrayKind>)
        return (variant->*Case::Set)(value.data(), value.size());
    else
        return (variant->*Case::Set)(value);
}

// Reads the value through the case's getter (for arrays: the data getter,
// then the copying getter, which must agree). Not for interface cases.
template <class Case>
Status GetTyped(abi::IVariant* variant, typename Case::Value* value) {
    if constexpr (std::is_same_v<typename Case::KindTag, ArrayKind>) {
        const typename Case::Element* data = nullptr;
        std::uint64_t count = 0;
        if (const Status status = (variant->*Case::GetData)(&data, &count); status != STATUS_OK)
            return status;
        const typename Case::Value exposed(data, data + count);
        value->assign(count + 1, typename Case::Element{});  // one spare element stays untouched
        std::uint64_t copied = 0;
        if (const Status status = (variant->*Case::Get)(value->data(), &copied);
            status != STATUS_OK)
            return status;
        EXPECT_EQ(copied, count);
        EXPECT_EQ((*value)[count], typename Case::Element{});
        value->resize(count);
        EXPECT_EQ(*value, exposed);
        return STATUS_OK;
    } else {
        return (variant->*Case::Get)(value);
    }
}

// Equal to the last bit: a lost sign of zero or a changed element shows.
template <class Value>
bool SameBits(const Value& a, const Value& b) {
    if constexpr (std::is_trivially_copyable_v<Value>) {
        return std::memcmp(&a, &b, sizeof(Value)) == 0;
    } else {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    }
}

}  // namespace zu::common::test
