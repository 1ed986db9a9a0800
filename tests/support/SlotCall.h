#pragma once

// Calls through a table of operations by slot number alone, as a client
// compiled elsewhere makes them (the Itanium C++ ABI of g++ and clang, also
// used by MinGW-w64).

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zu::common::test {

// Calls entry slot of the object's table as the operation member declares it;
// the table pointer points at slot 0.
template <class C, class R, class... Parameters, class... Args>
R CallSlot(std::type_identity_t<C>* object, std::size_t slot, R (C::*)(Parameters...) noexcept,
           Args&&... args) {
    using Function = R (*)(C*, Parameters...);
    void* const* table = nullptr;
    std::memcpy(&table, static_cast<void*>(object), sizeof table);
    Function function = nullptr;
    std::memcpy(&function, &table[slot], sizeof function);
    return function(object, std::forward<Args>(args)...);
}

}  // namespace zu::common::test
