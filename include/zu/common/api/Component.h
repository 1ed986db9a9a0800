#pragma once

/// \file
/// What makes a shared library a component: the exported C entry point
/// ZuCreateComponentFactory1_5d, that hands out the component's object
/// factory, and ZuComponentObjectCount1_5d, that tells how many of its objects
/// live (so that a host unloads it only when none does). A host (or an input
/// archive, once the factory is registered with AddObjectFactory) creates the
/// component's classes by class id and class name. A component defines both
/// entry points with ZU_DEFINE_COMPONENT_FACTORY over its classes.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/ICloneable.h"
#include "zu/common/api/IImage.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IInputArchiveDiagnostics.h"
#include "zu/common/api/IInputArchiveFactory.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/IObjectFactoryClasses.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/IOutputArchiveFactory.h"
#include "zu/common/api/IParameter.h"
#include "zu/common/api/IParameterChangeHandler.h"
#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IParameterDeclaration.h"
#include "zu/common/api/IParameterDescription.h"
#include "zu/common/api/IParameterExt.h"
#include "zu/common/api/IParameterValueCheck.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IValueSource.h"
#include "zu/common/api/IValueSourceConnection.h"
#include "zu/common/api/IVariant.h"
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

namespace zu::common::detail {

/// Whether id is the id of one of the library's interfaces, which no class
/// of a component may take as its class id.
constexpr bool IsLibraryInterfaceId(const UUID& id) noexcept {
    using namespace abi;
    constexpr UUID ids[] = {
        IInterface::IID,
        IVariant::IID,
        ICloneable::IID,
        IParameter::IID,
        IParameterExt::IID,
        IParameterCollection::IID,
        IValueSource::IID,
        IValueSourceConnection::IID,
        IParameterChangeHandler::IID,
        IParameterDeclaration::IID,
        IParameterDescription::IID,
        IParameterValueCheck::IID,
        IImage::IID,
        IImageBuffer::IID,
        ISerializable::IID,
        IObjectFactory::IID,
        IInputArchive::IID,
        IOutputArchive::IID,
        IInputArchiveFactory::IID,
        IOutputArchiveFactory::IID,
        IInputArchiveDiagnostics::IID,
        IInputArchiveNotes::IID,
    };
    for (const UUID& known : ids)
        if (known == id) return true;
    return false;
}

/// Whether every one of Classes starts its interface list with an interface
/// of its own.
template <class... Classes>
constexpr bool HaveOwnClassIds() noexcept {
    return (!IsLibraryInterfaceId(Classes::ClassId) && ...);
}

}  // namespace zu::common::detail

/// Defines the component's entry points over its implementation classes: the
/// factory entry, each call of which returns a new factory for them with one
/// reference for the caller (or null when it cannot be made), and the count
/// of the component's live objects. Used once per component, at namespace
/// scope.
#define ZU_DEFINE_COMPONENT_FACTORY(...)                                                           \
    static_assert(::zu::common::detail::HaveOwnClassIds<__VA_ARGS__>(),                            \
                  "each class of a component lists an interface of its own first: its "            \
                  "id is the class id, and a library interface's id names the library's class");   \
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
