#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/IParameterChangeHandler.h"
#include "zu/common/api/ParameterCollectionImpl.h"
#include "zu/common/api/IValueSource.h"
#include "zu/common/api/IValueSourceConnection.h"

namespace zu::common::abi::impl_1_5d {

// Mixin, stacked on the parameter collection, for objects that stand in for
// a parameter's value. It keeps the one outer parameter the object is
// connected to, forwards changes of the object's own parameters to that
// parameter's change handler, commits them when the outer parameter commits,
// and writes and reads the parameters. Impl provides
// `static constexpr std::string_view SourceName`.
template <class Impl, class List, class Base>
class ValueSourceImpl : public ParameterCollectionImpl<Impl, List, Base> {
    using Collection = ParameterCollectionImpl<Impl, List, Base>;

public:
    // Declared before the overriders of the other interfaces, so that these
    // hooks directly follow the destructor in the primary table.
    //
    // How Deserialize reads the object, in this order: an alternate reader,
    // the parameter reader, or a fallback. The defaults read the parameters.
    virtual bool UseAlternateReader(const InterfacePtr<IInputArchive>& /*archive*/) { return false; }
    virtual bool UseParameterReader(const InterfacePtr<IInputArchive>& /*archive*/) { return true; }
    virtual Status ReadAlternate(const InterfacePtr<IInputArchive>& archive) {
        return ReadParameters(archive);
    }
    // Reads the non-transient parameters from the object member "Parameters".
    virtual Status ReadParameters(const InterfacePtr<IInputArchive>& archive) {
        return Guarded([&] {
            auto scope = archive.Begin("Parameters");
            if (!archive.IsCurrentObject()) return STATUS_ERROR;
            for (const auto& entry : this->Entries()) {
                if (IsTransient(entry)) continue;
                if (entry.serializable == nullptr) return STATUS_INVALID_OPERATION;
                if (const Status status = entry.serializable->Deserialize(archive.Get());
                    status != STATUS_OK)
                    return status;
            }
            scope.Leave();
            return STATUS_OK;
        });
    }
    virtual Status ReadFallback(const InterfacePtr<IInputArchive>& archive) {
        return ReadParameters(archive);
    }

    // IValueSource
    Status GetSourceName(const char** text, std::uint64_t* length) noexcept override {
        if (text == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
        constexpr std::string_view name = Impl::SourceName;
        *text = name.data();
        *length = name.size();
        return STATUS_OK;
    }

    Status GetConnectedParameter(IParameter** out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = m_connectedParameter;
        if (m_connectedParameter != nullptr) m_connectedParameter->AddRef();
        return STATUS_OK;
    }

    // IValueSourceConnection
    Status Connect(IParameter* parameter, std::int32_t kind) noexcept override {
        if (parameter == nullptr || !IsValueKind(kind)) return STATUS_INVALID_ARGUMENT;
        if (m_connectedParameter != nullptr && m_connectedParameter != parameter)
            return STATUS_INVALID_OPERATION;
        m_connectedParameter = parameter;
        m_connectedKinds[kind] = true;
        return STATUS_OK;
    }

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

    Status CommitParameters(IParameter* /*parameter*/) noexcept override {
        for (const auto& entry : this->Entries())
            if (entry.extension != nullptr) (void)entry.extension->Commit();
        return STATUS_OK;
    }

    // IParameterChangeHandler, for the object's own parameters: a change is
    // committed at once while the object feeds no parameter, and otherwise
    // decided by the handler of the parameter whose current value it is.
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

    Status OnValueCommitted(IParameterCollection* /*owner*/,
                            IParameter* /*parameter*/) noexcept override {
        return STATUS_OK;
    }

    // ISerializable
    // Writes the non-transient parameters, in index order, into the object
    // member "Parameters". A parameter that cannot be written does not stop
    // the others, but the write fails: its document would not read back.
    Status Serialize(IOutputArchive* archive) noexcept override {
        if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            const InterfacePtr<IOutputArchive> output(archive);
            auto scope = output.BeginObjectScope("Parameters");
            Status result = STATUS_OK;
            for (const auto& entry : this->Entries())
                if (entry.serializable != nullptr && !IsTransient(entry) &&
                    entry.serializable->Serialize(archive) != STATUS_OK)
                    result = STATUS_ERROR;
            scope.Leave();
            return result;
        });
    }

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

    Status IsTransient(bool* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = false;
        return STATUS_OK;
    }

protected:
    ValueSourceImpl() = default;

    // Makes a parameter owned by this object, reporting its changes to this
    // object, and appends it; out, when given, receives it without a
    // reference. STATUS_ERROR when the parameter cannot be made, otherwise as
    // AdoptParameter; on failure out is null and the collection unchanged.
    Status AddParameter(std::string_view name, DataType type,
                        const std::optional<UUID>& sourceInterfaceId, std::uint64_t userData,
                        IVariant* defaultValue, Transient transient = NOT_TRANSIENT,
                        IParameter** out = nullptr) noexcept {
        if (out != nullptr) *out = nullptr;
        IParameter* parameter =
            MakeParameter(name, type, sourceInterfaceId, static_cast<IParameterCollection*>(this),
                          userData, defaultValue, static_cast<IParameterChangeHandler*>(this),
                          transient);
        if (parameter == nullptr) return STATUS_ERROR;
        const Status status = this->AdoptParameter(parameter);
        if (status == STATUS_OK && out != nullptr) *out = parameter;
        return status;
    }

private:
    using Entry = typename Collection::Entry;

    // Whether the entry's parameter asks to be left out of archives.
    static bool IsTransient(const Entry& entry) noexcept {
        bool transient = false;
        return entry.serializable != nullptr &&
               entry.serializable->IsTransient(&transient) == STATUS_OK && transient;
    }

    IParameter* m_connectedParameter = nullptr;
    bool m_connectedKinds[3] = {false, false, false};
};

}  // namespace zu::common::abi::impl_1_5d
