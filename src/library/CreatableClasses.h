#pragma once

#include <type_traits>

#include "foundation/ObjectCreator.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/ObjectFactoryImpl.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

template <class... Classes>
struct ClassList {};

// Creates the first class of the list that answers queries for id, from the
// non-throwing allocation; null when none answers or construction fails. A
// class constructible from an ObjectCreator is given createObject.
template <class First, class... Rest>
IInterface* CreateFirstAnswering(ClassList<First, Rest...>, const UUID& id,
                                 ObjectCreator createObject) noexcept {
    if (First::Answers(id)) {
        InterfacePtr<First> object;
        if constexpr (std::is_constructible_v<First, ObjectCreator>)
            object = NewImplementation<First>(createObject);
        else
            object = NewImplementation<First>();
        return object ? object.Detach()->GetIInterface() : nullptr;
    }
    return CreateFirstAnswering(ClassList<Rest...>{}, id, createObject);
}

inline IInterface* CreateFirstAnswering(ClassList<>, const UUID&, ObjectCreator) noexcept {
    return nullptr;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
