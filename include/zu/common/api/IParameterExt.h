#pragma once

/// \file
/// IParameterExt: the parameter operations added after IParameter (owner,
/// change handler, value sources).

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;
class IParameterCollection;

inline namespace ZU_INLINE_NAMESPACE {

/// The operations that value sources and collections use on a parameter.
/// Threads: as IParameter, one thread at a time.
class IParameterExt : public DeclareInterface<0x05837756, 0x2ccb, 0x5e6f, 0xa0, 0xd9, 0x0ce1,
                                              0xcbc32ff8, IInterface> {
public:
    /// Commits the parameters inside the current value's value source, then
    /// the parameter itself when it is modified (the committed value follows
    /// the current one); no handler is called. A parameter that is not
    /// modified is left as it is, so after reading from a document call
    /// SetModified(true) first. A failing copy gives its status.
    virtual Status Commit() noexcept = 0;
    /// Sets or clears the modified flag, nothing else; always STATUS_OK.
    virtual Status SetModified(bool modified) noexcept = 0;
    /// Asks the parameter's change handler about a change of a parameter
    /// inside its value source and returns its status; without a handler
    /// commit is left untouched and the result is STATUS_OK.
    virtual Status ForwardChange(IParameterCollection* owner, IParameter* parameter,
                                 bool* commit) noexcept = 0;

protected:
    ~IParameterExt() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
