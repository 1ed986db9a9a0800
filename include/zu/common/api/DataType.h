#pragma once

/// \file
/// The data types of values: the DataType codes with their names and short
/// names, and the C++ types and element counts that go with each code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/ValueRecords.h"

namespace zu::common {

namespace abi {
class IInterface;
}

/// The code of every value the library stores, passes or writes. The numbering
/// is part of the binary contract and of stored documents.
enum DataType : std::int32_t {
#define ZU_DATA_TYPE(Kind, Code, Enumerator, ...) Enumerator = Code,
#include "zu/common/api/DataTypes.def"
};

namespace detail {
inline constexpr const char* kDataTypeNames[] = {
#define ZU_DATA_TYPE(Kind, Code, Enumerator, ...) #Enumerator,
#include "zu/common/api/DataTypes.def"
};

/// Whether the list gives every code from 0 up, in order, so that a code
/// indexes the tables made from it.
constexpr bool CodesAreConsecutive() noexcept {
    const std::int32_t codes[] = {
#define ZU_DATA_TYPE(Kind, Code, ...) Code,
#include "zu/common/api/DataTypes.def"
    };
    std::int32_t expected = 0;
    for (const std::int32_t code : codes)
        if (code != expected++) return false;
    return true;
}
static_assert(CodesAreConsecutive(), "the type list gives every code from 0 up, in order");
}  // namespace detail

/// The number of codes, one more than the highest.
inline constexpr std::int32_t kDataTypeCount =
    static_cast<std::int32_t>(sizeof(detail::kDataTypeNames) / sizeof(detail::kDataTypeNames[0]));

/// The enumerator name of a code ("TYPE_VEC3_FLOAT"); "" for any other value.
constexpr const char* DataTypeToString(std::int32_t code) noexcept {
    return code >= 0 && code < kDataTypeCount ? detail::kDataTypeNames[code] : "";
}

/// The view without a leading "TYPE_", when it is longer than that prefix
/// alone or exactly it; otherwise the view unchanged.
constexpr std::string_view RemoveTypePrefix(std::string_view name) noexcept {
    constexpr std::string_view prefix = "TYPE_";
    return name.size() > 4 && name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size())
                                                                      : name;
}

/// The code whose short name ("VEC3_FLOAT") equals the view byte for byte.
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
/// Every code with values, and the array of strings, whose value type is
/// named although no variant holds it in this version.
#define ZU_DATA_TYPE_OF(Kind, Code, Enumerator, Name, Element, Count, ...) \
    template <>                                                            \
    struct DataTypeOf<__VA_ARGS__> {                                       \
        static constexpr DataType value = Enumerator;                      \
    };
#define ZU_VALUE_TYPE ZU_DATA_TYPE_OF
#define ZU_RESERVED_ARRAY_TYPE(...) ZU_DATA_TYPE_OF(Reserved, __VA_ARGS__)
#include "zu/common/api/DataTypes.def"
#undef ZU_DATA_TYPE_OF
}  // namespace detail

/// The code of a native value type, e.g. `DataTypeFromTypeV<Vector<float, 3>>`
/// is TYPE_VEC3_FLOAT. Any interface pointer maps to TYPE_INTERFACE.
template <class T, class = void>
struct DataTypeFromType : detail::DataTypeOf<T> {};
/// Any pointer to an interface: TYPE_INTERFACE.
/// Threads: a compile-time answer, without state.
template <class T>
struct DataTypeFromType<T*, std::enable_if_t<std::is_base_of_v<abi::IInterface, T>>> {
    /// TYPE_INTERFACE.
    static constexpr DataType value = TYPE_INTERFACE;
};

/// The code of the native value type T.
template <class T>
inline constexpr DataType DataTypeFromTypeV = DataTypeFromType<T>::value;

}  // namespace zu::common
