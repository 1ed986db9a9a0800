#pragma once

/// \file
/// CreateCommonObject<T>(): a new object of the library's creation function, held as
/// the interface T asks for.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/EntryPoints.h"
#include "zu/common/api/IInterface.h"

namespace zu::common {

/// A new object of the library's creation function, held as T with the one
/// reference it was born with; an empty holder when no class answers for T's
/// id, the object cannot be made, or it does not answer for T. Never raises.
template <class T>
InterfacePtr<T> CreateCommonObject() noexcept {
    InterfacePtr<abi::IInterface> object;
    object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&T::IID));
    return object.template TryAs<T>();
}

}  // namespace zu::common
