#include "types/PolicyRegistry.h"

#include <array>
#include <memory>

#include "types/AggregatePolicy.h"
#include "types/ArrayPolicy.h"
#include "types/InterfacePolicy.h"
#include "types/ScalarPolicy.h"
#include "types/VoidPolicy.h"

namespace zu::common::abi::impl_1_5d {

const PolicyBase* GetPolicy(std::int64_t code) {
#define ZU_POLICY_Void(...) std::make_unique<VoidPolicy>(),
#define ZU_POLICY_None(...) nullptr,
#define ZU_POLICY_Scalar(Code, Enumerator, Name, Element, Count, ...) \
    std::make_unique<ScalarPolicy<__VA_ARGS__>>(),
#define ZU_POLICY_Pointer ZU_POLICY_Scalar
#define ZU_POLICY_Interface(...) std::make_unique<InterfacePolicy>(),
#define ZU_POLICY_Aggregate(Code, Enumerator, Name, Element, Count, ...) \
    std::make_unique<AggregatePolicy<__VA_ARGS__>>(),
#define ZU_POLICY_Array(Code, Enumerator, Name, Element, Count, ...) \
    std::make_unique<ArrayPolicy<__VA_ARGS__, Element>>(),
#define ZU_POLICY(Kind, ...) ZU_POLICY_##Kind(__VA_ARGS__)
    static const std::array<std::unique_ptr<const PolicyBase>, kDataTypeCount> registry{
        ZU_DATA_TYPES(ZU_POLICY)};
#undef ZU_POLICY
#undef ZU_POLICY_Array
#undef ZU_POLICY_Aggregate
#undef ZU_POLICY_Interface
#undef ZU_POLICY_Pointer
#undef ZU_POLICY_Scalar
#undef ZU_POLICY_None
#undef ZU_POLICY_Void
    return code >= 0 && code < kDataTypeCount ? registry[static_cast<std::size_t>(code)].get()
                                              : nullptr;
}

}  // namespace zu::common::abi::impl_1_5d
