#include "zu/common/api/EntryPoints.h"
#include "zu/common/api/AbiVersion.h"

#include "archive/InputArchiveFactory.h"
#include "archive/OutputArchiveFactory.h"
#include "image/ImageBuffer.h"
#include "library/CreatableClasses.h"
#include "variant/Variant.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
// The classes the creation function makes, in the order it tries them.
using CreatableClasses = ClassList<Variant, InputArchiveFactory, OutputArchiveFactory, ImageBuffer>;
}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE

extern "C" {

ZU_COMMON_EXPORT const char* ZU_VERSIONED(ZUSDK_VERSION_STRING_) = "1.5.1.165159";
ZU_COMMON_EXPORT const char* ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_) = "Release";

ZU_COMMON_EXPORT zu::common::abi::IInterface* ZU_VERSIONED(ZuCreateCommonObject)(
    const zu::common::UUID* iid) noexcept {
    using namespace zu::common::abi::ZU_IMPL_NAMESPACE;
    if (iid == nullptr) return nullptr;
    // A class that makes objects by id itself (the input archive factory,
    // for the objects a document names) is given this function to do so.
    return CreateFirstAnswering(CreatableClasses{}, *iid, &ZU_VERSIONED(ZuCreateCommonObject));
}

ZU_COMMON_EXPORT void ZU_VERSIONED(ZuSdkGetVersion)(std::int32_t* major, std::int32_t* minor,
                                                    std::int32_t* patch,
                                                    std::int32_t* build) noexcept {
    if (major != nullptr) *major = 1;
    if (minor != nullptr) *minor = 5;
    if (patch != nullptr) *patch = 1;
    if (build != nullptr) *build = 165159;
}

ZU_COMMON_EXPORT const char* ZU_VERSIONED(ZuSdkVersionString)() noexcept {
    return ZU_VERSIONED(ZUSDK_VERSION_STRING_);
}

}  // extern "C"
