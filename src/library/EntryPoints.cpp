#include "zu/common/api/EntryPoints.h"

#include "archive/InputArchiveFactory.h"
#include "archive/OutputArchiveFactory.h"
#include "image/ImageBuffer.h"
#include "library/CreatableClasses.h"
#include "variant/Variant.h"

namespace zu::common::abi::impl_1_5d {
// The classes the creation function makes, in the order it tries them.
using CreatableClasses = ClassList<Variant, InputArchiveFactory, OutputArchiveFactory, ImageBuffer>;
}  // namespace zu::common::abi::impl_1_5d

extern "C" {

ZU_COMMON_EXPORT const char* ZUSDK_VERSION_STRING_1_5d = "1.5.1.165159";
ZU_COMMON_EXPORT const char* ZUSDK_CONFIGURATION_NAME_1_5d = "Release";

ZU_COMMON_EXPORT zu::common::abi::IInterface* ZuCreateCommonObject1_5d(
    const zu::common::UUID* iid) noexcept {
    using namespace zu::common::abi::impl_1_5d;
    if (iid == nullptr) return nullptr;
    // A class that makes objects by id itself (the input archive factory,
    // for the objects a document names) is given this function to do so.
    return CreateFirstAnswering(CreatableClasses{}, *iid, &ZuCreateCommonObject1_5d);
}

ZU_COMMON_EXPORT void ZuSdkGetVersion1_5d(std::int32_t* major, std::int32_t* minor,
                                          std::int32_t* patch, std::int32_t* build) noexcept {
    if (major != nullptr) *major = 1;
    if (minor != nullptr) *minor = 5;
    if (patch != nullptr) *patch = 1;
    if (build != nullptr) *build = 165159;
}

ZU_COMMON_EXPORT const char* ZuSdkVersionString1_5d() noexcept { return ZUSDK_VERSION_STRING_1_5d; }

}  // extern "C"
