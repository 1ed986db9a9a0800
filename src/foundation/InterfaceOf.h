#pragma once

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Interface I of an object of any implementation, with a reference of its
// own, or null when the query fails, whatever status it fails with: unlike
// InterfacePtr::Query, a sloppy answer from another implementation is taken
// to mean the object lacks I, and nothing is raised.
template <class I>
InterfacePtr<I> InterfaceOf(IInterface* object) noexcept {
    void* raw = nullptr;
    const Status status = object->QueryInterface(&I::IID, &raw);
    InterfacePtr<I> result;
    result.Attach(static_cast<I*>(raw));
    if (status != STATUS_OK) result.Reset();
    return result;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
