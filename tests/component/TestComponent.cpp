// A component built as a shared library of its own, from the installed
// public headers alone, as a component author builds one.
#include <optional>

#include "ITestProbe.h"
#include "zu/common/api/Component.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/ParameterCollectionImpl.h"
#include "zu/common/api/ParameterDeclarer.h"
#include "zu/common/api/ValueSourceImpl.h"
#include "zu/common/api/VariantValues.h"

namespace zu::common::test {
namespace {

using namespace abi;
using namespace abi::ZU_IMPL_NAMESPACE;

// Neither parameter may be missing when a Probe is read from a document: one holding "Level" but
// no "Name" is refused.
class Probe final : public ValueSourceBase<Probe, ITestProbe> {
public:
    static constexpr std::string_view ClassName = kTestProbeClassName;
    static constexpr std::string_view SourceName = "Probe";

    Probe() {
        // Gauge's "Level" passes an interface id where this passes nullopt; without one the
        // parameter names no kind of value source it accepts.
        CHECK_STATUS(AddParameter("Level", TYPE_FLOAT, std::nullopt, 0, MakeVariant(0.5f).Get()));
        CHECK_STATUS(
            AddParameter("Name", TYPE_STRING, std::nullopt, 0, MakeVariant("probe").Get()));
    }
};

class Gauge final : public ValueSourceBase<Gauge, ITestGauge> {
public:
    static constexpr std::string_view ClassName = kTestGaugeClassName;
    static constexpr std::string_view SourceName = "Gauge";
    // A document marked "$Version": 3 is refused as too new, while one without "$Version" is read
    // as version 1.
    static constexpr std::uint32_t Version = 2;

    Gauge() {
        // Each AddParameter call overwrites this pointer, so a parameter's declarations must be
        // made before the next one is added.
        IParameter* parameter = nullptr;
        CHECK_STATUS(AddParameter("Width", TYPE_INT32, std::nullopt, 0, MakeVariant(10).Get(),
                                  NOT_TRANSIENT, &parameter));
        // The default 10 lies inside the range. A document's 500 is refused, and a version 1
        // "Size" of 4 becomes a Width of 4.
        CHECK_STATUS(ParameterDeclarer(parameter)
                         .Description("Width of the gauge")
                         .Unit("px")
                         .Range(1, 100)
                         .Step(1)
                         .FormerName("Size")
                         .GetStatus());
        CHECK_STATUS(AddParameter("Mode", TYPE_STRING, std::nullopt, 0, MakeVariant("fast").Get(),
                                  NOT_TRANSIENT, &parameter));
        // AddedInVersion lets a version 1 document leave "Mode" out: the parameter then keeps
        // "fast" and the read still succeeds.
        CHECK_STATUS(ParameterDeclarer(parameter)
                         .Description("How the gauge measures")
                         .AllowedValues({"fast", "fine"})
                         .AddedInVersion(2)
                         .GetStatus());
        // With this id the parameter takes an image buffer in place of a number, but refuses a
        // Probe, which lacks that interface.
        CHECK_STATUS(AddParameter("Level", TYPE_FLOAT, IImageBuffer::IID, 0,
                                  MakeVariant(0.0f).Get(), NOT_TRANSIENT, &parameter));
        CHECK_STATUS(
            ParameterDeclarer(parameter).Description("A level, or an image of levels").GetStatus());
    }
};

class Settings final : public ParameterCollectionBase<Settings, ITestSettings> {
public:
    static constexpr std::string_view ClassName = kTestSettingsClassName;

    Settings() {
        CHECK_STATUS(AdoptParameter(MakeParameter("Count", TYPE_INT32, std::nullopt, this, 0,
                                                  MakeVariant(1).Get(), nullptr)));
        // TRANSIENT keeps "Busy" out of written documents, and reading does not miss it. "Count"
        // has no such mark, so a document without it fails.
        CHECK_STATUS(AdoptParameter(MakeParameter("Busy", TYPE_BOOL, std::nullopt, this, 0,
                                                  MakeVariant(false).Get(), nullptr, TRANSIENT)));
    }
};

class Refused final : public ImplementInterface<Refused, ITestRefused> {
public:
    static constexpr std::string_view ClassName = kTestRefusedClassName;

    Refused() {
        // The view covers a whole string literal, so data() is null-terminated. A view of part of
        // a string would not do here.
        ThrowException(STATUS_INVALID_OPERATION, kTestRefusedMessage.data(), __FILE__, __LINE__);
    }
};

class Plain final : public ImplementInterface<Plain, ITestPlain> {
public:
    static constexpr std::string_view ClassName = kTestPlainClassName;
};

}  // namespace
}  // namespace zu::common::test

// The macro stands outside the namespaces, hence the full names. Inspect lists the classes in this
// order, and a test compares that list exactly, so reordering them breaks it.
ZU_DEFINE_COMPONENT_FACTORY(zu::common::test::Probe, zu::common::test::Settings,
                            zu::common::test::Refused, zu::common::test::Gauge,
                            zu::common::test::Plain)
