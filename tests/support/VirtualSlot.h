#pragma once

// The table slot of a virtual operation, read from its member pointer, so
// tests can hold interfaces to their binary layout. Valid for the Itanium C++
// ABI (GCC and Clang, MinGW included), where a pointer to a virtual member
// holds one plus the operation's byte offset in the table.

#include <cstddef>
#include <cstring>

namespace zu::common::test {

template <class Method>
std::ptrdiff_t VirtualSlot(Method method) {
    static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer layout");
    std::ptrdiff_t words[2];
    std::memcpy(words, &method, sizeof words);
    if ((words[0] & 1) == 0) return -1;  // not a virtual operation
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Entries that a virtual destructor takes in a table: the complete and the
// deleting form.
inline constexpr std::ptrdiff_t kDestructorEntries = 2;

}  // namespace zu::common::test
