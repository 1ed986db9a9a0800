#pragma once

/// \file
/// A host's side of the component convention: loads a component's shared
/// library at run time and obtains its object factory through the entry point
/// ZU_COMPONENT_FACTORY_ENTRY. Header only: it uses the platform's loader
/// (LoadLibraryW on Windows, dlopen elsewhere) and nothing else of the host's.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#if defined(_WIN32)
// The loader's own headers rather than <windows.h>, whose GetClassName macro
// would rename IInterface::GetClassName in every file that includes this one.
#include <errhandlingapi.h>
#include <libloaderapi.h>
#include <windef.h>
#else
#include <dlfcn.h>
#endif

#include "zu/common/api/Component.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/TextConversion.h"

namespace zu::common {

/// One loaded component library; moving it moves the library. The library is
/// unloaded only while none of the component's objects lives (its factories
/// included), as the component's count of live objects tells: Unload()
/// refuses with a status while one does, and destroying the holder then
/// leaves the library loaded for the rest of the process, so that objects
/// that outlive their holder keep their code.
/// Threads: one holder is used by one thread at a time; the component's objects follow their own
/// interfaces' rules.
class ComponentLibrary {
public:
    /// An unloaded holder.
    ComponentLibrary() noexcept = default;

    /// Loads the library at path (UTF-8). When it cannot be loaded the holder
    /// stays unloaded and Error() says why; an empty path is refused (the
    /// loader would hand out the program itself). Raises only std::bad_alloc.
    explicit ComponentLibrary(std::string_view path) : m_path(path) {
        if (path.empty()) {
            m_error = "an empty path names no component library";
            return;
        }
#if defined(_WIN32)
        const WideString widePath = Utf8ToUtf16(path);
        if (widePath.empty()) {
            m_error = "the path is not UTF-8: " + m_path;
            return;
        }
        m_handle = ::LoadLibraryW(widePath.c_str());
        if (m_handle == nullptr)
            m_error = "cannot load " + m_path + ": error " + std::to_string(::GetLastError());
#else
        m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            const char* reason = ::dlerror();
            m_error = reason != nullptr ? reason : "cannot load " + m_path;
        }
#endif
    }

    /// Takes over other's library; other is left unloaded.
    ComponentLibrary(ComponentLibrary&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr)),
          m_path(std::move(other.m_path)),
          m_error(std::move(other.m_error)) {}
    /// Unloads this holder's library and takes over other's.
    ComponentLibrary& operator=(ComponentLibrary&& other) noexcept {
        if (this != &other) {
            LetGo();
            m_handle = std::exchange(other.m_handle, nullptr);
            m_path = std::move(other.m_path);
            m_error = std::move(other.m_error);
        }
        return *this;
    }
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;
    ~ComponentLibrary() { LetGo(); }

    /// Whether the library is loaded.
    bool IsLoaded() const noexcept { return m_handle != nullptr; }
    /// The path as given.
    const std::string& Path() const noexcept { return m_path; }
    /// Why loading or the last CreateFactory failed; empty while nothing did.
    const std::string& Error() const noexcept { return m_error; }

    /// How many of the component's objects live, its factories included; 0
    /// when the library is not loaded or keeps no count (a component built
    /// before components counted their objects).
    std::uint64_t LiveObjectCount() const noexcept {
        const auto count = reinterpret_cast<ComponentObjectCountFunction>(
            m_handle != nullptr ? FindSymbol(ZU_COMPONENT_OBJECT_COUNT_ENTRY) : nullptr);
        return count != nullptr ? count() : 0;
    }

    /// Unloads the library: STATUS_OK, also when none was loaded;
    /// STATUS_INVALID_OPERATION while objects of the component live, the
    /// library left loaded.
    Status Unload() noexcept {
        if (m_handle == nullptr) return STATUS_OK;
        if (LiveObjectCount() != 0) return STATUS_INVALID_OPERATION;
        Close(std::exchange(m_handle, nullptr));
        return STATUS_OK;
    }

    /// A new object factory from the component's entry point, with a
    /// reference of its own; an empty holder when the library is not loaded,
    /// lacks the entry point, or the entry point hands out nothing (Error()
    /// then says which). Raises only std::bad_alloc.
    InterfacePtr<abi::IObjectFactory> CreateFactory() {
        InterfacePtr<abi::IObjectFactory> factory;
        if (m_handle == nullptr) return factory;
        const auto entry = reinterpret_cast<ComponentFactoryFunction>(FindEntry());
        if (entry == nullptr) {
            m_error = m_path + " has no entry point " ZU_COMPONENT_FACTORY_ENTRY;
            return factory;
        }
        factory.Attach(entry());
        if (!factory) m_error = m_path + ": " ZU_COMPONENT_FACTORY_ENTRY " made no factory";
        return factory;
    }

private:
#if defined(_WIN32)
    using Handle = HMODULE;
    void* FindSymbol(const char* name) const noexcept {
        return reinterpret_cast<void*>(::GetProcAddress(m_handle, name));
    }
    static void Close(Handle handle) noexcept { ::FreeLibrary(handle); }
#else
    using Handle = void*;
    void* FindSymbol(const char* name) const noexcept { return ::dlsym(m_handle, name); }
    static void Close(Handle handle) noexcept { ::dlclose(handle); }
#endif
    void* FindEntry() const noexcept { return FindSymbol(ZU_COMPONENT_FACTORY_ENTRY); }

    /// Unloads the library when no object of it lives; otherwise forgets it,
    /// loaded for good.
    void LetGo() noexcept {
        if (Unload() != STATUS_OK) m_handle = nullptr;
    }

    Handle m_handle = nullptr;
    std::string m_path;
    std::string m_error;
};

}  // namespace zu::common
