#pragma once

// What the fuzz targets share: the report of a broken property, creation of
// library objects, and a table of the data types built from the type list.

#include <array>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "zu/common/api/CreateCommonObject.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::fuzz {

// A violated property is a finding: report it and stop, so that libFuzzer
// keeps the input.
[[noreturn]] inline void Fail(const char* what, int line) {
    std::fprintf(stderr, "property violated (line %d): %s\n", line, what);
    __builtin_trap();
}

#define ZU_FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::zu::common::fuzz::Fail(#condition, __LINE__))

// A new object of the library's class for T's id; a target that
// cannot make its objects tests nothing, so that is a finding too.
template <class T>
InterfacePtr<T> Create() {
    InterfacePtr<T> object = CreateCommonObject<T>();
    ZU_FUZZ_CHECK(object);
    return object;
}

enum class TypeKind { Void, Scalar, Pointer, Interface, Aggregate, Array, Reserved };

struct TypeInfo {
    DataType code;
    TypeKind kind;
    std::uint32_t elementCount;  // 0 for strings and arrays: their length
    std::uint32_t elementSize;
    bool boolElements;
    bool floatingElements;
};

namespace detail {
template <class Element>
constexpr std::uint32_t SizeOf() {
    if constexpr (std::is_void_v<Element>) {
        return 0;
    } else {
        return sizeof(Element);
    }
}
}  // namespace detail

#define ZU_DATA_TYPE(Kind, Code, Enumerator, Name, Element, Count, ...) \
    TypeInfo{Enumerator,                                                \
             TypeKind::Kind,                                            \
             Count,                                                     \
             detail::SizeOf<Element>(),                                 \
             std::is_same_v<Element, bool>,                             \
             std::is_floating_point_v<Element>},
inline constexpr std::array kTypes{
#include "zu/common/api/DataTypes.def"
};

}  // namespace zu::common::fuzz
