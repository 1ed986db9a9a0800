#include "support/AllocationHooks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zu::common::test {
namespace {

thread_local std::uint64_t t_allocations = 0;
thread_local bool t_failing = false;
thread_local std::uint64_t t_allowed = 0;

bool AllocationAllowed() noexcept {
    ++t_allocations;
    if (!t_failing) return true;
    if (t_allowed == 0) return false;
    --t_allowed;
    return true;
}

// The plain forms take their blocks from malloc. The aligned forms carve
// theirs out of a larger block whose address is kept just before the
// aligned one, for the aligned forms of delete (portably, without
// posix_memalign or _aligned_malloc).
void* Allocate(std::size_t size) noexcept {
    if (!AllocationAllowed()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
    if (!AllocationAllowed()) return nullptr;
    if (alignment < alignof(void*)) alignment = alignof(void*);
    if (size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
    void* block = std::malloc(size + alignment + sizeof(void*));
    if (block == nullptr) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    void* aligned = reinterpret_cast<void*>((start + alignment - 1) & ~(alignment - 1));
    std::memcpy(static_cast<char*>(aligned) - sizeof(void*), &block, sizeof(void*));
    return aligned;
}

void FreeAligned(void* memory) noexcept {
    if (memory == nullptr) return;
    void* block = nullptr;
    std::memcpy(&block, static_cast<char*>(memory) - sizeof(void*), sizeof(void*));
    std::free(block);
}

void* OrThrow(void* memory) {
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

AllocationCounter::AllocationCounter() noexcept : m_start(t_allocations) {}
AllocationCounter::~AllocationCounter() = default;
std::uint64_t AllocationCounter::Count() const noexcept { return t_allocations - m_start; }

AllocationFailure::AllocationFailure(std::uint64_t allowed) noexcept {
    t_failing = true;
    t_allowed = allowed;
}
AllocationFailure::~AllocationFailure() { t_failing = false; }

}  // namespace zu::common::test

// Every form of the global allocation functions, so that none escapes the
// count and every block goes back to the allocator it came from.
using zu::common::test::Allocate;
using zu::common::test::AllocateAligned;
using zu::common::test::FreeAligned;
using zu::common::test::OrThrow;

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, static_cast<std::size_t>(alignment)));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, static_cast<std::size_t>(alignment)));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { FreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { FreeAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { FreeAligned(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { FreeAligned(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    FreeAligned(memory);
}
