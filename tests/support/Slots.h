#pragma once

// The slot numbers of interface operations as the compiler lays them out
// (the Itanium C++ ABI of g++ and clang, also used by MinGW-w64), and calls
// through a table of operations by slot number alone, as a client compiled
// elsewhere makes them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zu::common::test {

// The slot of a virtual operation: a pointer to a virtual member function is
// one plus the byte offset of its entry in the table.
template <class Member>
std::size_t SlotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual operation";
    return static_cast<std::size_t>((words[0] - 1) / sizeof(void*));
}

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
