#include <gtest/gtest.h>

#include "support/ValueCases.h"
#include "variant/Variant.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using abi::IVariant;

template <class Case>
constexpr bool IsInterfaceCase = std::is_same_v<typename Case::KindTag, InterfaceKind>;

// Scalars and records are written over a value that owns nothing in place,
// and through the exchange over one that owns something: every setter must
// leave exactly its own value and code whatever was held before, and a copy
// of the variant must hold the same.
TEST(VariantReplacement, EverySetterReplacesAValueOfEveryOtherCode) {
    ForEachValueCase([](auto previousCase) {
        using Previous = decltype(previousCase);
        if constexpr (!IsInterfaceCase<Previous>) {
            const typename Previous::Value previous = EdgeValues<Previous>().back();
            ForEachValueCase([&](auto nextCase) {
                using Next = decltype(nextCase);
                if constexpr (!IsInterfaceCase<Next>) {
                    SCOPED_TRACE(std::string(DataTypeToString(Previous::kCode)) + " then " +
                                 DataTypeToString(Next::kCode));
                    const typename Next::Value next = EdgeValues<Next>().front();
                    InterfacePtr<IVariant> variant;
                    variant.Attach(new abi::impl_1_5d::Variant());
                    ASSERT_EQ(SetTyped<Previous>(variant.Get(), previous), STATUS_OK);
                    ASSERT_EQ(SetTyped<Next>(variant.Get(), next), STATUS_OK);

                    InterfacePtr<IVariant> clone;
                    ASSERT_EQ(variant->Clone(clone.PutInterface()), STATUS_OK);
                    for (IVariant* holder : {variant.Get(), clone.Get()}) {
                        std::int64_t code = -1;
                        ASSERT_EQ(holder->GetType(&code), STATUS_OK);
                        EXPECT_EQ(code, Next::kCode);
                        typename Next::Value actual{};
                        ASSERT_EQ(GetTyped<Next>(holder, &actual), STATUS_OK);
                        EXPECT_TRUE(SameBits(actual, next));
                    }
                }
            });
        }
    });
}

}  // namespace
}  // namespace zu::common::test
