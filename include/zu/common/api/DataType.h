#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/DataTypeList.h"
#include "zu/common/api/ValueRecords.h"

namespace zu::common {

namespace abi {
class IInterface;
}

// The code of every value the library stores, passes or writes. The numbering
// is part of the binary contract and of stored documents.
enum DataType : std::int32_t {
#define ZU_DATA_TYPE_ENUMERATOR(Kind, Code, Enumerator, ...) Enumerator = Code,
    ZU_DATA_TYPES(ZU_DATA_TYPE_ENUMERATOR)
#undef ZU_DATA_TYPE_ENUMERATOR
};

inline constexpr std::int32_t kDataTypeCount = 65;

namespace detail {
inline constexpr const char* kDataTypeNames[kDataTypeCount] = {
#define ZU_DATA_TYPE_NAME(Kind, Code, Enumerator, ...) #Enumerator,
    ZU_DATA_TYPES(ZU_DATA_TYPE_NAME)
#undef ZU_DATA_TYPE_NAME
};
}  // namespace detail

// The enumerator name of a code ("TYPE_VEC3_FLOAT"); "" for any other value.
constexpr const char* DataTypeToString(std::int32_t code) noexcept {
    return code >= 0 && code < kDataTypeCount ? detail::kDataTypeNames[code] : "";
}

// The view without a leading "TYPE_", when it is longer than that prefix
// alone or exactly it; otherwise the view unchanged.
constexpr std::string_view RemoveTypePrefix(std::string_view name) noexcept {
    constexpr std::string_view prefix = "TYPE_";
    return name.size() > 4 && name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size())
                                                                      : name;
}

// The code whose short name ("VEC3_FLOAT") equals the view byte for byte.
constexpr std::optional<DataType> DataTypeFromString(std::string_view shortName) noexcept {
    if (shortName.empty()) return std::nullopt;
    for (std::int32_t code = 0; code < kDataTypeCount; ++code)
        if (RemoveTypePrefix(detail::kDataTypeNames[code]) == shortName)
            return static_cast<DataType>(code);
    return std::nullopt;
}

namespace detail {
template <class T>
struct DataTypeOf;
#define ZU_DATA_TYPE_OF_Void(...)
#define ZU_DATA_TYPE_OF_Value(Code, Enumerator, Name, Element, Count, ...) \
    template <>                                                            \
    struct DataTypeOf<__VA_ARGS__> {                                       \
        static constexpr DataType value = Enumerator;                      \
    };
#define ZU_DATA_TYPE_OF_Scalar ZU_DATA_TYPE_OF_Value
#define ZU_DATA_TYPE_OF_Pointer ZU_DATA_TYPE_OF_Value
#define ZU_DATA_TYPE_OF_Interface ZU_DATA_TYPE_OF_Value
#define ZU_DATA_TYPE_OF_Aggregate ZU_DATA_TYPE_OF_Value
#define ZU_DATA_TYPE_OF_Array ZU_DATA_TYPE_OF_Value
#define ZU_DATA_TYPE_OF_None(Code, ...) ZU_DATA_TYPE_OF_None_##Code
#define ZU_DATA_TYPE_OF_None_10
#define ZU_DATA_TYPE_OF_None_64 ZU_DATA_TYPE_OF_Value(64, TYPE_ARRAY_STRING, , , , std::vector<std::string>)
#define ZU_DATA_TYPE_OF(Kind, ...) ZU_DATA_TYPE_OF_##Kind(__VA_ARGS__)
ZU_DATA_TYPES(ZU_DATA_TYPE_OF)
#undef ZU_DATA_TYPE_OF
#undef ZU_DATA_TYPE_OF_None_64
#undef ZU_DATA_TYPE_OF_None_10
#undef ZU_DATA_TYPE_OF_None
#undef ZU_DATA_TYPE_OF_Array
#undef ZU_DATA_TYPE_OF_Aggregate
#undef ZU_DATA_TYPE_OF_Interface
#undef ZU_DATA_TYPE_OF_Pointer
#undef ZU_DATA_TYPE_OF_Scalar
#undef ZU_DATA_TYPE_OF_Value
#undef ZU_DATA_TYPE_OF_Void
}  // namespace detail

// The code of a native value type, e.g. DataTypeFromTypeV<Vector<float, 3>>
// is TYPE_VEC3_FLOAT. Any interface pointer maps to TYPE_INTERFACE.
template <class T, class = void>
struct DataTypeFromType : detail::DataTypeOf<T> {};
template <class T>
struct DataTypeFromType<T*, std::enable_if_t<std::is_base_of_v<abi::IInterface, T>>> {
    static constexpr DataType value = TYPE_INTERFACE;
};

template <class T>
inline constexpr DataType DataTypeFromTypeV = DataTypeFromType<T>::value;

}  // namespace zu::common
