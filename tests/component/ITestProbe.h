#pragma once

// The test component's classes as its users see them: the interfaces, whose
// ids are also the class ids, and the class names.

#include <string_view>

#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IValueSource.h"

namespace zu::common::test {

// A value source with a FLOAT parameter "Level" and a STRING parameter
// "Name", both committed at once.
class ITestProbe : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6a54, 0xa5, 0x1c, 0xc904,
                                           0x2e8d3f61, abi::IValueSource> {
protected:
    ~ITestProbe() = default;
};

// A class whose constructor always refuses.
class ITestRefused : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6c10, 0xa5, 0x1c, 0xc904,
                                             0x2e8d3f61, abi::IInterface> {
protected:
    ~ITestRefused() = default;
};

// A plain parameter collection (no value source) with an INT32 parameter
// "Count" and a transient BOOL parameter "Busy".
class ITestSettings : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6d21, 0xa5, 0x1c, 0xc904,
                                              0x2e8d3f61, abi::IParameterCollection> {
protected:
    ~ITestSettings() = default;
};

constexpr std::string_view kTestSettingsClassName = "zu::common::test::Settings";
constexpr std::string_view kTestProbeClassName = "zu::common::test::Probe";
constexpr std::string_view kTestRefusedClassName = "zu::common::test::Refused";

}  // namespace zu::common::test
