#pragma once

#include <new>
#include <type_traits>

#include "foundation/ObjectCreator.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi::impl_1_5d {

template <class... Classes>
struct ClassList {};

// Creates the first class of the list that answers queries for id, from the
// non-throwing allocation; null when none answers or construction fails. A
// class constructible from an ObjectCreator is given createObject.
template <class First, class... Rest>
IInterface* CreateFirstAnswering(ClassList<First, Rest...>, const UUID& id,
                                 ObjectCreator createObject) noexcept {
    if (First::Answers(id)) {
        try {
            First* object = nullptr;
            if constexpr (std::is_constructible_v<First, ObjectCreator>)
                object = new (std::nothrow) First(createObject);
            else
                object = new (std::nothrow) First();
            return object != nullptr ? object->GetIInterface() : nullptr;
        } catch (...) {
            return nullptr;
        }
    }
    return CreateFirstAnswering(ClassList<Rest...>{}, id, createObject);
}

inline IInterface* CreateFirstAnswering(ClassList<>, const UUID&, ObjectCreator) noexcept {
    return nullptr;
}

}  // namespace zu::common::abi::impl_1_5d
