#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ValueCases.h"
#include "variant/Variant.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using abi::IVariant;

// One code's setter of an edge value and the check that a variant holds it.
struct ValueOf {
    DataType code;
    std::function<Status(IVariant*)> set;
    std::function<bool(IVariant*)> holds;
};

// Every code but TYPE_INTERFACE, with its first or its last edge value.
std::vector<ValueOf> EveryPlainValue(bool last) {
    std::vector<ValueOf> values;
    ForEachValueCase([&](auto c) {
        using Case = decltype(c);
        if constexpr (!std::is_same_v<typename Case::KindTag, InterfaceKind>) {
            const auto edges = EdgeValues<Case>();
            const typename Case::Value value = last ? edges.back() : edges.front();
            values.push_back({Case::kCode,
                              [value](IVariant* variant) { return SetTyped<Case>(variant, value); },
                              [value](IVariant* variant) {
                                  typename Case::Value actual{};
                                  return GetTyped<Case>(variant, &actual) == STATUS_OK &&
                                         SameBits(actual, value);
                              }});
        }
    });
    return values;
}

// Scalars and records are written over a value that owns nothing in place,
// and through the exchange over one that owns something: every setter must
// leave exactly its own value and code whatever was held before, and a clone
// of the variant must hold the same.
TEST(VariantReplacement, EverySetterReplacesAValueOfEveryOtherCode) {
    const std::vector<ValueOf> previousValues = EveryPlainValue(true);
    const std::vector<ValueOf> nextValues = EveryPlainValue(false);
    for (const ValueOf& previous : previousValues) {
        for (const ValueOf& next : nextValues) {
            SCOPED_TRACE(std::string(DataTypeToString(previous.code)) + " then " +
                         DataTypeToString(next.code));
            InterfacePtr<IVariant> variant;
            variant.Attach(new abi::ZU_IMPL_NAMESPACE::Variant());
            ASSERT_EQ(previous.set(variant.Get()), STATUS_OK);
            ASSERT_EQ(next.set(variant.Get()), STATUS_OK);

            InterfacePtr<IVariant> clone;
            ASSERT_EQ(variant->Clone(clone.PutInterface()), STATUS_OK);
            for (IVariant* holder : {variant.Get(), clone.Get()}) {
                std::int64_t code = -1;
                ASSERT_EQ(holder->GetType(&code), STATUS_OK);
                EXPECT_EQ(code, next.code);
                EXPECT_TRUE(next.holds(holder));
            }
        }
    }
}

}  // namespace
}  // namespace zu::common::test
