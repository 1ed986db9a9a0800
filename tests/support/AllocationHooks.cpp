#include "support/AllocationHooks.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace zu::common::test {
namespace {

thread_local std::uint64_t t_allocations = 0;
thread_local bool t_failing = false;
thread_local std::uint64_t t_allowed = 0;

void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    ++t_allocations;
    if (t_failing) {
        if (t_allowed == 0) return nullptr;
        --t_allowed;
    }
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* memory = nullptr;
    return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* memory = Allocate(size, alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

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
using zu::common::test::AllocateOrThrow;
using zu::common::test::kDefault;

void* operator new(std::size_t size) { return AllocateOrThrow(size, kDefault); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kDefault); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kDefault); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kDefault); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
