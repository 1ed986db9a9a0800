#pragma once

/// \file
/// The library's C entry points: the creation function ZuCreateCommonObject1_5d,
/// the version queries and the exported version and configuration texts.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Export.h"
#include "zu/common/api/IInterface.h"

extern "C" {

/// A new object of the class that iid selects, as its primary IInterface
/// pointer with one reference, or null when no class answers for iid.
ZU_COMMON_EXPORT zu::common::abi::IInterface* ZU_VERSIONED(ZuCreateCommonObject)(
    const zu::common::UUID* iid) noexcept;

/// Writes major, minor, patch and build through each pointer that is not null.
ZU_COMMON_EXPORT void ZU_VERSIONED(ZuSdkGetVersion)(std::int32_t* major, std::int32_t* minor,
                                                    std::int32_t* patch,
                                                    std::int32_t* build) noexcept;

/// The current value of ZUSDK_VERSION_STRING_1_5d.
ZU_COMMON_EXPORT const char* ZU_VERSIONED(ZuSdkVersionString)() noexcept;

/// The version as text, "major.minor.patch.build" ("1.5.1.165159"); never null.
ZU_COMMON_EXPORT extern const char* ZU_VERSIONED(ZUSDK_VERSION_STRING_);
/// The name of the configuration the library was built in ("Release"); never
/// null.
ZU_COMMON_EXPORT extern const char* ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_);

}  // extern "C"
