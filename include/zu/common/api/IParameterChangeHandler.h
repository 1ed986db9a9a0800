#pragma once

/// \file
/// IParameterChangeHandler: is asked whether a parameter's change may be
/// committed.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;
class IParameterCollection;

inline namespace ZU_INLINE_NAMESPACE {

/// Told by parameters about their changes.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IParameterChangeHandler : public DeclareInterface<0x011c84c5, 0xdcef, 0x5339, 0x9e, 0x53,
                                                        0xeaad, 0x8cb50f84, IInterface> {
public:
    /// After the current value changed; commit arrives true, and the handler
    /// sets it to false to keep the change pending. A failing status does not
    /// stop the commit.
    virtual Status OnValueChanged(IParameterCollection* owner, IParameter* parameter,
                                  bool* commit) noexcept = 0;
    /// After the committed value followed the current value; its status is
    /// what the parameter's SetValue returns.
    virtual Status OnValueCommitted(IParameterCollection* owner,
                                    IParameter* parameter) noexcept = 0;

protected:
    ~IParameterChangeHandler() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
