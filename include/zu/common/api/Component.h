#pragma once

// What makes a shared library a component: the exported C entry point
// ZuCreateComponentFactory1_5d, that hands out the component's object
// factory, and ZuComponentObjectCount1_5d, that tells how many of its objects
// live (so that a host unloads it only when none does). A host (or an input
// archive, once the factory is registered with AddObjectFactory) creates the
// component's classes by class id and class name. A component defines both
// entry points with ZU_DEFINE_COMPONENT_FACTORY over its classes.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/ObjectFactoryImpl.h"

/// \def ZU_COMPONENT_EXPORT
/// Marks a symbol that leaves the component's library: exported from a DLL on
/// Windows, of default visibility elsewhere (components are best built with
/// hidden visibility, so that nothing else leaves them).
#if defined(_WIN32)
#define ZU_COMPONENT_EXPORT __declspec(dllexport)
#else
#define ZU_COMPONENT_EXPORT __attribute__((visibility("default")))
#endif

/// The entry point's name, as dlsym and GetProcAddress take it.
#define ZU_COMPONENT_FACTORY_ENTRY ZU_ABI_STRING(ZU_VERSIONED(ZuCreateComponentFactory))

/// The name of the entry point that tells how many of the component's objects
/// are alive (its factories included), as dlsym and GetProcAddress take it.
/// ComponentLibrary unloads a component only when it answers 0.
#define ZU_COMPONENT_OBJECT_COUNT_ENTRY ZU_ABI_STRING(ZU_VERSIONED(ZuComponentObjectCount))

/// Defines the component's entry points over its implementation classes: the
/// factory entry, each call of which returns a new factory for them with one
/// reference for the caller (or null when it cannot be made), and the count
/// of the component's live objects. Used once per component, at namespace
/// scope.
#define ZU_DEFINE_COMPONENT_FACTORY(...)                                                           \
    extern "C" ZU_COMPONENT_EXPORT ::zu::common::abi::IObjectFactory* ZU_VERSIONED(                \
        ZuCreateComponentFactory)() noexcept {                                                     \
        return ::zu::common::abi::ZU_IMPL_NAMESPACE::NewObjectFactory<__VA_ARGS__>();              \
    }                                                                                              \
    extern "C" ZU_COMPONENT_EXPORT std::uint64_t ZU_VERSIONED(ZuComponentObjectCount)() noexcept { \
        return ::zu::common::detail::g_moduleObjectCount.load(std::memory_order_acquire);          \
    }

namespace zu::common {

/// The type of a component's entry point, for the address that dlsym or
/// GetProcAddress gives for ZU_COMPONENT_FACTORY_ENTRY.
using ComponentFactoryFunction = abi::IObjectFactory* (*)() noexcept;

/// The type of the entry point ZU_COMPONENT_OBJECT_COUNT_ENTRY.
using ComponentObjectCountFunction = std::uint64_t (*)() noexcept;

}  // namespace zu::common
