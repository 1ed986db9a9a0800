#pragma once

// What a host knows of the exposure filter component: its interface, with
// the interface id that is also the class id, and its class name. The
// component's library is loaded at run time; hosts include only this header
// and the library's public headers.

#include <cstdint>
#include <string_view>

#include "zu/common/api/IValueSource.h"

namespace example {

// An exposure filter: a value source whose parameters are "Gain" (FLOAT),
// "Passes" (INT32), "Label" (STRING) and "Opacity" (FLOAT, or an image
// buffer as a value source). A change of a parameter waits for its commit.
class IExposureFilter
    : public zu::common::DeclareInterface<0x1f2005ac, 0xc2af, 0x66fd, 0x95, 0x42, 0xc903,
                                          0xd397470b, zu::common::abi::IValueSource> {
public:
    // The gain in effect: the committed value of "Gain". Null out:
    // STATUS_INVALID_ARGUMENT.
    virtual zu::common::Status GetEffectiveGain(float* out) noexcept = 0;
    // How many parameters hold a change that waits for its commit. Null out:
    // STATUS_INVALID_ARGUMENT.
    virtual zu::common::Status GetPendingChangeCount(std::uint64_t* out) noexcept = 0;

protected:
    ~IExposureFilter() = default;
};

// The class name under which documents name the filter.
constexpr std::string_view kExposureFilterClassName = "example::ExposureFilter";

}  // namespace example
