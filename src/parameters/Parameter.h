#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IParameter.h"
#include "zu/common/api/IParameterChangeHandler.h"
#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IParameterDeclaration.h"
#include "zu/common/api/IParameterDescription.h"
#include "zu/common/api/IParameterExt.h"
#include "zu/common/api/IParameterValueCheck.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IValueSource.h"
#include "zu/common/api/IValueSourceConnection.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/ImplementInterface.h"
#include "zu/common/api/Transient.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
class Parameter;
}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE

// A parameter belongs to its owner, which destroys it; it counts no references.
template <>
struct zu::common::UsesReferenceCounting<zu::common::abi::ZU_IMPL_NAMESPACE::Parameter>
    : std::false_type {};

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// A named, typed setting with a default, a committed and a current value,
// each in a container of its own. A value that holds an object implementing
// the source interface id connects the parameter to that object, so that the
// value source knows whom it feeds.
// Its maker may declare limits, a description and how it reads older
// documents (IParameterDeclaration); hosts read them (IParameterDescription).
class Parameter final
    : public ImplementInterface<Parameter, IParameter, IParameterExt, ISerializable,
                                IParameterDeclaration, IParameterDescription> {
public:
    static constexpr std::string_view ClassName = "zu::common::Parameter";

    // Raises when the default cannot be copied or one of its value sources
    // cannot be connected; whatever was connected is disconnected again.
    Parameter(std::string_view name, DataType type, const std::optional<UUID>& sourceInterfaceId,
              IParameterCollection* owner, std::uint64_t userData, IVariant* defaultValue,
              IParameterChangeHandler* changeHandler, Transient transient);
    // Disconnects the value sources before the values go, so that none keeps
    // a pointer to a destroyed parameter.
    ~Parameter() override;

    // IParameter
    Status GetName(const char** text, std::uint64_t* length) noexcept override;
    Status GetDataType(DataType* type, DataType* sourceType) noexcept override;
    Status GetSourceType(DataType* sourceType) noexcept override;
    Status GetOwner(IParameterCollection** owner) noexcept override;
    Status HasTypedValue(std::int32_t kind, bool* out) noexcept override;
    Status HasValueSource(std::int32_t kind, bool* out) noexcept override;
    Status GetValue(IVariant* destination) noexcept override;
    Status SetValue(IVariant* source) noexcept override;
    Status GetCommittedValue(IVariant* destination) noexcept override;
    Status GetDefaultValue(IVariant* destination) noexcept override;
    Status HasDefaultValue(bool* out) noexcept override;
    Status ResetToDefault() noexcept override;
    Status GetUserData(std::uint64_t* out) noexcept override;
    Status IsModified(bool* out) noexcept override;
    Status IsModifiedDeep(bool* out) noexcept override;
    Status GetExtraData(void** address, std::uint64_t* count) noexcept override;
    Status GetExtraFlag(bool* out) noexcept override;
    Status ParameterReserved1() noexcept override;
    Status ParameterReserved2() noexcept override;
    Status ParameterReserved3() noexcept override;

    // IParameterExt
    Status Commit() noexcept override;
    Status SetModified(bool modified) noexcept override;
    Status ForwardChange(IParameterCollection* owner, IParameter* parameter,
                         bool* commit) noexcept override;

    // ISerializable
    Status Serialize(IOutputArchive* archive) noexcept override;
    Status Deserialize(IInputArchive* archive) noexcept override;
    Status IsTransient(bool* out) noexcept override;

    // IParameterDeclaration
    Status SetDescription(const char* text, std::uint64_t length) noexcept override;
    Status SetUnit(const char* text, std::uint64_t length) noexcept override;
    Status SetRange(IVariant* minimum, IVariant* maximum) noexcept override;
    Status SetStep(IVariant* step) noexcept override;
    Status SetAllowedValues(IVariant* const* values, std::uint64_t count) noexcept override;
    Status SetValueCheck(IParameterValueCheck* check) noexcept override;
    Status SetAddedInVersion(std::uint32_t version) noexcept override;
    Status AddFormerName(const char* name, std::uint64_t length) noexcept override;
    Status DeserializeFrom(IInputArchive* archive, const char* key,
                           std::uint64_t keyLength) noexcept override;

    // IParameterDescription
    Status GetDescription(const char** text, std::uint64_t* length) noexcept override;
    Status GetUnit(const char** text, std::uint64_t* length) noexcept override;
    Status GetRange(IVariant* minimum, IVariant* maximum) noexcept override;
    Status GetStep(IVariant* step) noexcept override;
    Status GetAllowedValueCount(std::uint64_t* count) noexcept override;
    Status GetAllowedValue(std::uint64_t index, IVariant* value) noexcept override;
    Status HasValueCheck(bool* out) noexcept override;
    Status GetAddedInVersion(std::uint32_t* out) noexcept override;
    Status GetFormerNameCount(std::uint64_t* count) noexcept override;
    Status GetFormerName(std::uint64_t index, const char** text,
                         std::uint64_t* length) noexcept override;
    Status GetAcceptedInterface(UUID* id, bool* accepts) noexcept override;
    Status CheckValue(IVariant* value) noexcept override;

    // Whether SetValue or reading from an archive takes value: its type
    // (IsAcceptableValue) and the declared limits.
    bool IsAcceptableValue(IVariant* value) noexcept;
    bool IsWithinLimits(IVariant* value) noexcept;

private:
    // The value field of a kind; raises STATUS_ERROR for any other kind.
    const InterfacePtr<IVariant>& ValueOf(std::int32_t kind) const;
    // The connection of the value source that value holds, if it holds one
    // the parameter accepts; errors for a value source it does not accept.
    Status GetValueSourceConnection(IVariant* value,
                                    InterfacePtr<IValueSourceConnection>& connection) noexcept;
    using ConnectionCall = Status (IValueSourceConnection::*)(IParameter*, std::int32_t) noexcept;
    // Makes the call on the value source that the value of the kind holds.
    Status TellValueSource(std::int32_t kind, ConnectionCall call);
    Status ConnectValueSource(std::int32_t kind);
    Status DisconnectValueSource(std::int32_t kind);
    // The object the current value holds, when it is one that implements the
    // source interface id; null otherwise.
    InterfacePtr<IInterface> CurrentValueSource(Status& status) noexcept;
    bool ImplementsSourceInterface(IInterface* object) noexcept;
    // Copies source into the current value and connects the source it holds;
    // when either fails the current value is left as it was.
    Status TakeCurrentValue(IVariant* source);
    // The committed value follows the current one; the parameter is then no
    // longer modified.
    Status CommitCurrentValue();
    void DisconnectAllValueSources() noexcept;
    // What the maker declared; made on the first declaration.
    struct Declaration {
        std::string description;
        std::string unit;
        InterfacePtr<IVariant> minimum;
        InterfacePtr<IVariant> maximum;
        InterfacePtr<IVariant> step;
        std::vector<InterfacePtr<IVariant>> allowedValues;
        InterfacePtr<IParameterValueCheck> check;
        std::uint32_t addedInVersion = 0;
        std::vector<std::string> formerNames;
    };
    Declaration& Declared();
    // Whether value lies within the range and the allowed values given
    // (which may differ from the declared ones), and passes check.
    bool IsWithin(IVariant* value, IVariant* minimum, IVariant* maximum,
                  const std::vector<InterfacePtr<IVariant>>& allowedValues,
                  IParameterValueCheck* check) noexcept;
    // Sets a declared text; length 0 clears it.
    Status DeclareText(std::string Declaration::*field, const char* text,
                       std::uint64_t length) noexcept;
    // Reads the current value from the member key.
    Status ReadCurrentValue(IInputArchive* archive, std::string_view key) noexcept;
    // Why IsAcceptableValue refuses value, for a note.
    std::string WhyNotAcceptable(IVariant* value);
    // Adds a note that the parameter refused the member key of the archive
    // for cause (one that it has no member when cause is empty), naming the
    // owner's class, when the archive takes notes.
    void NoteRefusal(IInputArchive* archive, std::string_view key, const std::string& cause);

    std::string m_name;
    InterfacePtr<IVariant> m_defaultValue;
    InterfacePtr<IVariant> m_committedValue;
    InterfacePtr<IVariant> m_currentValue;
    IParameterCollection* m_owner;
    IParameterChangeHandler* m_changeHandler;
    std::optional<UUID> m_sourceInterfaceId;
    DataType m_type;
    std::uint64_t m_userData;
    bool m_modified;
    bool m_hasDefault;
    Transient m_transient;
    std::unique_ptr<Declaration> m_declaration;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
