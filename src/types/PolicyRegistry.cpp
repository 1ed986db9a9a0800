#include "types/PolicyRegistry.h"
#include "zu/common/api/AbiVersion.h"

#include <array>

#include "types/AggregatePolicy.h"
#include "types/ArrayPolicy.h"
#include "types/InterfacePolicy.h"
#include "types/ScalarPolicy.h"
#include "types/VoidPolicy.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

// One object per policy class, built at compile time and never destroyed, so
// that calls made while the process exits (from a static destructor or an
// exit handler) still find every policy.
template <class Policy>
constinit const Policy kPolicy{};

constinit const std::array<const PolicyBase*, kDataTypeCount> kRegistry{
#define ZU_VOID_TYPE(...) &kPolicy<VoidPolicy>,
#define ZU_RESERVED_TYPE(...) nullptr,
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    &kPolicy<ScalarPolicy<__VA_ARGS__>>,
#define ZU_POINTER_TYPE ZU_SCALAR_TYPE
#define ZU_INTERFACE_TYPE(...) &kPolicy<InterfacePolicy>,
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    &kPolicy<AggregatePolicy<__VA_ARGS__>>,
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    &kPolicy<ArrayPolicy<__VA_ARGS__, Element>>,
#include "zu/common/api/DataTypes.def"
};

}  // namespace

const PolicyBase* GetPolicy(std::int64_t code) noexcept {
    return code >= 0 && code < kDataTypeCount ? kRegistry[static_cast<std::size_t>(code)] : nullptr;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
