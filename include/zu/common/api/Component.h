#pragma once

// What makes a shared library a component: one exported C entry point,
// ZuCreateComponentFactory1_5d, that hands out the component's object
// factory. A host (or an input archive, once the factory is registered with
// AddObjectFactory) then creates the component's classes by class id and
// class name. A component defines the entry point with
// ZU_DEFINE_COMPONENT_FACTORY over its classes.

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

/// Defines the component's entry point over its implementation classes: each
/// call returns a new factory for them with one reference for the caller, or
/// null when it cannot be made. Used once per component, at namespace scope.
#define ZU_DEFINE_COMPONENT_FACTORY(...)                                              \
    extern "C" ZU_COMPONENT_EXPORT ::zu::common::abi::IObjectFactory* ZU_VERSIONED(   \
        ZuCreateComponentFactory)() noexcept {                                        \
        return ::zu::common::abi::ZU_IMPL_NAMESPACE::NewObjectFactory<__VA_ARGS__>(); \
    }

namespace zu::common {

/// The type of a component's entry point, for the address that dlsym or
/// GetProcAddress gives for ZU_COMPONENT_FACTORY_ENTRY.
using ComponentFactoryFunction = abi::IObjectFactory* (*)() noexcept;

}  // namespace zu::common
