/*
 * Wraps calls that return a status and fill an out-parameter, so that a test can build or read a
 * value in one expression. The value builders and the parameter readers record an unexpected
 * status as a test failure and still return, while the variant readers report it through their
 * result. TestValueSource passes each spec through Add, and its factory builds a new source from
 * the stored specs for each matching request.
 */
#include "support/ParameterFixtures.h"

namespace zu::common::test {

using abi::IInterface;
using abi::IParameter;
using abi::IVariant;

InterfacePtr<IVariant> VoidValue() { return NewVariant(); }

// EXPECT_EQ does not stop the test, so after a failed set the container is still returned, without
// a guarantee that it holds the value.
InterfacePtr<IVariant> Int32Value(std::int32_t value) {
    InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(variant->SetInt32(value), STATUS_OK);
    return variant;
}

InterfacePtr<IVariant> FloatValue(float value) {
    InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(variant->SetFloat(value), STATUS_OK);
    return variant;
}

InterfacePtr<IVariant> DoubleValue(double value) {
    InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(variant->SetDouble(value), STATUS_OK);
    return variant;
}

// Passes the length along, so the view needs no terminating null.
InterfacePtr<IVariant> StringValue(std::string_view value) {
    InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(variant->SetString(value.data(), value.size()), STATUS_OK);
    return variant;
}

InterfacePtr<IVariant> InterfaceValue(IInterface* object) {
    InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(variant->SetInterface(object), STATUS_OK);
    return variant;
}

// The status decides, so a type written by a failing call is not passed on.
std::int64_t TypeOf(IVariant* value) {
    std::int64_t type = -1;
    return value->GetType(&type) == STATUS_OK ? type : -1;
}

// A held 0 comes back as an engaged optional, distinct from nullopt.
std::optional<std::int32_t> Int32Of(IVariant* value) {
    std::int32_t result = 0;
    if (value->GetInt32(&result) != STATUS_OK) return std::nullopt;
    return result;
}

std::optional<float> FloatOf(IVariant* value) {
    float result = 0;
    if (value->GetFloat(&result) != STATUS_OK) return std::nullopt;
    return result;
}

// Put lets the call store straight into the holder; Reset then drops whatever a failing call may
// have left there.
InterfacePtr<IInterface> ObjectOf(IVariant* value) {
    InterfacePtr<IInterface> object;
    if (value->GetInterface(object.Put()) != STATUS_OK) object.Reset();
    return object;
}

// The status starts as an error so that a kind matching none of the cases fails the expectation
// instead of passing unnoticed.
InterfacePtr<IVariant> ValueOf(IParameter* parameter, IParameter::ValueKind kind) {
    InterfacePtr<IVariant> value = NewVariant();
    Status status = STATUS_ERROR;
    switch (kind) {
        case IParameter::CURRENT_VALUE: status = parameter->GetValue(value.Get()); break;
        case IParameter::COMMITTED_VALUE: status = parameter->GetCommittedValue(value.Get()); break;
        case IParameter::DEFAULT_VALUE: status = parameter->GetDefaultValue(value.Get()); break;
    }
    EXPECT_EQ(status, STATUS_OK);
    return value;
}

// A failed query fails the test, so a false result alone does not prove the parameter unmodified.
bool IsModified(IParameter* parameter) {
    bool modified = false;
    EXPECT_EQ(parameter->IsModified(&modified), STATUS_OK);
    return modified;
}

bool IsModifiedDeep(IParameter* parameter) {
    bool modified = false;
    EXPECT_EQ(parameter->IsModifiedDeep(&modified), STATUS_OK);
    return modified;
}

// The cast from void* is valid only because the pointer was asked for under the IID of the same I.
// No Release follows, as these pointers carry no reference; they must not outlive the parameter.
template <class I>
I* InterfaceOf(IParameter* parameter) {
    void* raw = nullptr;
    EXPECT_EQ(parameter->QueryInterface(&I::IID, &raw), STATUS_OK);
    return static_cast<I*>(raw);
}

abi::IParameterExt* OwnedParameter::Ext() const {
    return InterfaceOf<abi::IParameterExt>(m_parameter);
}

abi::ISerializable* OwnedParameter::Serializable() const {
    return InterfaceOf<abi::ISerializable>(m_parameter);
}

// The incoming flag has to be saved before it is overwritten with the configured answer. With
// m_commit false and an incoming true, m_commitArrived ends true and the caller sees false.
Status RecordingHandler::OnValueChanged(abi::IParameterCollection* owner, IParameter* parameter,
                                        bool* commit) noexcept {
    m_changed.push_back({owner, parameter});
    m_commitArrived = *commit;
    *commit = m_commit;
    return m_changedStatus;
}

Status RecordingHandler::OnValueCommitted(abi::IParameterCollection* owner,
                                          IParameter* parameter) noexcept {
    m_committed.push_back({owner, parameter});
    return m_committedStatus;
}

// A rejected spec is reported by name and the loop goes on, so later specs are still added.
TestValueSource::TestValueSource(const std::vector<ParameterSpec>& definitions) {
    for (const ParameterSpec& definition : definitions)
        EXPECT_EQ(Add(definition), STATUS_OK) << definition.name;
}

Status TestValueSource::Add(const ParameterSpec& definition) {
    return AddParameter(definition.name, definition.type, definition.sourceInterfaceId, 0,
                        definition.defaultValue.Get(), definition.transient);
}

// Gives a plain pointer to a parameter the source owns, so it is usable only while the source
// lives.
IParameter* TestValueSource::Parameter(std::string_view name) {
    IParameter* parameter = nullptr;
    return FindParameter(name.data(), name.size(), &parameter) == STATUS_OK ? parameter : nullptr;
}

// Attach takes over the new object's first reference.
InterfacePtr<TestValueSource> NewTestValueSource(const std::vector<ParameterSpec>& definitions) {
    InterfacePtr<TestValueSource> source;
    source.Attach(new TestValueSource(definitions));
    return source;
}

Status TestValueSourceFactory::CreateObject(const char* className, std::uint64_t classNameLength,
                                            const UUID* /*classId*/,
                                            abi::IInterface** result) noexcept {
    // Checked first because the next step writes through the pointer; clearing the result there
    // leaves the caller with null when the name does not match.
    if (result == nullptr) return STATUS_INVALID_ARGUMENT;
    *result = nullptr;
    // Compares the full length, so a mere prefix of the name is refused.
    if (std::string_view(className, classNameLength) != TestValueSource::ClassName)
        return STATUS_NO_INTERFACE;
    *result = (new TestValueSource(m_specs))->GetIInterface();
    return STATUS_OK;
}

}  // namespace zu::common::test
