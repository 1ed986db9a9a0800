#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu/common/api/VariantValues.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

std::int64_t CodeOf(abi::IVariant* variant) {
    std::int64_t code = -1;
    EXPECT_EQ(variant->GetType(&code), STATUS_OK);
    return code;
}

// Each value lands under the code of its C++ type and reads back equal; read
// as another type it gives nothing.
template <class T, class Other>
void ExpectRoundTrip(const T& value, DataType code) {
    SCOPED_TRACE(DataTypeToString(code));
    const InterfacePtr<abi::IVariant> variant = MakeVariant(value);
    ASSERT_TRUE(variant);
    EXPECT_EQ(CodeOf(variant.Get()), code);
    EXPECT_EQ(VariantValue<T>(variant.Get()), value);
    EXPECT_FALSE(VariantValue<Other>(variant.Get()));
}

TEST(MakeVariant, EachValueTakesTheCodeOfItsType) {
    ExpectRoundTrip<bool, std::int32_t>(true, TYPE_BOOL);
    ExpectRoundTrip<char, unsigned char>('z', TYPE_CHAR);
    ExpectRoundTrip<std::int32_t, std::uint32_t>(-7, TYPE_INT32);
    ExpectRoundTrip<std::uint64_t, std::int64_t>(1ull << 63, TYPE_UINT64);
    ExpectRoundTrip<float, double>(2.5f, TYPE_FLOAT);
    ExpectRoundTrip<double, float>(-0.125, TYPE_DOUBLE);
    ExpectRoundTrip<Vector<float, 3>, Vector<double, 3>>(Vector<float, 3>{1.f, 2.f, 3.f},
                                                         TYPE_VEC3_FLOAT);
    ExpectRoundTrip<std::string, std::vector<float>>(std::string("night\0shift", 11), TYPE_STRING);
    ExpectRoundTrip<std::vector<float>, std::string>({0.5f, -1.f}, TYPE_ARRAY_FLOAT);
    ExpectRoundTrip<std::vector<std::int64_t>, std::vector<std::int32_t>>({}, TYPE_ARRAY_INT64);
}

// Texts given as a literal or a view are strings, never the bool or pointer
// that a literal would also convert to; an interface pointer of any interface
// is an interface value.
TEST(MakeVariant, TextsAndInterfacesTakeTheirOwnCodes) {
    const InterfacePtr<abi::IVariant> literal = MakeVariant("label");
    ASSERT_TRUE(literal);
    EXPECT_EQ(CodeOf(literal.Get()), TYPE_STRING);
    EXPECT_EQ(VariantValue<std::string>(literal.Get()), "label");
    const InterfacePtr<abi::IVariant> view = MakeVariant(std::string_view("ab", 1));
    EXPECT_EQ(VariantValue<std::string>(view.Get()), "a");
    EXPECT_FALSE(MakeVariant(static_cast<const char*>(nullptr)));

    const InterfacePtr<abi::IImageBuffer> image = CreateCommonObject<abi::IImageBuffer>();
    ASSERT_TRUE(image);
    const InterfacePtr<abi::IVariant> held = MakeVariant(image.Get());
    ASSERT_TRUE(held);
    EXPECT_EQ(CodeOf(held.Get()), TYPE_INTERFACE);
    const auto object = VariantValue<InterfacePtr<abi::IInterface>>(held.Get());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->TryAs<abi::IImageBuffer>(), image);

    EXPECT_FALSE(VariantValue<float>(nullptr));
}

}  // namespace
}  // namespace zu::common::test
