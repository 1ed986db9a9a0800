#pragma once

/// \file
/// The interface foundation: UUID, the root interface IInterface, DeclareInterface
/// that gives an interface its id, and the owning pointer InterfacePtr.

#include <cstddef>
#include <cstdint>

#include "zu/common/api/Exception.h"
#include "zu/common/api/Status.h"

namespace zu::common {

/// A 16-byte id in the canonical byte order of RFC 4122: the first byte is the
/// most significant byte of the first group of the 8-4-4-4-12 text form.
/// UUID, in capitals, is the id of interfaces and classes that every slot
/// taking an id names; Uuid (Uuid.h) is the value type of generated
/// identifiers. Both names are in exported symbols and host code, so neither
/// yields to the other.
/// Threads: a plain value; copies are independent, and reading one from several threads at once is
/// safe.
struct UUID {
    /// The 16 bytes, most significant byte of the text form first.
    std::uint8_t bytes[16];

    /// Builds an id from the groups of its text form.
    static constexpr UUID FromGroups(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
                                     std::uint8_t d4, std::uint8_t d5, std::uint16_t d6,
                                     std::uint32_t d7) noexcept {
        return UUID{{static_cast<std::uint8_t>(d1 >> 24), static_cast<std::uint8_t>(d1 >> 16),
                     static_cast<std::uint8_t>(d1 >> 8), static_cast<std::uint8_t>(d1),
                     static_cast<std::uint8_t>(d2 >> 8), static_cast<std::uint8_t>(d2),
                     static_cast<std::uint8_t>(d3 >> 8), static_cast<std::uint8_t>(d3), d4, d5,
                     static_cast<std::uint8_t>(d6 >> 8), static_cast<std::uint8_t>(d6),
                     static_cast<std::uint8_t>(d7 >> 24), static_cast<std::uint8_t>(d7 >> 16),
                     static_cast<std::uint8_t>(d7 >> 8), static_cast<std::uint8_t>(d7)}};
    }

    /// Equal when all 16 bytes are equal; ids have no other order.
    friend constexpr bool operator==(const UUID& a, const UUID& b) noexcept {
        for (std::size_t i = 0; i < 16; ++i)
            if (a.bytes[i] != b.bytes[i]) return false;
        return true;
    }
    /// Not equal when any byte differs.
    friend constexpr bool operator!=(const UUID& a, const UUID& b) noexcept { return !(a == b); }
};

static_assert(sizeof(UUID) == 16, "UUID is exactly its 16 bytes");

// abi holds the interfaces, whose slot order and ids are the binary contract
// between the library and its hosts; the name is in the mangled name of every
// exported function that takes one. abi::impl_1_5d holds implementations,
// the library's own and those the public mixin headers compile into hosts:
// the version in its name keeps the classes of two versions' headers apart in
// one process. Some declarations sit in an inline namespace v1_5d, which code
// never names but which is part of their mangled names: the interfaces
// IInputArchive, IInputArchiveDiagnostics, IInputArchiveFactory,
// IOutputArchive, IOutputArchiveFactory, IObjectFactory, ISerializable,
// IParameterChangeHandler, IParameterExt, IValueSourceConnection, the enum
// Transient, the mixin templates of ImplementWithMixins.h and the exported
// functions for identifiers, text, the environment, the debugger and
// parameters; IInterface, IVariant, IParameter, IParameterCollection,
// IValueSource, ICloneable, IImage and IImageBuffer are outside it. Moving a
// declaration into or out of v1_5d changes the exported symbols.
// Both versioned names are made from ZU_ABI_VERSION (zu/common/api/AbiVersion.h):
// ZU_IMPL_NAMESPACE and ZU_INLINE_NAMESPACE.
namespace abi {

/// The root of every interface. Objects are destroyed only by their own
/// Release (or by their owner), never through an interface pointer, so the
/// destructor is protected and not virtual.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IInterface {
public:
    /// The id of IInterface, 0f823822-95bb-55d9-b018-62d4b519d271.
    static constexpr UUID IID =
        UUID::FromGroups(0x0f823822, 0x95bb, 0x55d9, 0xb0, 0x18, 0x62d4, 0xb519d271);

    /// True when id names this interface or one of its bases.
    static constexpr bool MatchesId(const UUID& id) noexcept { return id == IID; }

    /// Adds one reference and returns the new count. An object without
    /// counting (a parameter) returns 2 and changes nothing.
    virtual std::uint32_t AddRef() noexcept = 0;
    /// Drops one reference and returns the new count; the release that brings
    /// it to 0 destroys the object. An object without counting returns 1 and
    /// stays.
    virtual std::uint32_t Release() noexcept = 0;
    /// The current count, read without changing it (2 for an object without
    /// counting); other threads may change it at any time.
    virtual std::uint32_t GetRefCount() noexcept = 0;
    /// Out receives the object's pointer for iid with one reference added, or
    /// null with STATUS_NO_INTERFACE. A null out or iid gives
    /// STATUS_INVALID_ARGUMENT, out untouched and no count changed.
    virtual Status QueryInterface(const UUID* iid, void** out) noexcept = 0;
    /// Out receives whether QueryInterface would succeed for iid; no reference
    /// is taken. A null out or iid gives STATUS_INVALID_ARGUMENT.
    virtual Status SupportsInterface(const UUID* iid, bool* out) noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps the slot for later versions.
    virtual Status Reserved() noexcept = 0;
    /// The class name's static text (also zero-terminated) and its byte length,
    /// each through its out when that is not null; always STATUS_OK.
    virtual Status GetClassName(const char** name, std::uint64_t* length) noexcept = 0;
    /// Out receives the class id, the id of the class's first interface; a
    /// null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetClassUuid(UUID* out) noexcept = 0;

protected:
    ~IInterface() = default;
};

}  // namespace abi

/// Gives an interface its id, written as the groups of its text form, and the
/// chain test over its bases: an interface X with base B derives from
/// DeclareInterface<..., B> and declares only its own operations.
/// Threads: adds no state; the interface says what its objects allow.
template <std::uint32_t D1, std::uint16_t D2, std::uint16_t D3, std::uint8_t D4, std::uint8_t D5,
          std::uint16_t D6, std::uint32_t D7, class Base>
class DeclareInterface : public Base {
public:
    /// The interface's id, in canonical byte order.
    static constexpr UUID IID = UUID::FromGroups(D1, D2, D3, D4, D5, D6, D7);

    /// True when id is this interface's id or that of one of its bases.
    static constexpr bool MatchesId(const UUID& id) noexcept {
        return id == IID || Base::MatchesId(id);
    }

protected:
    ~DeclareInterface() = default;
};

/// Client methods of InterfacePtr<T>: empty, unless the header of T
/// specialises it to give holders of T methods of their own (the archive
/// headers do). Holder is the InterfacePtr<T> that derives from it.
template <class Holder, class T>
class InterfacePtrMethods {};

/// Owning interface pointer: holds one reference to a non-null object.
/// Threads: one holder is used by one thread at a time; holders of the same object in different
/// threads are independent, since the object's count changes atomically.
template <class T>
class InterfacePtr : public InterfacePtrMethods<InterfacePtr<T>, T> {
public:
    /// An empty holder.
    InterfacePtr() noexcept = default;
    /// An empty holder.
    InterfacePtr(std::nullptr_t) noexcept {}
    /// Shares ptr: adds a reference of its own.
    explicit InterfacePtr(T* ptr) noexcept : m_ptr(ptr) {
        if (m_ptr != nullptr) m_ptr->AddRef();
    }
    /// Shares other's object: adds a reference of its own.
    InterfacePtr(const InterfacePtr& other) noexcept : InterfacePtr(other.m_ptr) {}
    /// Takes other's reference; other is left empty.
    InterfacePtr(InterfacePtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    /// Releases the held reference, if any.
    ~InterfacePtr() { Reset(); }

    /// The new pointer is taken before the old object is reset, since the
    /// source may be a holder that the old object owns.
    InterfacePtr& operator=(const InterfacePtr& other) noexcept {
        if (this != &other) {
            T* incoming = other.m_ptr;
            if (incoming != nullptr) incoming->AddRef();
            Reset();
            m_ptr = incoming;
        }
        return *this;
    }
    /// Takes other's reference, leaving other empty, and then releases the
    /// old object.
    InterfacePtr& operator=(InterfacePtr&& other) noexcept {
        T* incoming = other.m_ptr;
        other.m_ptr = nullptr;
        Reset();
        m_ptr = incoming;
        return *this;
    }

    /// The holder is already empty when the old object's Release runs, so code
    /// run by its destruction sees an empty holder.
    void Reset() noexcept {
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old != nullptr) old->Release();
    }

    /// For out-parameters that hand back a new reference, which is adopted.
    T** Put() noexcept {
        Reset();
        return &m_ptr;
    }
    /// As Put, for out-parameters typed as IInterface**: what is stored there
    /// must be the pointer of T, as an object's primary pointer is for its
    /// first interface.
    abi::IInterface** PutInterface() noexcept {
        Reset();
        return reinterpret_cast<abi::IInterface**>(&m_ptr);
    }

    /// Adopts a reference without adding one.
    void Attach(T* ptr) noexcept {
        Reset();
        m_ptr = ptr;
    }
    /// Gives up ownership of the held reference.
    T* Detach() noexcept {
        T* ptr = m_ptr;
        m_ptr = nullptr;
        return ptr;
    }

    /// The held pointer, null when empty; no reference is added.
    T* Get() const noexcept { return m_ptr; }
    /// The held pointer for a call; the holder must not be empty.
    T* operator->() const noexcept { return m_ptr; }
    /// Whether the holder holds an object.
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    /// Exchanges the held objects; no count changes.
    void Swap(InterfacePtr& other) noexcept {
        T* ptr = m_ptr;
        m_ptr = other.m_ptr;
        other.m_ptr = ptr;
    }

    /// Borrowing query: the result holds no reference and lives as long as this
    /// holder keeps the object. Null when the object lacks U; any other failure
    /// of the query raises.
    template <class U>
    U* Query() const {
        if (m_ptr == nullptr) return nullptr;
        void* raw = nullptr;
        const Status status = m_ptr->QueryInterface(&U::IID, &raw);
        U* result = static_cast<U*>(raw);
        if (status != STATUS_OK) {
            if (result != nullptr) result->Release();
            if (status == STATUS_NO_INTERFACE) return nullptr;
            ThrowException(status, "Interface query failure.", "zu/common/api/IInterface.h",
                           __LINE__);
        }
        if (result != nullptr) result->Release();
        return result;
    }

    /// Owning query: a holder of U with a reference of its own. Raises
    /// Exception with the query's status when the object lacks U
    /// (STATUS_NO_INTERFACE) or the query fails otherwise, and with
    /// STATUS_INVALID_OPERATION when this holder is empty; this holder is left
    /// as it was in every case.
    template <class U>
    InterfacePtr<U> As() const {
        if (m_ptr == nullptr)
            ThrowException(STATUS_INVALID_OPERATION, "Interface query on an empty holder.",
                           "zu/common/api/IInterface.h", __LINE__);
        InterfacePtr<U> result;
        const Status status = QueryInto(result);
        if (status != STATUS_OK)
            ThrowException(status, "Interface query failure.", "zu/common/api/IInterface.h",
                           __LINE__);
        return result;
    }

    /// Owning query that never raises: a holder of U, or an empty holder when
    /// this one is empty or the query fails with any status.
    template <class U>
    InterfacePtr<U> TryAs() const noexcept {
        InterfacePtr<U> result;
        if (m_ptr != nullptr) (void)QueryInto(result);
        return result;
    }

    /// Whether both hold the same pointer (both empty included).
    friend bool operator==(const InterfacePtr& a, const InterfacePtr& b) noexcept {
        return a.m_ptr == b.m_ptr;
    }
    /// Whether the held pointers differ.
    friend bool operator!=(const InterfacePtr& a, const InterfacePtr& b) noexcept {
        return a.m_ptr != b.m_ptr;
    }

private:
    /// Queries the held object for U into result. A failed query leaves result
    /// empty whatever came back, and so does a success that hands back null,
    /// reported as STATUS_NO_INTERFACE.
    template <class U>
    Status QueryInto(InterfacePtr<U>& result) const noexcept {
        void* raw = nullptr;
        Status status = m_ptr->QueryInterface(&U::IID, &raw);
        result.Attach(static_cast<U*>(raw));
        if (status == STATUS_OK && !result) status = STATUS_NO_INTERFACE;
        if (status != STATUS_OK) result.Reset();
        return status;
    }

    T* m_ptr = nullptr;
};

}  // namespace zu::common
