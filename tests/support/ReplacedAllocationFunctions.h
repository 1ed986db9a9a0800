#pragma once

// Every form of the global allocation functions, for a program that replaces
// them to watch its heap: the unit tests (counting and failing one thread's
// allocations), the allocation-fault tests (failing the n-th allocation of
// any thread, counting the live blocks) and the benchmarks (counting one
// thread's allocations). Include this header in one source file of the
// program only, after defining
//
//   struct ProgramAllocationHooks {
//       static bool Admit() noexcept;      // before every allocation; false fails it
//       static void Obtained() noexcept;   // after every block obtained
//       static void Returned() noexcept;   // before every block given back (never null)
//   };
//
// The hooks are called inline, so a hook that only counts adds no branch to
// the allocation path. A failed allocation raises std::bad_alloc from the
// throwing forms (after the new handler, if one is installed, could not free
// memory) and gives null from the others. The plain forms take their blocks
// from malloc; the aligned forms carve theirs out of a larger block whose
// address is kept just before the aligned one, portably, for the aligned
// forms of delete.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zu::common::test::replaced_allocation {

// A block of size bytes, aligned to alignment when it is not 0; null when the
// allocator has none.
inline void* Obtain(std::size_t size, std::size_t alignment) noexcept {
    if (size == 0) size = 1;
    if (alignment == 0) return std::malloc(size);
    if (alignment < alignof(void*)) alignment = alignof(void*);
    if (size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
    void* block = std::malloc(size + alignment + sizeof(void*));
    if (block == nullptr) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    void* aligned = reinterpret_cast<void*>((start + alignment - 1) & ~(alignment - 1));
    std::memcpy(static_cast<char*>(aligned) - sizeof(void*), &block, sizeof(void*));
    return aligned;
}

inline void* Allocate(std::size_t size, std::size_t alignment, bool throwing) {
    if (!ProgramAllocationHooks::Admit()) {
        if (throwing) throw std::bad_alloc();
        return nullptr;
    }
    for (;;) {
        if (void* memory = Obtain(size, alignment)) {
            ProgramAllocationHooks::Obtained();
            return memory;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!throwing || handler == nullptr) break;
        handler();
    }
    if (throwing) throw std::bad_alloc();
    return nullptr;
}

// Never raises: only the throwing forms raise.
inline void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    return Allocate(size, alignment, false);
}

inline void Free(void* memory) noexcept {
    if (memory == nullptr) return;
    ProgramAllocationHooks::Returned();
    std::free(memory);
}

inline void FreeAligned(void* memory) noexcept {
    if (memory == nullptr) return;
    ProgramAllocationHooks::Returned();
    void* block = nullptr;
    std::memcpy(&block, static_cast<char*>(memory) - sizeof(void*), sizeof(void*));
    std::free(block);
}

inline std::size_t AlignmentOf(std::align_val_t alignment) noexcept {
    return static_cast<std::size_t>(alignment);
}

}  // namespace zu::common::test::replaced_allocation

namespace zu_replaced = zu::common::test::replaced_allocation;

void* operator new(std::size_t size) { return zu_replaced::Allocate(size, 0, true); }
void* operator new[](std::size_t size) { return zu_replaced::Allocate(size, 0, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return zu_replaced::AllocateOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return zu_replaced::AllocateOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return zu_replaced::Allocate(size, zu_replaced::AlignmentOf(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return zu_replaced::Allocate(size, zu_replaced::AlignmentOf(alignment), true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return zu_replaced::AllocateOrNull(size, zu_replaced::AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return zu_replaced::AllocateOrNull(size, zu_replaced::AlignmentOf(alignment));
}

void operator delete(void* memory) noexcept { zu_replaced::Free(memory); }
void operator delete[](void* memory) noexcept { zu_replaced::Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { zu_replaced::Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { zu_replaced::Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { zu_replaced::Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { zu_replaced::Free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { zu_replaced::FreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept {
    zu_replaced::FreeAligned(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    zu_replaced::FreeAligned(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    zu_replaced::FreeAligned(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    zu_replaced::FreeAligned(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    zu_replaced::FreeAligned(memory);
}
