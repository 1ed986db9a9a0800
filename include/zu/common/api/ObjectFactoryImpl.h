#pragma once

/// \file
/// NewObject(), NewImplementation() and NewObjectFactory(): making objects of
/// implementation classes, and an object factory over a list of classes.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/IObjectFactoryClasses.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

/// A new object of Impl, built from args, held as itself with the one
/// reference it was born with; an empty holder when its memory cannot be had
/// or its constructor raises. A constructor that raises is how a class refuses
/// to be built: the parts already built are destroyed with the memory, and
/// nothing is handed out. For the code that makes an object and fills it
/// before handing it out:
///
///     InterfacePtr<Variant> copy = NewImplementation<Variant>();
///     if (!copy) return STATUS_ERROR;
///     copy->Fill(...);
///     *out = copy.Detach();
template <class Impl, class... Args>
InterfacePtr<Impl> NewImplementation(Args&&... args) noexcept {
    static_assert(UsesReferenceCounting<Impl>::value,
                  "objects handed out by a factory are owned through their references");
    InterfacePtr<Impl> object;
    try {
        object.Attach(new (std::nothrow) Impl(static_cast<Args&&>(args)...));
    } catch (...) {
    }
    return object;
}

/// A new object of Impl, built from args, held as its primary interface with
/// the one reference it was born with; an empty holder when its memory cannot
/// be had or its constructor raises (see NewImplementation).
///
///     InterfacePtr<IVariant> value = NewObject<Variant>();
template <class Impl, class... Args>
InterfacePtr<typename Impl::PrimaryInterface> NewObject(Args&&... args) noexcept {
    InterfacePtr<typename Impl::PrimaryInterface> object;
    object.Attach(NewImplementation<Impl>(static_cast<Args&&>(args)...).Detach());
    return object;
}

/// Whether no two of Classes share a class id.
template <class... Classes>
constexpr bool HaveDistinctIds() noexcept {
    constexpr UUID ids[] = {Classes::ClassId...};
    for (std::size_t i = 0; i < sizeof...(Classes); ++i)
        for (std::size_t j = i + 1; j < sizeof...(Classes); ++j)
            if (ids[i] == ids[j]) return false;
    return true;
}

/// Whether no two of Classes share a class name.
template <class... Classes>
constexpr bool HaveDistinctNames() noexcept {
    constexpr std::string_view names[] = {Classes::ClassName...};
    for (std::size_t i = 0; i < sizeof...(Classes); ++i)
        for (std::size_t j = i + 1; j < sizeof...(Classes); ++j)
            if (names[i] == names[j]) return false;
    return true;
}

/// An object factory over a fixed list of implementation classes, each with
/// its own ClassName and its own class id (the id of its first interface).
/// CreateObject chooses the class whose id is the one asked for and, when no
/// class has that id, the class whose name is the one asked for. When the
/// chosen class's constructor raises, IObjectFactoryDiagnostics gives the
/// exception's message. IObjectFactoryClasses lists the classes in the order
/// given.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
template <class... Classes>
class ObjectFactoryImpl final
    : public ImplementInterface<ObjectFactoryImpl<Classes...>, IObjectFactory,
                                IObjectFactoryDiagnostics, IObjectFactoryClasses> {
public:
    /// The factory's own class name; its class id is that of IObjectFactory.
    static constexpr std::string_view ClassName = "zu::common::ObjectFactory";

    static_assert(sizeof...(Classes) > 0, "a factory creates at least one class");
    static_assert(HaveDistinctIds<Classes...>(), "two classes of one factory share a class id");
    static_assert(HaveDistinctNames<Classes...>(),
                  "two classes of one factory share a class name: creation by name would "
                  "always choose the first");

    /// The result receives the new object's primary pointer with one
    /// reference, and STATUS_OK. A class this factory does not know gives
    /// STATUS_NO_INTERFACE with the result null, so an archive asks its next
    /// factory; a known class whose construction fails gives STATUS_ERROR with
    /// the result null, and GetLastFailure says why. A null result gives STATUS_INVALID_ARGUMENT; a
    /// null id or a missing name (null or empty) only skips that part of the choice.
    Status CreateObject(const char* className, std::uint64_t classNameLength, const UUID* classId,
                        IInterface** result) noexcept override {
        if (result == nullptr) return STATUS_INVALID_ARGUMENT;
        *result = nullptr;
        m_lastFailure.clear();
        Maker make = nullptr;
        if (classId != nullptr) make = ById(*classId);
        if (make == nullptr && className != nullptr && classNameLength != 0)
            make = ByName(std::string_view(className, classNameLength));
        if (make == nullptr) return STATUS_NO_INTERFACE;
        *result = make(m_lastFailure);
        return *result != nullptr ? STATUS_OK : STATUS_ERROR;
    }

    /// The message of the exception that the last CreateObject's constructor
    /// raised, "out of memory", or empty.
    Status GetLastFailure(const char** text, std::uint64_t* length) noexcept override {
        if (text == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
        *text = m_lastFailure.data();
        *length = m_lastFailure.size();
        return STATUS_OK;
    }

    /// The classes, in the order of the list.
    Status GetClassCount(std::uint64_t* count) noexcept override {
        if (count == nullptr) return STATUS_INVALID_ARGUMENT;
        *count = sizeof...(Classes);
        return STATUS_OK;
    }
    /// The name and id of the class at index in the list.
    Status GetClass(std::uint64_t index, const char** name, std::uint64_t* length,
                    UUID* id) noexcept override {
        if (name == nullptr || length == nullptr || id == nullptr) return STATUS_INVALID_ARGUMENT;
        static constexpr std::string_view kNames[] = {Classes::ClassName...};
        static constexpr UUID kIds[] = {Classes::ClassId...};
        if (index >= sizeof...(Classes)) return STATUS_NOT_FOUND;
        *name = kNames[index].data();
        *length = kNames[index].size();
        *id = kIds[index];
        return STATUS_OK;
    }

    /// Whether CreateObject would choose a class for this id.
    static constexpr bool Knows(const UUID& classId) noexcept {
        return ((Classes::ClassId == classId) || ...);
    }
    /// Whether CreateObject would choose a class for this name.
    static constexpr bool Knows(std::string_view className) noexcept {
        return ((Classes::ClassName == className) || ...);
    }

private:
    using Maker = IInterface* (*)(std::string& failure) noexcept;

    /// A new object of Impl as its primary pointer, or null with why in
    /// failure: what its constructor raised, or that memory ran out.
    template <class Impl>
    static IInterface* Make(std::string& failure) noexcept {
        static_assert(UsesReferenceCounting<Impl>::value,
                      "objects handed out by a factory are owned through their references");
        try {
            typename Impl::PrimaryInterface* object = new (std::nothrow) Impl();
            if (object == nullptr) Remember(failure, "out of memory");
            return object;
        } catch (const std::exception& error) {
            Remember(failure, error.what());
        } catch (...) {
            Remember(failure, "the constructor raised something that is not a std::exception");
        }
        return nullptr;
    }

    /// Keeps text, on one line, as the failure; nothing when that cannot be
    /// had.
    static void Remember(std::string& failure, const char* text) noexcept {
        try {
            failure = text != nullptr ? text : "";
            for (char& c : failure)
                if (c == '\n' || c == '\r') c = ' ';
        } catch (...) {
            failure.clear();
        }
    }

    static Maker ById(const UUID& classId) noexcept {
        Maker make = nullptr;
        (void)((Classes::ClassId == classId ? (make = &Make<Classes>, true) : false) || ...);
        return make;
    }

    static Maker ByName(std::string_view className) noexcept {
        Maker make = nullptr;
        (void)((Classes::ClassName == className ? (make = &Make<Classes>, true) : false) || ...);
        return make;
    }

    std::string m_lastFailure;
};

/// A new factory over Classes with one reference for the caller, or null when
/// it cannot be made: what a component's entry point hands out.
template <class... Classes>
IObjectFactory* NewObjectFactory() noexcept {
    return NewObject<ObjectFactoryImpl<Classes...>>().Detach();
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
