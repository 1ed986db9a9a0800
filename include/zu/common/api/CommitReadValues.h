#pragma once

/// \file
/// Reading a document sets the current values of an object's parameters and
/// leaves their committed values and modified flags alone, so a plain Commit
/// afterwards commits nothing. CommitReadValues commits what was read, in one
/// call.

#include <cstdint>

#include "zu/common/api/IParameter.h"
#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IParameterExt.h"
#include "zu/common/api/IValueSource.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/VariantValues.h"

namespace zu::common {

namespace detail {

/// The parameter's IParameterExt, with a reference of its own.
inline Status ExtensionOf(abi::IParameter* parameter,
                          InterfacePtr<abi::IParameterExt>& extension) noexcept {
    void* raw = nullptr;
    const Status status = parameter->QueryInterface(&abi::IParameterExt::IID, &raw);
    extension.Attach(static_cast<abi::IParameterExt*>(raw));
    return status == STATUS_OK && !extension ? STATUS_ERROR : status;
}

/// Calls visit(parameter, extension) for each parameter of collection in
/// index order, with the parameter's IParameterExt; the first status other
/// than STATUS_OK, of the collection or of visit, stops the walk.
template <class Visit>
Status ForEachParameter(abi::IParameterCollection* collection, Visit&& visit) noexcept {
    std::uint64_t count = 0;
    if (const Status status = collection->GetParameterCount(&count); status != STATUS_OK)
        return status;
    for (std::uint64_t i = 0; i < count; ++i) {
        abi::IParameter* parameter = nullptr;
        if (const Status status = collection->GetParameter(i, &parameter); status != STATUS_OK)
            return status;
        InterfacePtr<abi::IParameterExt> extension;
        if (const Status status = ExtensionOf(parameter, extension); status != STATUS_OK)
            return status;
        if (const Status status = visit(parameter, extension.Get()); status != STATUS_OK)
            return status;
    }
    return STATUS_OK;
}

/// Marks every parameter of collection, and of the value sources their
/// current values hold (depth levels at most), modified.
inline Status MarkModifiedDeep(abi::IParameterCollection* collection, int depth) noexcept {
    if (depth <= 0) return STATUS_ERROR;
    return ForEachParameter(
        collection, [depth](abi::IParameter* parameter, abi::IParameterExt* extension) noexcept {
            const InterfacePtr<abi::IVariant> value = CreateCommonObject<abi::IVariant>();
            if (!value) return STATUS_ERROR;
            if (const Status status = parameter->GetValue(value.Get()); status != STATUS_OK)
                return status;
            if (const auto held = VariantValue<InterfacePtr<abi::IInterface>>(value.Get());
                held && *held) {
                if (const auto source = held->TryAs<abi::IValueSource>())
                    if (const Status status = MarkModifiedDeep(source.Get(), depth - 1);
                        status != STATUS_OK)
                        return status;
            }
            return extension->SetModified(true);
        });
}

}  // namespace detail

/// Commits the current value of every parameter of collection, and of the
/// value sources those values hold, as a host does after reading collection
/// from a document: the committed values then equal what was read and no
/// parameter is left modified. Change handlers are not asked (a commit never
/// asks them). Null collection: STATUS_INVALID_ARGUMENT; value sources
/// nested deeper than 64 levels (a cycle): STATUS_ERROR, nothing committed.
/// The first failing call's status otherwise. Never raises.
inline Status CommitReadValues(abi::IParameterCollection* collection) noexcept {
    if (collection == nullptr) return STATUS_INVALID_ARGUMENT;
    if (const Status status = detail::MarkModifiedDeep(collection, 64); status != STATUS_OK)
        return status;
    // Commits the value sources' parameters first, then the parameter.
    return detail::ForEachParameter(collection,
                                    [](abi::IParameter*, abi::IParameterExt* extension) noexcept {
                                        return extension->Commit();
                                    });
}

}  // namespace zu::common
