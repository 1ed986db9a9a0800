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

// A class whose constructor always refuses, with kTestRefusedMessage.
class ITestRefused : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6c10, 0xa5, 0x1c, 0xc904,
                                             0x2e8d3f61, abi::IInterface> {
protected:
    ~ITestRefused() = default;
};

// A class that cannot be written to or read from documents.
class ITestPlain : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6f43, 0xa5, 0x1c, 0xc904,
                                           0x2e8d3f61, abi::IInterface> {
protected:
    ~ITestPlain() = default;
};

// A plain parameter collection (no value source) with an INT32 parameter
// "Count" and a transient BOOL parameter "Busy".
class ITestSettings : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6d21, 0xa5, 0x1c, 0xc904,
                                              0x2e8d3f61, abi::IParameterCollection> {
protected:
    ~ITestSettings() = default;
};

// A value source of version 2 whose parameters declare what hosts show:
// "Width" (INT32, 1 to 100 px in steps of 1, read from "Size" in version 1
// documents), "Mode" (STRING, "fast" or "fine", added in version 2) and
// "Level" (FLOAT, or an image buffer as a value source).
class ITestGauge : public DeclareInterface<0x1f2005b3, 0x7e4f, 0x6e32, 0xa5, 0x1c, 0xc904,
                                           0x2e8d3f61, abi::IValueSource> {
protected:
    ~ITestGauge() = default;
};

constexpr std::string_view kTestGaugeClassName = "zu::common::test::Gauge";
constexpr std::string_view kTestSettingsClassName = "zu::common::test::Settings";
constexpr std::string_view kTestProbeClassName = "zu::common::test::Probe";
constexpr std::string_view kTestRefusedClassName = "zu::common::test::Refused";
constexpr std::string_view kTestRefusedMessage = "no device to measure with";
constexpr std::string_view kTestPlainClassName = "zu::common::test::Plain";

}  // namespace zu::common::test
