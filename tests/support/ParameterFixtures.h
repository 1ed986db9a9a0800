#pragma once

// Values, change handlers and a value source with parameters of its own, for
// tests of parameters and of the collection and value-source mixins.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/LibraryObjects.h"
#include "zu/common/api/ImplementWithMixins.h"
#include "zu/common/api/ValueSourceImpl.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {

// --- Values -----------------------------------------------------------------

InterfacePtr<abi::IVariant> VoidValue();
InterfacePtr<abi::IVariant> Int32Value(std::int32_t value);
InterfacePtr<abi::IVariant> FloatValue(float value);
InterfacePtr<abi::IVariant> DoubleValue(double value);
InterfacePtr<abi::IVariant> StringValue(std::string_view value);
InterfacePtr<abi::IVariant> InterfaceValue(abi::IInterface* object);

// The code a container holds, -1 when it cannot tell.
std::int64_t TypeOf(abi::IVariant* value);
// The held value, or nullopt when the container holds another code.
std::optional<std::int32_t> Int32Of(abi::IVariant* value);
std::optional<float> FloatOf(abi::IVariant* value);
// The held object (a new reference), null for a null object or another code.
InterfacePtr<abi::IInterface> ObjectOf(abi::IVariant* value);

// One value of a parameter, copied out.
InterfacePtr<abi::IVariant> ValueOf(abi::IParameter* parameter, abi::IParameter::ValueKind kind);
bool IsModified(abi::IParameter* parameter);
bool IsModifiedDeep(abi::IParameter* parameter);

// A parameter owned by the test, destroyed with DeleteParameter.
class OwnedParameter {
public:
    explicit OwnedParameter(abi::IParameter* parameter) noexcept : m_parameter(parameter) {}
    ~OwnedParameter() { DeleteParameter(m_parameter); }
    OwnedParameter(const OwnedParameter&) = delete;
    OwnedParameter& operator=(const OwnedParameter&) = delete;

    abi::IParameter* operator->() const noexcept { return m_parameter; }
    abi::IParameter* Get() const noexcept { return m_parameter; }
    explicit operator bool() const noexcept { return m_parameter != nullptr; }
    // Its other interfaces, which hold no reference.
    abi::IParameterExt* Ext() const;
    abi::ISerializable* Serializable() const;

private:
    abi::IParameter* m_parameter;
};

// --- Change handler ---------------------------------------------------------

// Records what parameters tell it and answers with the configured decision.
class RecordingHandler final
    : public ImplementInterface<RecordingHandler, abi::IParameterChangeHandler> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::RecordingHandler";

    struct Call {
        abi::IParameterCollection* owner;
        abi::IParameter* parameter;
    };

    Status OnValueChanged(abi::IParameterCollection* owner, abi::IParameter* parameter,
                          bool* commit) noexcept override;
    Status OnValueCommitted(abi::IParameterCollection* owner,
                            abi::IParameter* parameter) noexcept override;

    bool m_commit = true;
    Status m_changedStatus = STATUS_OK;
    Status m_committedStatus = STATUS_OK;
    bool m_commitArrived = false;
    std::vector<Call> m_changed;
    std::vector<Call> m_committed;
};

// --- A value source with parameters -----------------------------------------

// The primary interface of the test value source; no operations of its own.
class ITestValueSource : public DeclareInterface<0x7e3a1c55, 0x2d4b, 0x4f6e, 0x9a, 0x81, 0x3c5d,
                                                 0x7e9f0a1b, abi::IValueSource> {
protected:
    ~ITestValueSource() = default;
};

struct ParameterSpec {
    std::string name;
    DataType type;
    InterfacePtr<abi::IVariant> defaultValue;
    std::optional<UUID> sourceInterfaceId = std::nullopt;
    abi::Transient transient = abi::NOT_TRANSIENT;
};

// Owns the parameters it is given, made with itself as owner and handler.
class TestValueSource final
    : public ImplementWithMixins<
          TestValueSource,
          detail::InterfaceList<ITestValueSource, abi::ISerializable, abi::IValueSourceConnection,
                                abi::IParameterChangeHandler>,
          abi::ZU_IMPL_NAMESPACE::ValueSourceImpl> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::TestValueSource";
    static constexpr std::string_view SourceName = "TestValueSource";

    explicit TestValueSource(const std::vector<ParameterSpec>& definitions = {});

    // Appends one more parameter; STATUS_INVALID_ARGUMENT for a taken name.
    Status Add(const ParameterSpec& definition);
    // The parameter of that name, or null.
    abi::IParameter* Parameter(std::string_view name);
    abi::IParameterCollection* AsCollection() { return this; }
};

// A new test value source, owned by the holder.
InterfacePtr<TestValueSource> NewTestValueSource(
    const std::vector<ParameterSpec>& definitions = {});

// Makes test value sources with the given parameters for the class name of
// the test value source, as a document's reader asks for them.
class TestValueSourceFactory final
    : public ImplementInterface<TestValueSourceFactory, abi::IObjectFactory> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::TestValueSourceFactory";

    explicit TestValueSourceFactory(std::vector<ParameterSpec> definitions)
        : m_specs(std::move(definitions)) {}

    Status CreateObject(const char* className, std::uint64_t classNameLength, const UUID* classId,
                        abi::IInterface** result) noexcept override;

private:
    std::vector<ParameterSpec> m_specs;
};

}  // namespace zu::common::test
