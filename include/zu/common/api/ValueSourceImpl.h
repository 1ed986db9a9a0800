#pragma once

/// \file
/// ValueSourceImpl: the mixin for objects that stand in for a parameter's value
/// and write and read their parameters.
///
///     class GainStage final : public ValueSourceBase<GainStage, IGainStage> {
///     public:
///         static constexpr std::string_view ClassName = "example::GainStage";
///         static constexpr std::string_view SourceName = "GainStage";
///         GainStage() {
///             CHECK_STATUS(AddParameter("Gain", TYPE_FLOAT, std::nullopt, 0,
///                                       MakeVariant(1.0f).Get()));
///         }
///     };

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IParameterChangeHandler.h"
#include "zu/common/api/IValueSource.h"
#include "zu/common/api/IValueSourceConnection.h"
#include "zu/common/api/ParameterCollectionImpl.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

/// Mixin, stacked on the parameter collection, for objects that stand in for
/// a parameter's value. It keeps the one outer parameter the object is
/// connected to, forwards changes of the object's own parameters to that
/// parameter's change handler, commits them when the outer parameter commits,
/// and writes and reads the parameters. Impl provides
/// `static constexpr std::string_view SourceName`.
/// Threads: as ParameterCollectionImpl, one thread at a time.
template <class Impl, class List, class Base>
class ValueSourceImpl : public ParameterCollectionImpl<Impl, List, Base> {
public:
    // The five reader hooks are declared before the overriders of the other
    // interfaces, so that they directly follow the destructor in the primary
    // table. Deserialize asks UseAlternateReader, then UseParameterReader,
    // and calls ReadAlternate, ReadParameters or ReadFallback accordingly.

    /// Whether Deserialize reads with ReadAlternate; false unless overridden.
    virtual bool UseAlternateReader(const InterfacePtr<IInputArchive>& /*archive*/) {
        return false;
    }
    /// Whether Deserialize reads with ReadParameters (asked when the
    /// alternate reader is not used); true unless overridden.
    virtual bool UseParameterReader(const InterfacePtr<IInputArchive>& /*archive*/) { return true; }
    /// The alternate reader; reads the parameters unless overridden.
    virtual Status ReadAlternate(const InterfacePtr<IInputArchive>& archive) {
        return ReadParameters(archive);
    }
    /// Reads the non-transient parameters, in index order, from the object
    /// member "Parameters". A missing or non-object member: STATUS_ERROR; the
    /// first parameter that fails stops the read with its status (those
    /// before it keep their new values); members naming no parameter are
    /// ignored.
    virtual Status ReadParameters(const InterfacePtr<IInputArchive>& archive) {
        return Guarded([&] { return this->ReadParameterMembers(archive); });
    }
    /// The reader when neither of the others is used; reads the parameters
    /// unless overridden.
    virtual Status ReadFallback(const InterfacePtr<IInputArchive>& archive) {
        return ReadParameters(archive);
    }

    /// The static text Impl::SourceName and its length. Either out null:
    /// STATUS_INVALID_ARGUMENT.
    Status GetSourceName(const char** text, std::uint64_t* length) noexcept override {
        if (text == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
        constexpr std::string_view name = Impl::SourceName;
        *text = name.data();
        *length = name.size();
        return STATUS_OK;
    }

    /// The connected parameter with AddRef called on it, or null when none
    /// is connected. Null out: STATUS_INVALID_ARGUMENT.
    Status GetConnectedParameter(IParameter** out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = m_connectedParameter;
        if (m_connectedParameter != nullptr) m_connectedParameter->AddRef();
        return STATUS_OK;
    }

    /// Records parameter as connected under kind. Null parameter or a kind
    /// other than 0, 1, 2: STATUS_INVALID_ARGUMENT; another parameter already
    /// connected: STATUS_INVALID_OPERATION, nothing changed. A parameter of
    /// this object, or of a value source that this object holds however
    /// deep, is refused with STATUS_INVALID_OPERATION as well: the object
    /// would hold itself, and changes, commits and writes would go round the
    /// circle without end.
    Status Connect(IParameter* parameter, std::int32_t kind) noexcept override {
        if (parameter == nullptr || !IsValueKind(kind)) return STATUS_INVALID_ARGUMENT;
        if (m_connectedParameter != nullptr && m_connectedParameter != parameter)
            return STATUS_INVALID_OPERATION;
        if (m_connectedParameter == nullptr && HoldsParameter(parameter))
            return STATUS_INVALID_OPERATION;
        m_connectedParameter = parameter;
        m_connectedKinds[kind] = true;
        return STATUS_OK;
    }

    /// Clears kind, and forgets the parameter when no kind is left. Null
    /// parameter or a bad kind: STATUS_INVALID_ARGUMENT; nothing connected:
    /// STATUS_INVALID_OPERATION; another parameter, or kind not set:
    /// STATUS_INVALID_ARGUMENT; nothing changes on failure.
    Status Disconnect(IParameter* parameter, std::int32_t kind) noexcept override {
        if (parameter == nullptr || !IsValueKind(kind)) return STATUS_INVALID_ARGUMENT;
        if (m_connectedParameter == nullptr) return STATUS_INVALID_OPERATION;
        if (m_connectedParameter != parameter || !m_connectedKinds[kind])
            return STATUS_INVALID_ARGUMENT;
        m_connectedKinds[kind] = false;
        if (!m_connectedKinds[0] && !m_connectedKinds[1] && !m_connectedKinds[2])
            m_connectedParameter = nullptr;
        return STATUS_OK;
    }

    /// Commits every parameter in index order, ignoring their statuses;
    /// always STATUS_OK.
    Status CommitParameters(IParameter* /*parameter*/) noexcept override {
        for (const auto& entry : this->Entries())
            if (entry.extension != nullptr) (void)entry.extension->Commit();
        return STATUS_OK;
    }

    /// For the object's own parameters: commit is set true while the object
    /// feeds no parameter, false while it feeds one other than as current
    /// value, and otherwise decided by that parameter's change handler. A
    /// null argument: STATUS_INVALID_ARGUMENT.
    Status OnValueChanged(IParameterCollection* owner, IParameter* parameter,
                          bool* commit) noexcept override {
        if (owner == nullptr || parameter == nullptr || commit == nullptr)
            return STATUS_INVALID_ARGUMENT;
        *commit = false;
        if (m_connectedParameter == nullptr) {
            *commit = true;
            return STATUS_OK;
        }
        if (!m_connectedKinds[IParameter::CURRENT_VALUE]) return STATUS_OK;
        void* raw = nullptr;
        if (m_connectedParameter->QueryInterface(&IParameterExt::IID, &raw) != STATUS_OK ||
            raw == nullptr)
            return STATUS_OK;
        auto* outer = static_cast<IParameterExt*>(raw);
        const Status status = outer->ForwardChange(owner, parameter, commit);
        outer->Release();
        return status;
    }

    /// Does nothing; STATUS_OK.
    Status OnValueCommitted(IParameterCollection* /*owner*/,
                            IParameter* /*parameter*/) noexcept override {
        return STATUS_OK;
    }

    /// Writes the non-transient parameters, in index order, into the object
    /// member "Parameters". A parameter that cannot be written does not stop
    /// the others, but the write fails: its document would not read back.
    Status Serialize(IOutputArchive* archive) noexcept override {
        if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
        return this->WriteParameters(archive);
    }

    /// Reads the object with the reader that the hooks choose. Null archive:
    /// STATUS_INVALID_ARGUMENT; the current value not an object: STATUS_ERROR.
    Status Deserialize(IInputArchive* archive) noexcept override {
        if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            const InterfacePtr<IInputArchive> input(archive);
            if (!input.IsCurrentObject()) return STATUS_ERROR;
            if (UseAlternateReader(input)) return ReadAlternate(input);
            if (UseParameterReader(input)) return ReadParameters(input);
            return ReadFallback(input);
        });
    }

    /// Always false: the object is written. Null out: STATUS_INVALID_ARGUMENT.
    Status IsTransient(bool* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = false;
        return STATUS_OK;
    }

protected:
    ValueSourceImpl() = default;

    /// Makes a parameter owned by this object, reporting its changes to this
    /// object, and appends it; out, when given, receives it without a
    /// reference. STATUS_ERROR when the parameter cannot be made, otherwise as
    /// AdoptParameter; on failure out is null and the collection unchanged.
    Status AddParameter(std::string_view name, DataType type,
                        const std::optional<UUID>& sourceInterfaceId, std::uint64_t userData,
                        IVariant* defaultValue, Transient transient = NOT_TRANSIENT,
                        IParameter** out = nullptr) noexcept {
        if (out != nullptr) *out = nullptr;
        IParameter* parameter = MakeParameter(
            name, type, sourceInterfaceId, static_cast<IParameterCollection*>(this), userData,
            defaultValue, static_cast<IParameterChangeHandler*>(this), transient);
        if (parameter == nullptr) return STATUS_ERROR;
        const Status status = this->AdoptParameter(parameter);
        if (status == STATUS_OK && out != nullptr) *out = parameter;
        return status;
    }

private:
    // Whether parameter belongs to this object or, through the parameters
    // that the value sources on the way are connected to, to a value source
    // that this object holds. The way up ends at a parameter without owner, an
    // owner that is no value source, or a value source that feeds nothing.
    bool HoldsParameter(IParameter* parameter) noexcept {
        void* self = nullptr;
        if (this->QueryInterface(&IInterface::IID, &self) != STATUS_OK || self == nullptr)
            return false;
        static_cast<IInterface*>(self)->Release();
        while (parameter != nullptr) {
            IParameterCollection* owner = nullptr;
            if (parameter->GetOwner(&owner) != STATUS_OK || owner == nullptr) return false;
            void* identity = nullptr;
            if (owner->QueryInterface(&IInterface::IID, &identity) != STATUS_OK ||
                identity == nullptr)
                return false;
            static_cast<IInterface*>(identity)->Release();
            if (identity == self) return true;
            void* raw = nullptr;
            if (owner->QueryInterface(&IValueSource::IID, &raw) != STATUS_OK || raw == nullptr)
                return false;
            auto* source = static_cast<IValueSource*>(raw);
            IParameter* next = nullptr;
            const Status status = source->GetConnectedParameter(&next);
            source->Release();
            if (status != STATUS_OK) return false;
            if (next != nullptr) next->Release();
            parameter = next;
        }
        return false;
    }

    IParameter* m_connectedParameter = nullptr;
    bool m_connectedKinds[3] = {false, false, false};
};

/// The common shape of a component's class: a value source whose primary
/// interface is Primary (an interface of the component's own, derived from
/// IValueSource), with parameters (AddParameter) written to and read from
/// documents. It fixes the interface list that ValueSourceImpl implements:
///
///     class GainStage final : public ValueSourceBase<GainStage, IGainStage> { ... };
template <class Impl, class Primary>
class ValueSourceBase
    : public ImplementWithMixins<
          Impl,
          zu::common::detail::InterfaceList<Primary, ISerializable, IValueSourceConnection,
                                            IParameterChangeHandler>,
          ValueSourceImpl> {
    static_assert(std::is_base_of_v<IValueSource, Primary>,
                  "the primary interface of a value source derives from IValueSource");

protected:
    ValueSourceBase() = default;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
