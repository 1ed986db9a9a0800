#pragma once

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The value type of a code with values and its IVariant accessors, from the
// type list.
template <DataType Code>
struct CodeTraits;

#define ZU_CODE_TRAITS_OPEN(Enumerator, Name, ...)        \
    template <>                                           \
    struct CodeTraits<Enumerator> {                       \
        using Value = __VA_ARGS__;                        \
        static constexpr auto Get = &IVariant::Get##Name; \
        static constexpr auto Set = &IVariant::Set##Name;
#define ZU_VALUE_TYPE(Kind, Code, Enumerator, Name, Element, Count, ...) \
    ZU_CODE_TRAITS_OPEN(Enumerator, Name, __VA_ARGS__)                   \
    }                                                                    \
    ;
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    ZU_CODE_TRAITS_OPEN(Enumerator, Name, __VA_ARGS__)             \
    static constexpr auto GetData = &IVariant::Get##Name##Data;    \
    }                                                              \
    ;
#include "zu/common/api/DataTypes.def"
#undef ZU_CODE_TRAITS_OPEN

// The traits of the code that carries the native value type T.
template <class T>
using TraitsOf = CodeTraits<DataTypeFromTypeV<T>>;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
