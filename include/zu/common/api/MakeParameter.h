#pragma once

/// \file
/// MakeParameter() and DeleteParameter(): the exported functions that make and
/// destroy parameters.

#include <cstdint>
#include <optional>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/Export.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/Transient.h"

namespace zu::common {

namespace abi {
class IParameter;
class IParameterCollection;
class IVariant;
inline namespace ZU_INLINE_NAMESPACE {
class IParameterChangeHandler;
}  // namespace ZU_INLINE_NAMESPACE
}  // namespace abi

inline namespace ZU_INLINE_NAMESPACE {

/// A new parameter owned by the caller, or null when the name is empty or not
/// UTF-8, the default value is null or the parameter cannot be built. The default value
/// is copied, interface objects shared. With sourceInterfaceId the parameter
/// also accepts value sources that implement that interface. Owner and change
/// handler are kept without references and must outlive the parameter.
ZU_COMMON_EXPORT abi::IParameter* MakeParameter(
    std::string_view name, DataType type, const std::optional<UUID>& sourceInterfaceId,
    abi::IParameterCollection* owner, std::uint64_t userData, abi::IVariant* defaultValue,
    abi::IParameterChangeHandler* changeHandler) noexcept;

/// As the form above; a parameter made TRANSIENT is neither written to nor
/// read from an archive with its collection.
ZU_COMMON_EXPORT abi::IParameter* MakeParameter(std::string_view name, DataType type,
                                                const std::optional<UUID>& sourceInterfaceId,
                                                abi::IParameterCollection* owner,
                                                std::uint64_t userData, abi::IVariant* defaultValue,
                                                abi::IParameterChangeHandler* changeHandler,
                                                abi::Transient transient) noexcept;

/// Destroys a parameter that MakeParameter returned; null is ignored.
ZU_COMMON_EXPORT void DeleteParameter(abi::IParameter* parameter) noexcept;

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
