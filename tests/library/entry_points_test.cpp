/*
 * Tests of the library's exported entry points: the version query, the version string and the
 * creation of common objects by interface id. Most calls go straight to the versioned symbols; the
 * last test uses the typed CreateCommonObject, which gives a holder instead of a raw pointer. The
 * version string sits in a writable variable shared by the whole process, so the test that changes
 * it must put it back, or other tests would see the wrong version.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zu/common/api/ZuCommon.h"

namespace zu::common {
namespace {

TEST(EntryPoints, VersionNumbersAndStrings) {
    std::int32_t major = 0, minor = 0, patch = 0, build = 0;
    ZU_VERSIONED(ZuSdkGetVersion)(&major, &minor, &patch, &build);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 5);
    EXPECT_EQ(patch, 1);
    EXPECT_EQ(build, 165159);

    std::int32_t onlyBuild = 0;
    // Each output is optional on its own: null ones are skipped and the rest still filled in.
    ZU_VERSIONED(ZuSdkGetVersion)(nullptr, nullptr, nullptr, &onlyBuild);
    EXPECT_EQ(onlyBuild, 165159);
    ZU_VERSIONED(ZuSdkGetVersion)(nullptr, nullptr, nullptr, nullptr);

    EXPECT_STREQ(ZU_VERSIONED(ZuSdkVersionString)(), "1.5.1.165159");
    EXPECT_STREQ(ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_), "Release");
}

TEST(EntryPoints, VersionStringIsReadAtEachCall) {
    const char* saved = ZU_VERSIONED(ZUSDK_VERSION_STRING_);
    ZU_VERSIONED(ZUSDK_VERSION_STRING_) = "9.9";
    EXPECT_STREQ(ZU_VERSIONED(ZuSdkVersionString)(), "9.9");
    ZU_VERSIONED(ZUSDK_VERSION_STRING_) = saved;
    // This compares pointers, not text: the function returns the variable's own pointer, without a
    // copy.
    EXPECT_EQ(ZU_VERSIONED(ZuSdkVersionString)(), saved);
}

TEST(EntryPoints, IdsOutsideTheCreatableClassesMakeNothing) {
    for (const UUID* iid :
         {&abi::IParameter::IID, &abi::IParameterExt::IID, &abi::IObjectFactory::IID,
          &abi::IInputArchive::IID, &abi::IOutputArchive::IID}) {
        EXPECT_EQ(ZU_VERSIONED(ZuCreateCommonObject)(iid), nullptr);
    }
    const UUID unknown = UUID::FromGroups(1, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(ZU_VERSIONED(ZuCreateCommonObject)(&unknown), nullptr);
    EXPECT_EQ(ZU_VERSIONED(ZuCreateCommonObject)(nullptr), nullptr);
}

// The holder's form of the creation function: the interface asked for, with
// the object's one reference, or an empty holder.
TEST(EntryPoints, CreateCommonObjectHoldsTheInterfaceAskedFor) {
    InterfacePtr<abi::IValueSourceConnection> connection =
        CreateCommonObject<abi::IValueSourceConnection>();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->GetRefCount(), 1u);
    EXPECT_TRUE(connection.TryAs<abi::IImageBuffer>());

    InterfacePtr<abi::IVariant> variant = CreateCommonObject<abi::IVariant>();
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->GetRefCount(), 1u);

    EXPECT_FALSE(CreateCommonObject<abi::IParameter>());
    EXPECT_FALSE(CreateCommonObject<abi::IInputArchive>());
}

}  // namespace
}  // namespace zu::common
