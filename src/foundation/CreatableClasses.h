#pragma once

#include <new>

#include "zu/common/api/IInterface.h"

namespace zu::common::abi::impl_1_5d {

template <class... Classes>
struct ClassList {};

// Creates the first class of the list that answers queries for id, from the
// non-throwing allocation; null when none answers or construction fails.
template <class First, class... Rest>
IInterface* CreateFirstAnswering(ClassList<First, Rest...>, const UUID& id) noexcept {
    if (First::Answers(id)) {
        try {
            First* object = new (std::nothrow) First();
            return object != nullptr ? object->GetIInterface() : nullptr;
        } catch (...) {
            return nullptr;
        }
    }
    return CreateFirstAnswering(ClassList<Rest...>{}, id);
}

inline IInterface* CreateFirstAnswering(ClassList<>, const UUID&) noexcept { return nullptr; }

}  // namespace zu::common::abi::impl_1_5d
