#pragma once

/// \file
/// Values in and out of the library's Variant by their C++ type, for code
/// that makes default values and reads parameters: MakeVariant(2.5f) holds a
/// TYPE_FLOAT, MakeVariant(std::string("x")) a TYPE_STRING, and
/// VariantValue<float>(variant) reads it back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/CreateCommonObject.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/ValueRecords.h"

namespace zu::common {

namespace detail {

// Writes and reads one code's value through the variant's typed accessors;
// one overload per value type of the type list.
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...)                \
    inline Status WriteValue(abi::IVariant& variant, __VA_ARGS__ value) noexcept { \
        return variant.Set##Name(value);                                           \
    }                                                                              \
    inline Status ReadValue(abi::IVariant& variant, __VA_ARGS__& out) noexcept {   \
        return variant.Get##Name(&out);                                            \
    }
#define ZU_POINTER_TYPE(...) ZU_SCALAR_TYPE(__VA_ARGS__)
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...)                    \
    inline Status WriteValue(abi::IVariant& variant, const __VA_ARGS__& value) noexcept { \
        return variant.Set##Name(&value);                                                 \
    }                                                                                     \
    inline Status ReadValue(abi::IVariant& variant, __VA_ARGS__& out) noexcept {          \
        return variant.Get##Name(&out);                                                   \
    }
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...)                        \
    inline Status WriteValue(abi::IVariant& variant, const __VA_ARGS__& value) noexcept { \
        return variant.Set##Name(value.data(), value.size());                             \
    }                                                                                     \
    inline Status ReadValue(abi::IVariant& variant, __VA_ARGS__& out) {                   \
        const Element* data = nullptr;                                                    \
        std::uint64_t count = 0;                                                          \
        const Status status = variant.Get##Name##Data(&data, &count);                     \
        if (status == STATUS_OK) out.assign(data, data + count);                          \
        return status;                                                                    \
    }
#include "zu/common/api/DataTypes.def"

// Interface values: set from any interface pointer, read with a reference.
inline Status WriteValue(abi::IVariant& variant, abi::IInterface* object) noexcept {
    return variant.SetInterface(object);
}
inline Status ReadValue(abi::IVariant& variant, InterfacePtr<abi::IInterface>& out) noexcept {
    return variant.GetInterface(out.Put());
}
// Text given as a view or a literal is a TYPE_STRING.
inline Status WriteValue(abi::IVariant& variant, std::string_view text) noexcept {
    return variant.SetString(text.data(), text.size());
}
inline Status WriteValue(abi::IVariant& variant, const char* text) noexcept {
    return text != nullptr ? WriteValue(variant, std::string_view(text)) : STATUS_INVALID_ARGUMENT;
}

}  // namespace detail

/// A new Variant holding value under the code of its C++ type (a text as
/// TYPE_STRING, an interface pointer as TYPE_INTERFACE); an empty holder when
/// the library makes no Variant or refuses the value. Never raises.
template <class T>
InterfacePtr<abi::IVariant> MakeVariant(const T& value) noexcept {
    InterfacePtr<abi::IVariant> variant = CreateCommonObject<abi::IVariant>();
    if (variant && detail::WriteValue(*variant.Get(), value) != STATUS_OK) variant.Reset();
    return variant;
}

/// The value of type T that variant holds (T = InterfacePtr<IInterface> for
/// TYPE_INTERFACE); nullopt for a null variant, a value of another code, or a
/// copy that cannot be made. Never raises; variant is left as it was.
template <class T>
std::optional<T> VariantValue(abi::IVariant* variant) noexcept {
    if (variant == nullptr) return std::nullopt;
    try {
        T value{};
        if (detail::ReadValue(*variant, value) != STATUS_OK) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace zu::common
