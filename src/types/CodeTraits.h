#pragma once

#include "zu/common/api/DataType.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi::impl_1_5d {

// The value type of a code with values and its IVariant accessors, from the
// type list.
template <DataType Code>
struct CodeTraits;

#define ZU_CODE_TRAITS_Void(...)
#define ZU_CODE_TRAITS_None(...)
#define ZU_CODE_TRAITS_OPEN(Enumerator, Name, ...)          \
    template <>                                           \
    struct CodeTraits<Enumerator> {                       \
        using Value = __VA_ARGS__;                        \
        static constexpr auto Get = &IVariant::Get##Name; \
        static constexpr auto Set = &IVariant::Set##Name;
#define ZU_CODE_TRAITS_Scalar(Code, Enumerator, Name, Element, Count, ...) \
    ZU_CODE_TRAITS_OPEN(Enumerator, Name, __VA_ARGS__)                     \
    };
#define ZU_CODE_TRAITS_Pointer ZU_CODE_TRAITS_Scalar
#define ZU_CODE_TRAITS_Interface ZU_CODE_TRAITS_Scalar
#define ZU_CODE_TRAITS_Aggregate ZU_CODE_TRAITS_Scalar
#define ZU_CODE_TRAITS_Array(Code, Enumerator, Name, Element, Count, ...) \
    ZU_CODE_TRAITS_OPEN(Enumerator, Name, __VA_ARGS__)                    \
        static constexpr auto GetData = &IVariant::Get##Name##Data;       \
    };
#define ZU_CODE_TRAITS(Kind, ...) ZU_CODE_TRAITS_##Kind(__VA_ARGS__)
ZU_DATA_TYPES(ZU_CODE_TRAITS)
#undef ZU_CODE_TRAITS
#undef ZU_CODE_TRAITS_Array
#undef ZU_CODE_TRAITS_Aggregate
#undef ZU_CODE_TRAITS_Interface
#undef ZU_CODE_TRAITS_Pointer
#undef ZU_CODE_TRAITS_Scalar
#undef ZU_CODE_TRAITS_OPEN
#undef ZU_CODE_TRAITS_None
#undef ZU_CODE_TRAITS_Void

// The traits of the code that carries the native value type T.
template <class T>
using TraitsOf = CodeTraits<DataTypeFromTypeV<T>>;

}  // namespace zu::common::abi::impl_1_5d
