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
    static const std::array<std::unique_ptr<const PolicyBase>, kDataTypeCount> registry{
#define ZU_VOID_TYPE(...) std::make_unique<VoidPolicy>(),
#define ZU_RESERVED_TYPE(...) nullptr,
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    std::make_unique<ScalarPolicy<__VA_ARGS__>>(),
#define ZU_POINTER_TYPE ZU_SCALAR_TYPE
#define ZU_INTERFACE_TYPE(...) std::make_unique<InterfacePolicy>(),
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    std::make_unique<AggregatePolicy<__VA_ARGS__>>(),
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    std::make_unique<ArrayPolicy<__VA_ARGS__, Element>>(),
#include "zu/common/api/DataTypes.def"
    };
    return code >= 0 && code < kDataTypeCount ? registry[static_cast<std::size_t>(code)].get()
                                              : nullptr;
}

}  // namespace zu::common::abi::impl_1_5d
