#pragma once

/// \file
/// The mixins from which implementation classes are made: reference counting
/// (RefCounted, RefCountingDisabled) and ImplementInterface, which answers
/// QueryInterface for an interface list.
///
///     class Counter final : public ImplementInterface<Counter, ICounter> {
///     public:
///         static constexpr std::string_view ClassName = "example::Counter";
///         Status GetCount(std::int64_t* out) noexcept override { ... }
///     };
///     InterfacePtr<ICounter> counter = NewObject<Counter>();  // ObjectFactoryImpl.h

#include <atomic>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "zu/common/api/IInterface.h"

namespace zu::common {

namespace detail {

#if !defined(ZU_COMMON_BUILDING)
/// The reference-counted objects of this module (the component, or the
/// program) that are alive: a component's code must stay loaded while any of
/// them lives. Each module has a count of its own (hidden, or one per DLL);
/// the library itself keeps none.
#if defined(_WIN32)
inline std::atomic<std::uint64_t> g_moduleObjectCount{0};
#else
__attribute__((visibility("hidden"))) inline std::atomic<std::uint64_t> g_moduleObjectCount{0};
#endif
#endif

/// Counts one object of this module in or out.
inline void CountModuleObject([[maybe_unused]] bool born) noexcept {
#if !defined(ZU_COMMON_BUILDING)
    if (born)
        g_moduleObjectCount.fetch_add(1, std::memory_order_relaxed);
    else
        g_moduleObjectCount.fetch_sub(1, std::memory_order_release);
#endif
}

}  // namespace detail

/// Lifetime by reference count: born with one reference, destroyed by the
/// Release that brings the count to zero, through any interface pointer. The
/// virtual destructor follows the last operation of I1 in the primary table.
/// Outside the library every object is also counted in its module's count of
/// live objects (detail::g_moduleObjectCount).
/// Threads: the count changes atomically, so references may be added and released from any thread;
/// everything else of the object is used by one thread at a time.
template <class Impl, class... I>
class RefCounted : public I... {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    /// Adds one reference atomically; returns the new count.
    std::uint32_t AddRef() noexcept override {
        return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    /// Drops one reference atomically; at 0 destroys the object. Returns the
    /// new count.
    std::uint32_t Release() noexcept override {
        const std::uint32_t count = DropReference();
        if (count == 0) delete this;
        return count;
    }

    /// The count, which other threads may change at any time.
    std::uint32_t GetRefCount() noexcept override { return m_refCount.load(); }

    /// Subtracts one from the count again (1 to 0). Nothing else can reach the
    /// object any more, so the subtraction needs no ordering and no atomic
    /// read-modify-write.
    virtual ~RefCounted() {
        m_refCount.store(m_refCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        detail::CountModuleObject(false);
    }

protected:
    RefCounted() noexcept { detail::CountModuleObject(true); }

    /// Drops one reference and returns the count left. At 0 the caller must
    /// destroy the object; the count reads 1 meanwhile, so that a reference
    /// taken and dropped during destruction cannot destroy it again.
    std::uint32_t DropReference() noexcept {
        // The only holder: no other thread can reach the object to add a
        // reference, so the count, left at 1, needs no read-modify-write.
        // The acquiring load still orders what other holders wrote before
        // they let go before the destruction.
        if (m_refCount.load(std::memory_order_acquire) == 1) return 0;
        // Whatever other holders wrote happens before the destruction.
        const std::uint32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        // The last holder is alone with the object: a plain store.
        if (count == 0) m_refCount.store(1, std::memory_order_relaxed);
        return count;
    }

private:
    std::atomic<std::uint32_t> m_refCount{1};
};

/// Lifetime owned elsewhere: reference counting is a no-op, and the owner
/// destroys the object with Destroy (which follows the last operation of I1)
/// or its deleting destructor.
/// Threads: counts nothing; the object is used by one thread at a time, and its owner decides when
/// it goes.
template <class Impl, class... I>
class RefCountingDisabled : public I... {
public:
    RefCountingDisabled(const RefCountingDisabled&) = delete;
    RefCountingDisabled& operator=(const RefCountingDisabled&) = delete;

    /// Returns 2; changes nothing.
    std::uint32_t AddRef() noexcept override { return 2; }
    /// Returns 1; never destroys the object.
    std::uint32_t Release() noexcept override { return 1; }
    /// Returns 2.
    std::uint32_t GetRefCount() noexcept override { return 2; }

    /// Destroys the object; for its owner only.
    virtual void Destroy() noexcept { delete this; }
    virtual ~RefCountingDisabled() = default;

protected:
    RefCountingDisabled() noexcept = default;
};

/// Whether objects of Impl count references; specialise to false_type for a
/// class whose owner decides its lifetime.
template <class Impl>
struct UsesReferenceCounting : std::true_type {};

/// The lifetime mixin of Impl: RefCounted, or RefCountingDisabled when
/// UsesReferenceCounting<Impl> is false.
template <class Impl, class... I>
using LifetimeMixin = std::conditional_t<UsesReferenceCounting<Impl>::value, RefCounted<Impl, I...>,
                                         RefCountingDisabled<Impl, I...>>;

namespace detail {
template <class First, class...>
struct FirstOf {
    using type = First;
};
}  // namespace detail

/// Implements query, identity and the reserved slot for Impl from its
/// interface list. Queries try I1..In in order, each with its base chain, so
/// any id on I1's chain (IInterface included) selects the primary pointer.
/// Impl provides `static constexpr std::string_view ClassName`; its class id is
/// the id of I1.
/// Threads: as its lifetime mixin: references from any thread, everything else one thread at a
/// time.
template <class Impl, class... I>
class ImplementInterface : public LifetimeMixin<Impl, I...> {
public:
    /// The first interface of the list, whose pointer is the primary one.
    using PrimaryInterface = typename detail::FirstOf<I...>::type;

    /// The class id: the id of the first interface.
    static constexpr UUID ClassId = PrimaryInterface::IID;

    /// Whether an object of this class answers queries for id.
    static constexpr bool Answers(const UUID& id) noexcept { return (I::MatchesId(id) || ...); }

    /// Out receives the pointer of the first listed interface whose chain holds
    /// iid, with a reference, or null with STATUS_NO_INTERFACE; a null iid or
    /// out gives STATUS_INVALID_ARGUMENT, out untouched.
    Status QueryInterface(const UUID* iid, void** out) noexcept override {
        if (iid == nullptr || out == nullptr) return STATUS_INVALID_ARGUMENT;
        abi::IInterface* found = Find(*iid);
        *out = found;
        if (found == nullptr) return STATUS_NO_INTERFACE;
        found->AddRef();
        return STATUS_OK;
    }

    /// Whether QueryInterface would succeed; a null iid or out gives
    /// STATUS_INVALID_ARGUMENT.
    Status SupportsInterface(const UUID* iid, bool* out) noexcept override {
        if (iid == nullptr || out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = Answers(*iid);
        return STATUS_OK;
    }

    /// Always STATUS_NOT_IMPLEMENTED.
    Status Reserved() noexcept override { return STATUS_NOT_IMPLEMENTED; }

    /// Impl::ClassName and its length, through each out that is not null;
    /// always STATUS_OK.
    Status GetClassName(const char** name, std::uint64_t* length) noexcept override {
        constexpr std::string_view className = Impl::ClassName;
        if (name != nullptr) *name = className.data();
        if (length != nullptr) *length = className.size();
        return STATUS_OK;
    }

    /// The class id; a null out gives STATUS_INVALID_ARGUMENT.
    Status GetClassUuid(UUID* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = ClassId;
        return STATUS_OK;
    }

    /// The object's primary pointer, which is also its IInterface pointer.
    PrimaryInterface* GetPrimaryInterface() noexcept { return this; }
    /// The same pointer, typed as IInterface.
    abi::IInterface* GetIInterface() noexcept { return GetPrimaryInterface(); }

protected:
    ImplementInterface() noexcept = default;

private:
    abi::IInterface* Find(const UUID& id) noexcept {
        abi::IInterface* found = nullptr;
        (void)((I::MatchesId(id) ? (found = static_cast<I*>(this), true) : false) || ...);
        return found;
    }
};

}  // namespace zu::common
