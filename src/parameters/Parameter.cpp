/*
 * Holds one named setting as three separate values (current, committed and default) and keeps the
 * value sources among them connected to the parameter. A new value passes a type test and the
 * declared limits, replaces the current value, and is then copied to the committed one unless the
 * change handler defers that. Replacing a value follows a fixed order: disconnect the old source,
 * swap the value, connect the new source, because the held value is the route to its source.
 * Reading from an archive uses the same tests but touches just the current value and notes why a
 * member was refused. Limits and descriptive texts live in a separate declaration that exists once
 * something has been declared, and the free functions at the end make and delete parameters.
 */
#include "parameters/Parameter.h"
#include "zu/common/api/AbiVersion.h"

#include <new>
#include <string>

#include "foundation/BorrowedInterface.h"
#include "foundation/InterfaceOf.h"
#include "foundation/WriteOut.h"
#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "parameters/ParameterLimits.h"
#include "variant/Variant.h"
#include "zu/common/api/Exception.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/MakeParameter.h"
#include "zu/common/api/ObjectFactoryImpl.h"
#include "zu/common/api/TextConversion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// The code a value holds, widened as GetType reports it.
Status TypeOf(IVariant* value, std::int64_t& type) noexcept {
    // Set before the call, so that type is defined even when GetType fails.
    type = TYPE_VOID;
    return value->GetType(&type);
}

// An empty value with a reference of its own; null when memory runs out.
InterfacePtr<IVariant> NewEmptyValue() noexcept { return NewObject<Variant>(); }

// The object an interface value holds, with a reference of its own.
Status ObjectOf(IVariant* value, InterfacePtr<IInterface>& object) noexcept {
    // STATUS_OK with a null object is a normal result: the value is of interface type but holds
    // nothing. Callers test for both.
    return value->GetInterface(object.Put());
}

}  // namespace

// Raises when a value cannot be copied or a source refuses to connect, so a built parameter has
// its three values filled and their sources connected. The given default is copied first, and the
// current and committed values are cloned from that copy. The change handler is stored but not
// told of these first values.
Parameter::Parameter(std::string_view name, DataType type,
                     const std::optional<UUID>& sourceInterfaceId, IParameterCollection* owner,
                     std::uint64_t userData, IVariant* defaultValue,
                     IParameterChangeHandler* changeHandler, Transient transient)
    : m_name(name),
      m_owner(owner),
      m_changeHandler(changeHandler),
      m_sourceInterfaceId(sourceInterfaceId),
      m_type(type),
      m_userData(userData),
      m_modified(false),
      m_hasDefault(true),
      m_transient(transient) {
    // The initialisers above run outside this block. If copying the name raises, no source has
    // been connected yet and there is nothing to undo.
    try {
        CHECK_STATUS(defaultValue->MakeCopy(m_defaultValue.Put()));
        CHECK_STATUS(m_defaultValue->Clone(m_currentValue.PutInterface()));
        CHECK_STATUS(m_defaultValue->Clone(m_committedValue.PutInterface()));
        // Connecting starts once the three values exist. A failure at the second or third call
        // leaves earlier sources connected to a parameter that is about to vanish, which is what
        // the handler below undoes.
        CHECK_STATUS(ConnectValueSource(IParameter::CURRENT_VALUE));
        CHECK_STATUS(ConnectValueSource(IParameter::COMMITTED_VALUE));
        CHECK_STATUS(ConnectValueSource(IParameter::DEFAULT_VALUE));
    } catch (...) {
        // The destructor does not run for a parameter that was never built.
        DisconnectAllValueSources();
        // Raised again so that the new-expression frees the memory and MakeParameter can answer
        // with null.
        throw;
    }
}

Parameter::~Parameter() {
    // Must come before the resets: the disconnect finds each source through the value that holds
    // it, and sources hold a connection to this object, which is about to go.
    DisconnectAllValueSources();
    m_currentValue.Reset();
    m_committedValue.Reset();
    m_defaultValue.Reset();
}

// Each kind has its own Guarded call, so an error with one source does not keep the others
// connected. It also copes with a half-built parameter, whose missing values give
// STATUS_INVALID_ARGUMENT.
void Parameter::DisconnectAllValueSources() noexcept {
    for (std::int32_t kind :
         {IParameter::CURRENT_VALUE, IParameter::COMMITTED_VALUE, IParameter::DEFAULT_VALUE}) {
        // A kind that was never connected answers with an error; nothing to undo.
        (void)Guarded([&] { return DisconnectValueSource(kind); });
    }
}

// Gives the member itself, not a copy, so callers change the parameter's own value through it. An
// unknown kind raises, so calls belong inside Guarded or the constructor's try block.
const InterfacePtr<IVariant>& Parameter::ValueOf(std::int32_t kind) const {
    switch (kind) {
        case IParameter::CURRENT_VALUE: return m_currentValue;
        case IParameter::COMMITTED_VALUE: return m_committedValue;
        case IParameter::DEFAULT_VALUE: return m_defaultValue;
        default: THROW_STATUS(STATUS_ERROR);
    }
}

// The object must not be null. A parameter that accepts no sources, and a query that fails, both
// count as not implementing the interface.
bool Parameter::ImplementsSourceInterface(IInterface* object) noexcept {
    bool implements = false;
    return m_sourceInterfaceId.has_value() &&
           object->SupportsInterface(&*m_sourceInterfaceId, &implements) == STATUS_OK && implements;
}

// Has three outcomes: STATUS_OK with a connection when the value holds an accepted source,
// STATUS_OK with a null connection when there is nothing to connect (a plain value or an empty
// interface value), and an error when the value or its object does not fit the parameter.
Status Parameter::GetValueSourceConnection(
    IVariant* value, InterfacePtr<IValueSourceConnection>& connection) noexcept {
    connection.Reset();
    if (value == nullptr) return STATUS_INVALID_ARGUMENT;
    std::int64_t type = TYPE_VOID;
    if (const Status status = TypeOf(value, type); status != STATUS_OK) return status;
    if (type != TYPE_INTERFACE) return STATUS_OK;
    // A source in a parameter that accepts none is an error, unlike the plain value above.
    if (!m_sourceInterfaceId) return STATUS_INVALID_ARGUMENT;
    InterfacePtr<IInterface> object;
    if (const Status status = ObjectOf(value, object); status != STATUS_OK) return status;
    if (!object) return STATUS_OK;
    bool implements = false;
    if (const Status status = object->SupportsInterface(&*m_sourceInterfaceId, &implements);
        status != STATUS_OK)
        return status;
    if (!implements) return STATUS_INVALID_ARGUMENT;
    // Implementing the accepted interface is not enough: a source must also offer
    // IValueSourceConnection, or it could not be told of the parameter.
    connection = InterfaceOf<IValueSourceConnection>(object.Get());
    return connection ? STATUS_OK : STATUS_ERROR;
}

// Connecting and disconnecting share this lookup and differ just in the member function passed as
// call. Having nothing to connect counts as success, so callers need not ask first whether a value
// is a source.
Status Parameter::TellValueSource(std::int32_t kind, ConnectionCall call) {
    InterfacePtr<IValueSourceConnection> connection;
    if (const Status status = GetValueSourceConnection(ValueOf(kind).Get(), connection);
        status != STATUS_OK)
        return status;
    // The source is given the kind as well as the parameter, because one object can be held as the
    // current and the committed value at once and is then called once for each.
    return connection ? (connection.Get()->*call)(this, kind) : STATUS_OK;
}

Status Parameter::ConnectValueSource(std::int32_t kind) {
    return TellValueSource(kind, &IValueSourceConnection::Connect);
}

Status Parameter::DisconnectValueSource(std::int32_t kind) {
    return TellValueSource(kind, &IValueSourceConnection::Disconnect);
}

// A null result with STATUS_OK means there is no usable source: none accepted, a plain value, an
// empty interface value or an object without the accepted interface. An error in status comes from
// fetching the object alone.
InterfacePtr<IInterface> Parameter::CurrentValueSource(Status& status) noexcept {
    status = STATUS_OK;
    std::int64_t type = TYPE_VOID;
    if (!m_sourceInterfaceId || TypeOf(m_currentValue.Get(), type) != STATUS_OK ||
        type != TYPE_INTERFACE)
        return {};
    InterfacePtr<IInterface> object;
    status = ObjectOf(m_currentValue.Get(), object);
    if (status != STATUS_OK || !object || !ImplementsSourceInterface(object.Get())) return {};
    return object;
}

// Tests the type and not the limits; IsWithinLimits does the rest. Types must match exactly and
// nothing is converted, so a whole number is refused by a floating-point parameter even if its
// number would fit.
bool Parameter::IsAcceptableValue(IVariant* value) noexcept {
    if (value == nullptr) return false;
    std::int64_t type = TYPE_VOID;
    if (TypeOf(value, type) != STATUS_OK) return false;
    if (type == TYPE_INTERFACE) {
        if (!m_sourceInterfaceId) return false;
        InterfacePtr<IInterface> object;
        if (ObjectOf(value, object) != STATUS_OK) return false;
        // An interface value that holds no object is accepted, which lets a caller take a source
        // away without putting another in its place.
        return !object || ImplementsSourceInterface(object.Get());
    }
    // The first test matters for a parameter that takes value sources alone: its type is
    // TYPE_VOID, and without the test an empty value, also TYPE_VOID, would match it.
    return m_type != TYPE_VOID && type == m_type;
}

// The committed value's old source is disconnected before the copy, since the copy overwrites the
// reference through which it is found. The new source is connected after the copy for the same
// reason.
Status Parameter::CommitCurrentValue() {
    if (const Status status = DisconnectValueSource(IParameter::COMMITTED_VALUE);
        status != STATUS_OK)
        return status;
    if (const Status status = m_committedValue->CopyFrom(m_currentValue.Get()); status != STATUS_OK)
        return status;
    if (const Status status = ConnectValueSource(IParameter::COMMITTED_VALUE); status != STATUS_OK)
        return status;
    // Cleared last, so that a failure in the steps above leaves a pending change marked as
    // modified and Commit will try again.
    m_modified = false;
    return STATUS_OK;
}

Status Parameter::GetName(const char** text, std::uint64_t* length) noexcept {
    // The text handed out is the parameter's own and must not be used after the parameter is
    // deleted. The length is optional, as the text ends with a null character.
    if (text == nullptr) return STATUS_INVALID_ARGUMENT;
    *text = m_name.c_str();
    if (length != nullptr) *length = m_name.size();
    return STATUS_OK;
}

// Either pointer may be null when the caller wants just the other answer. The source type tells
// whether the parameter accepts value sources, not whether it holds one now.
Status Parameter::GetDataType(DataType* type, DataType* sourceType) noexcept {
    if (type != nullptr) *type = m_type;
    if (sourceType != nullptr) *sourceType = m_sourceInterfaceId ? TYPE_INTERFACE : TYPE_VOID;
    return STATUS_OK;
}

Status Parameter::GetSourceType(DataType* sourceType) noexcept {
    if (sourceType == nullptr) return STATUS_INVALID_ARGUMENT;
    return GetDataType(nullptr, sourceType);
}

Status Parameter::GetOwner(IParameterCollection** owner) noexcept {
    return WriteOut(owner, m_owner);
}

Status Parameter::HasTypedValue(std::int32_t kind, bool* out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = false;
    // Tested here because ValueOf raises for an unknown kind. The result is already false by then,
    // so a caller that ignores the status still reads a defined answer.
    if (!IsValueKind(kind)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        std::int64_t type = TYPE_VOID;
        if (const Status status = TypeOf(ValueOf(kind).Get(), type); status != STATUS_OK)
            return status;
        *out = type != TYPE_VOID && type == m_type;
        return STATUS_OK;
    });
}

Status Parameter::HasValueSource(std::int32_t kind, bool* out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = false;
    // Comes before the test of the kind, so a parameter that accepts no sources answers false with
    // STATUS_OK for any kind, even an unknown one.
    if (!m_sourceInterfaceId) return STATUS_OK;
    if (!IsValueKind(kind)) return STATUS_INVALID_ARGUMENT;
    // An empty interface value counts as a value source here, in line with IsAcceptableValue.
    // Failures while looking at the value give false and not an error.
    return Guarded([&] {
        IVariant* value = ValueOf(kind).Get();
        std::int64_t type = TYPE_VOID;
        InterfacePtr<IInterface> object;
        *out = TypeOf(value, type) == STATUS_OK && type == TYPE_INTERFACE &&
               ObjectOf(value, object) == STATUS_OK &&
               (!object || ImplementsSourceInterface(object.Get()));
        return STATUS_OK;
    });
}

Status Parameter::GetValue(IVariant* destination) noexcept {
    if (destination == nullptr) return STATUS_INVALID_ARGUMENT;
    return destination->CopyFrom(m_currentValue.Get());
}

Status Parameter::SetValue(IVariant* source) noexcept {
    // Both tests come before anything is disconnected, so a refused value leaves the parameter as
    // it was. IsAcceptableValue goes first and also refuses a null source.
    if (!IsAcceptableValue(source) || !IsWithinLimits(source)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        // The old source must hear of the disconnect while the current value still holds it; after
        // the swap it could no longer be found from here.
        if (const Status status = DisconnectValueSource(IParameter::CURRENT_VALUE);
            status != STATUS_OK)
            return status;
        if (const Status status = TakeCurrentValue(source); status != STATUS_OK) {
            // The old value is back, so its source is connected again: a
            // parameter left holding a source it is not connected to would
            // refuse every later value at the first step.
            (void)ConnectValueSource(IParameter::CURRENT_VALUE);
            return status;
        }
        // Set before the handler runs, so a handler that asks sees the change as pending. If it
        // defers the commit, the flag stays set until Commit copies the value.
        m_modified = true;
        if (m_changeHandler != nullptr) {
            bool commit = true;
            // Only an answer of the handler defers the commit; its failure does not.
            if (m_changeHandler->OnValueChanged(m_owner, this, &commit) == STATUS_OK && !commit)
                return STATUS_OK;
        }
        // Without a handler, or when it does not defer, the value is committed at once. A failure
        // reported by OnValueCommitted becomes the result of SetValue although the value has been
        // stored and committed by then.
        if (const Status status = CommitCurrentValue(); status != STATUS_OK) return status;
        return m_changeHandler != nullptr ? m_changeHandler->OnValueCommitted(m_owner, this)
                                          : STATUS_OK;
    });
}

// Expects the old source to be disconnected already. On success the new value is in place with its
// source connected; on failure the old value is put back, and connecting its source again is left
// to SetValue.
Status Parameter::TakeCurrentValue(IVariant* source) {
    std::int64_t type = TYPE_VOID;
    if (const Status status = TypeOf(source, type); status != STATUS_OK) return status;
    // Only a value source can fail to connect; a failed copy changes nothing.
    if (type != TYPE_INTERFACE) return m_currentValue->CopyFrom(source);

    // Made before the current value is touched, so running out of memory here loses nothing.
    const InterfacePtr<IVariant> previous = NewEmptyValue();
    if (!previous) return STATUS_ERROR;
    if (const Status status = previous->MoveFrom(m_currentValue.Get()); status != STATUS_OK)
        return status;
    Status status = m_currentValue->CopyFrom(source);
    if (status == STATUS_OK) status = ConnectValueSource(IParameter::CURRENT_VALUE);
    // Covers both a failed copy and a source that refused to connect: moving the old value back
    // replaces whatever the current value holds by now.
    if (status != STATUS_OK) (void)m_currentValue->MoveFrom(previous.Get());
    return status;
}

Status Parameter::GetCommittedValue(IVariant* destination) noexcept {
    if (destination == nullptr) return STATUS_INVALID_ARGUMENT;
    return destination->CopyFrom(m_committedValue.Get());
}

Status Parameter::GetDefaultValue(IVariant* destination) noexcept {
    if (destination == nullptr) return STATUS_INVALID_ARGUMENT;
    return destination->CopyFrom(m_defaultValue.Get());
}

Status Parameter::HasDefaultValue(bool* out) noexcept { return WriteOut(out, m_hasDefault); }

// Takes the same path as any other value, so the limits and the change handler apply and the
// handler may defer the commit. The setters for range, allowed values and check refuse limits that
// exclude the default.
Status Parameter::ResetToDefault() noexcept { return SetValue(m_defaultValue.Get()); }

Status Parameter::GetUserData(std::uint64_t* out) noexcept { return WriteOut(out, m_userData); }

Status Parameter::IsModified(bool* out) noexcept { return WriteOut(out, m_modified); }

// The parameter's own flag settles the answer without asking the source. Otherwise the answer is
// that of the source held as current value, which looks through its own parameters.
Status Parameter::IsModifiedDeep(bool* out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = false;
    if (m_modified) {
        *out = true;
        return STATUS_OK;
    }
    return Guarded([&] {
        Status status = STATUS_OK;
        const InterfacePtr<IInterface> object = CurrentValueSource(status);
        if (status != STATUS_OK) return status;
        if (!object) return STATUS_OK;
        const InterfacePtr<IValueSource> source = InterfaceOf<IValueSource>(object.Get());
        // An object that does not offer IValueSource has no parameters to ask about, and the
        // answer stays false.
        return source ? source->HasModifiedParametersDeep(out) : STATUS_OK;
    });
}

Status Parameter::GetExtraData(void** address, std::uint64_t* count) noexcept {
    if (address == nullptr) return STATUS_INVALID_ARGUMENT;
    *address = nullptr;
    // There is no extra data to give, so a caller gets a null address and a count of 0 together
    // with STATUS_OK.
    if (count != nullptr) *count = 0;
    return STATUS_OK;
}

Status Parameter::GetExtraFlag(bool* out) noexcept { return WriteOut(out, false); }

Status Parameter::ParameterReserved1() noexcept { return STATUS_NOT_IMPLEMENTED; }
Status Parameter::ParameterReserved2() noexcept { return STATUS_NOT_IMPLEMENTED; }
Status Parameter::ParameterReserved3() noexcept { return STATUS_NOT_IMPLEMENTED; }

// Works from the inside out: the current source commits its own parameters first, then this
// parameter copies its current value to the committed one. A failure inside the source does not
// stop the outer commit.
Status Parameter::Commit() noexcept {
    return Guarded([&] {
        Status ignored = STATUS_OK;
        const InterfacePtr<IInterface> object = CurrentValueSource(ignored);
        // Failures while finding the connection only skip the inner commit.
        if (object) {
            if (const auto connection = InterfaceOf<IValueSourceConnection>(object.Get()))
                (void)connection->CommitParameters(this);
        }
        // An unmodified parameter is left alone, so calling Commit twice is harmless. The change
        // handler is not told from here; SetValue does that for commits of its own.
        return m_modified ? CommitCurrentValue() : STATUS_OK;
    });
}

// Changes the flag and no value. Clearing it makes a later Commit skip this parameter's value,
// even where the current and committed values differ.
Status Parameter::SetModified(bool modified) noexcept {
    m_modified = modified;
    return STATUS_OK;
}

// Passes a change in another collection's parameter on to this parameter's handler. Without a
// handler, commit is not written, so the caller must have set it beforehand.
Status Parameter::ForwardChange(IParameterCollection* owner, IParameter* parameter,
                                bool* commit) noexcept {
    return m_changeHandler != nullptr ? m_changeHandler->OnValueChanged(owner, parameter, commit)
                                      : STATUS_OK;
}

Status Parameter::Serialize(IOutputArchive* archive) noexcept {
    if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        const BorrowedInterface<IOutputArchive> output(archive);
        // The value is written as a member under the parameter's name, which needs an object as
        // the archive's current scope. Just the current value is saved; the committed value, the
        // default and the declarations are not.
        if (!output.IsCurrentObject()) return STATUS_INVALID_OPERATION;
        output.AddVariant(m_name, m_currentValue.Get());
        return STATUS_OK;
    });
}

Status Parameter::Deserialize(IInputArchive* archive) noexcept {
    if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
    return ReadCurrentValue(archive, m_name);
}

// Reads into a fresh value and tests it before touching the current one, so a missing, unreadable
// or refused member leaves the parameter unchanged. Unlike SetValue it does not call the change
// handler, set the modified flag or commit.
Status Parameter::ReadCurrentValue(IInputArchive* archive, std::string_view key) noexcept {
    return Guarded([&] {
        const BorrowedInterface<IInputArchive> input(archive);
        if (!input.IsCurrentObject()) return STATUS_INVALID_OPERATION;
        const InterfacePtr<IVariant> value = NewEmptyValue();
        if (!value) return STATUS_ERROR;
        bool present = false;
        // Just a definite answer that the key is absent ends the read here. If HasKey itself
        // fails, GetVariant below decides.
        if (archive->HasKey(key.data(), key.size(), &present) == STATUS_OK && !present) {
            // The empty cause is a signal to NoteRefusal, which then writes that the document has
            // no such member.
            NoteRefusal(archive, key, "");
            return STATUS_ERROR;
        }
        if (archive->GetVariant(key.data(), key.size(), value.Get()) != STATUS_OK) {
            NoteRefusal(archive, key, "the value could not be read");
            return STATUS_ERROR;
        }
        if (!IsAcceptableValue(value.Get())) {
            NoteRefusal(archive, key, WhyNotAcceptable(value.Get()));
            return STATUS_ERROR;
        }
        if (!IsWithinLimits(value.Get())) {
            NoteRefusal(archive, key, "the value is outside its limits");
            return STATUS_ERROR;
        }
        // The source the old value held would otherwise stay connected to a
        // parameter that no longer holds it, and outlive it connected.
        (void)DisconnectValueSource(IParameter::CURRENT_VALUE);
        // Taking the value can fail (a string is copied); a read that kept
        // the old value must not report success.
        if (const Status status = m_currentValue->MoveFrom(value.Get()); status != STATUS_OK) {
            // The old value stays, so its source stays connected.
            (void)ConnectValueSource(IParameter::CURRENT_VALUE);
            return status;
        }
        (void)ConnectValueSource(IParameter::CURRENT_VALUE);
        return STATUS_OK;
    });
}

// Meant for a value that IsAcceptableValue has refused, and goes through the same cases to find
// the reason. It builds strings and can raise, so it runs inside the caller's Guarded.
std::string Parameter::WhyNotAcceptable(IVariant* value) {
    std::int64_t type = TYPE_VOID;
    if (TypeOf(value, type) != STATUS_OK) return "the value has no type";
    const auto TypeName = [](std::int64_t code) {
        return std::string(RemoveTypePrefix(DataTypeToString(static_cast<std::int32_t>(code))));
    };
    const std::string expected = m_type == TYPE_VOID
                                     ? std::string("the parameter holds only value sources")
                                     : "the parameter's type is " + TypeName(m_type);
    // Past this point the value is an interface value and the parameter does accept sources, so
    // the fault lies with the object itself and its class is worth naming.
    if (type != TYPE_INTERFACE || !m_sourceInterfaceId)
        return "a value of type " + TypeName(type) + ", where " + expected;
    InterfacePtr<IInterface> object;
    const char* name = nullptr;
    std::uint64_t length = 0;
    if (ObjectOf(value, object) != STATUS_OK || !object ||
        object->GetClassName(&name, &length) != STATUS_OK || name == nullptr)
        return "an object the parameter does not accept";
    return "an object of class \"" + std::string(name, length) +
           "\", which lacks the interface the parameter accepts";
}

// Notes are optional: an archive without IInputArchiveNotes gets none, and the caller's status is
// the same either way. For example, class Lamp with parameter Level, read under the key Power,
// gives: Lamp: parameter "Level" refused its member "Power": the value is outside its limits.
void Parameter::NoteRefusal(IInputArchive* archive, std::string_view key,
                            const std::string& cause) {
    const InterfacePtr<IInputArchiveNotes> notes = InterfaceOf<IInputArchiveNotes>(archive);
    if (!notes) return;
    std::string note;
    const char* name = nullptr;
    std::uint64_t length = 0;
    // A parameter without an owner, or whose owner gives no class name, is noted without the
    // leading class name.
    if (m_owner != nullptr && m_owner->GetClassName(&name, &length) == STATUS_OK &&
        name != nullptr && length != 0)
        note.append(name, length).append(": ");
    note += "parameter \"" + m_name + "\" ";
    if (cause.empty()) {
        note += "has no member in the document";
    } else {
        note += "refused its member";
        // The key is named just when it differs from the parameter's name, as it can when
        // DeserializeFrom reads an older document.
        if (key != m_name) note.append(" \"").append(key) += '"';
        note += ": " + cause;
    }
    (void)notes->AddNote(NOTE_REFUSED, note.data(), note.size());
}

Status Parameter::IsTransient(bool* out) noexcept {
    return WriteOut(out, m_transient == TRANSIENT);
}

// --- Declarations and their description -------------------------------------

namespace {

// An empty conversion result is taken as the sign of malformed text. Empty text also converts to
// nothing, so it is let through before that test.
bool IsUtf8(std::string_view text) noexcept { return text.empty() || !Utf8ToUtf16(text).empty(); }

// A copy of value with a reference of its own; null for a null value.
InterfacePtr<IVariant> CopyOf(IVariant* value) {
    // Raises when the copy fails, so the calls stand inside Guarded. A null result then means just
    // that no value was given.
    InterfacePtr<IVariant> copy;
    if (value != nullptr) CHECK_STATUS(value->MakeCopy(copy.Put()));
    return copy;
}

// Copies a declared value out, or clears the destination when none is declared.
Status CopyOut(const InterfacePtr<IVariant>& declared, IVariant* destination) noexcept {
    // Clearing lets a caller tell an undeclared value from a declared one without a separate
    // status.
    return declared ? destination->CopyFrom(declared.Get()) : destination->Clear();
}

// Hands out a pointer into text, so the string must outlive the call and the pointer lasts until
// that string is changed. Unlike GetName, the length is required.
Status TextOut(const std::string& text, const char** out, std::uint64_t* length) noexcept {
    if (out == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = text.c_str();
    *length = text.size();
    return STATUS_OK;
}

}  // namespace

// Makes the declaration on first use, so a parameter without declarations carries none. The
// allocation can raise, so the setters call this inside Guarded; getters test m_declaration
// instead and do not create it.
Parameter::Declaration& Parameter::Declared() {
    if (!m_declaration) m_declaration = std::make_unique<Declaration>();
    return *m_declaration;
}

bool Parameter::IsWithinLimits(IVariant* value) noexcept {
    if (!m_declaration) return true;
    const Declaration& declared = *m_declaration;
    return IsWithin(value, declared.minimum.Get(), declared.maximum.Get(), declared.allowedValues,
                    declared.check.Get());
}

// Takes the limits as arguments so that SetRange and SetAllowedValues can test the default against
// limits not stored yet. The limits add up: with a range of 0 to 10 and allowed values 1, 2 and 5,
// 12 fails the range, 3 passes it but is not listed, and 5 goes on to the check.
bool Parameter::IsWithin(IVariant* value, IVariant* minimum, IVariant* maximum,
                         const std::vector<InterfacePtr<IVariant>>& allowedValues,
                         IParameterValueCheck* check) noexcept {
    std::int64_t type = TYPE_VOID;
    if (value == nullptr || TypeOf(value, type) != STATUS_OK) return false;
    // Ranges and allowed values are of plain values; a value source meets
    // only the hook.
    if (type != TYPE_INTERFACE) {
        if (minimum != nullptr || maximum != nullptr) {
            // With either bound declared, a value that gives no number is refused.
            const std::optional<Number> number = NumberOf(value);
            // A NaN is in order with nothing, so it lies within no range.
            if (!number || (minimum != nullptr && !InOrder(NumberOf(minimum), number)) ||
                (maximum != nullptr && !InOrder(number, NumberOf(maximum))))
                return false;
        }
        // An empty list means no restriction, not that nothing is allowed.
        if (!allowedValues.empty()) {
            bool listed = false;
            for (const InterfacePtr<IVariant>& allowed : allowedValues)
                listed = listed || SameValue(value, allowed.Get());
            if (!listed) return false;
        }
    }
    // The check runs last and sees plain values that have met the other limits already. Any status
    // but STATUS_OK refuses the value.
    return check == nullptr || check->CheckValue(this, value) == STATUS_OK;
}

// The member pointer picks the text to replace, so the description and the unit share these tests.
// Null with length 0 stands for empty text, which takes an earlier declaration back; the text is
// copied.
Status Parameter::DeclareText(std::string Declaration::*field, const char* text,
                              std::uint64_t length) noexcept {
    if (text == nullptr && length != 0) return STATUS_INVALID_ARGUMENT;
    const std::string_view declared(text != nullptr ? text : "", length);
    if (!IsUtf8(declared)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        Declared().*field = std::string(declared);
        return STATUS_OK;
    });
}

Status Parameter::SetDescription(const char* text, std::uint64_t length) noexcept {
    return DeclareText(&Declaration::description, text, length);
}

Status Parameter::SetUnit(const char* text, std::uint64_t length) noexcept {
    return DeclareText(&Declaration::unit, text, length);
}

// A null bound leaves that side open, and two null bounds remove the range. Nothing is stored
// until the tests have passed, so a refused range leaves the earlier one in force.
Status Parameter::SetRange(IVariant* minimum, IVariant* maximum) noexcept {
    if (!IsNumericScalar(m_type)) return STATUS_INVALID_OPERATION;
    return Guarded([&] {
        for (IVariant* bound : {minimum, maximum}) {
            std::int64_t type = TYPE_VOID;
            // A bound must have exactly the parameter's type and give a number, since IsWithin
            // compares numbers.
            if (bound != nullptr &&
                (TypeOf(bound, type) != STATUS_OK || type != m_type || !NumberOf(bound)))
                return STATUS_INVALID_ARGUMENT;
        }
        // Refuses a reversed range such as 10 to 0, within which no value could lie.
        if (minimum != nullptr && maximum != nullptr &&
            !InOrder(NumberOf(minimum), NumberOf(maximum)))
            return STATUS_INVALID_ARGUMENT;
        InterfacePtr<IVariant> lowest = CopyOf(minimum), highest = CopyOf(maximum);
        const Declaration* declared = m_declaration.get();
        // Tests the default against the new range together with the allowed values and check
        // declared earlier, so these setters can be called in any order. The current value is not
        // tested again.
        if (!IsWithin(m_defaultValue.Get(), lowest.Get(), highest.Get(),
                      declared ? declared->allowedValues : std::vector<InterfacePtr<IVariant>>{},
                      declared ? declared->check.Get() : nullptr))
            return STATUS_INVALID_ARGUMENT;
        Declaration& declaration = Declared();
        declaration.minimum = std::move(lowest);
        declaration.maximum = std::move(highest);
        return STATUS_OK;
    });
}

// A step must be positive and of the parameter's type; null removes it. IsWithin does not look at
// it, so with a step of 5 the value 7 is still accepted: the step is a description for callers,
// not a limit.
Status Parameter::SetStep(IVariant* step) noexcept {
    if (!IsNumericScalar(m_type)) return STATUS_INVALID_OPERATION;
    return Guarded([&] {
        std::int64_t type = TYPE_VOID;
        if (step != nullptr &&
            (TypeOf(step, type) != STATUS_OK || type != m_type || !IsPositive(NumberOf(step))))
            return STATUS_INVALID_ARGUMENT;
        InterfacePtr<IVariant> copy = CopyOf(step);
        Declared().step = std::move(copy);
        return STATUS_OK;
    });
}

// Replaces the whole list; a count of 0 removes the restriction. Numbers and strings alone can be
// listed.
Status Parameter::SetAllowedValues(IVariant* const* values, std::uint64_t count) noexcept {
    if (!IsNumericScalar(m_type) && m_type != TYPE_STRING) return STATUS_INVALID_OPERATION;
    if (values == nullptr && count != 0) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        std::vector<InterfacePtr<IVariant>> allowed;
        // The count comes from the caller, so this allocation can fail, which is one reason for
        // the surrounding Guarded.
        allowed.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::int64_t type = TYPE_VOID;
            // One bad entry refuses the whole list, and the earlier list stays because the new one
            // is built to the side.
            if (values[i] == nullptr || TypeOf(values[i], type) != STATUS_OK || type != m_type)
                return STATUS_INVALID_ARGUMENT;
            allowed.push_back(CopyOf(values[i]));
        }
        const Declaration* declared = m_declaration.get();
        // The default must itself be listed: a default of 4 makes the list 1, 2 refused.
        if (!IsWithin(m_defaultValue.Get(), declared ? declared->minimum.Get() : nullptr,
                      declared ? declared->maximum.Get() : nullptr, allowed,
                      declared ? declared->check.Get() : nullptr))
            return STATUS_INVALID_ARGUMENT;
        Declared().allowedValues = std::move(allowed);
        return STATUS_OK;
    });
}

// Null removes the check. A new one is called at once with the default value and is stored if it
// accepts it, so it must be ready to answer before this call.
Status Parameter::SetValueCheck(IParameterValueCheck* check) noexcept {
    return Guarded([&] {
        InterfacePtr<IParameterValueCheck> held(check);
        if (check != nullptr && check->CheckValue(this, m_defaultValue.Get()) != STATUS_OK)
            return STATUS_INVALID_ARGUMENT;
        Declared().check = std::move(held);
        return STATUS_OK;
    });
}

Status Parameter::SetAddedInVersion(std::uint32_t version) noexcept {
    return Guarded([&] {
        Declared().addedInVersion = version;
        return STATUS_OK;
    });
}

Status Parameter::AddFormerName(const char* name, std::uint64_t length) noexcept {
    if (name == nullptr || length == 0) return STATUS_INVALID_ARGUMENT;
    const std::string_view former(name, length);
    // The present name is no former name: both would be the same key in a document.
    if (former == m_name || !IsUtf8(former)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        std::vector<std::string>& names = Declared().formerNames;
        // Declaring a known name again succeeds without adding it, so the count does not grow.
        for (const std::string& known : names)
            if (known == former) return STATUS_OK;
        names.emplace_back(former);
        return STATUS_OK;
    });
}

// Reads the value from a key the caller chooses, such as a former name. The list of former names
// is not searched here, so the caller must find out which key the document has.
Status Parameter::DeserializeFrom(IInputArchive* archive, const char* key,
                                  std::uint64_t keyLength) noexcept {
    if (archive == nullptr || key == nullptr || keyLength == 0) return STATUS_INVALID_ARGUMENT;
    return ReadCurrentValue(archive, std::string_view(key, keyLength));
}

Status Parameter::GetDescription(const char** text, std::uint64_t* length) noexcept {
    // Static because the pointer handed out must stay valid after the call returns.
    static const std::string none;
    return TextOut(m_declaration ? m_declaration->description : none, text, length);
}

Status Parameter::GetUnit(const char** text, std::uint64_t* length) noexcept {
    static const std::string none;
    return TextOut(m_declaration ? m_declaration->unit : none, text, length);
}

// Either destination may be null to skip that bound, and a bound that is not declared clears its
// destination. If copying the minimum fails, the maximum is not written.
Status Parameter::GetRange(IVariant* minimum, IVariant* maximum) noexcept {
    static const InterfacePtr<IVariant> none;
    for (auto [destination, declared] :
         {std::pair{minimum, m_declaration ? &m_declaration->minimum : &none},
          std::pair{maximum, m_declaration ? &m_declaration->maximum : &none}}) {
        if (destination == nullptr) continue;
        if (const Status status = CopyOut(*declared, destination); status != STATUS_OK)
            return status;
    }
    return STATUS_OK;
}

Status Parameter::GetStep(IVariant* step) noexcept {
    if (step == nullptr) return STATUS_INVALID_ARGUMENT;
    return m_declaration ? CopyOut(m_declaration->step, step) : step->Clear();
}

Status Parameter::GetAllowedValueCount(std::uint64_t* count) noexcept {
    return WriteOut(count, m_declaration ? m_declaration->allowedValues.size() : 0);
}

Status Parameter::GetAllowedValue(std::uint64_t index, IVariant* value) noexcept {
    if (value == nullptr) return STATUS_INVALID_ARGUMENT;
    // Without a declaration any index is past the end, so it gives STATUS_NOT_FOUND like an index
    // equal to the count.
    if (!m_declaration || index >= m_declaration->allowedValues.size()) return STATUS_NOT_FOUND;
    return value->CopyFrom(m_declaration->allowedValues[index].Get());
}

Status Parameter::HasValueCheck(bool* out) noexcept {
    return WriteOut(out, m_declaration && m_declaration->check);
}

Status Parameter::GetAddedInVersion(std::uint32_t* out) noexcept {
    // The answer 0 stands for no declared version, so a version declared as 0 cannot be told from
    // none.
    return WriteOut(out, m_declaration ? m_declaration->addedInVersion : 0);
}

Status Parameter::GetFormerNameCount(std::uint64_t* count) noexcept {
    return WriteOut(count, m_declaration ? m_declaration->formerNames.size() : 0);
}

Status Parameter::GetFormerName(std::uint64_t index, const char** text,
                                std::uint64_t* length) noexcept {
    if (text == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
    if (!m_declaration || index >= m_declaration->formerNames.size()) return STATUS_NOT_FOUND;
    // Adding another former name can move the stored strings, so the pointer should not be kept
    // across AddFormerName.
    return TextOut(m_declaration->formerNames[index], text, length);
}

// The id is filled in even when no interface is accepted, so accepts is what tells the two cases
// apart.
Status Parameter::GetAcceptedInterface(UUID* id, bool* accepts) noexcept {
    if (id != nullptr) *id = m_sourceInterfaceId.value_or(UUID{});
    if (accepts != nullptr) *accepts = m_sourceInterfaceId.has_value();
    return STATUS_OK;
}

// Makes the tests of SetValue in the same order without changing the parameter, so a caller can
// try a value first. A declared check is called here too.
Status Parameter::CheckValue(IVariant* value) noexcept {
    if (value == nullptr) return STATUS_INVALID_ARGUMENT;
    return IsAcceptableValue(value) && IsWithinLimits(value) ? STATUS_OK : STATUS_INVALID_ARGUMENT;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE

namespace zu::common::inline ZU_INLINE_NAMESPACE {

using abi::ZU_IMPL_NAMESPACE::Parameter;

// The short form makes a parameter that is not transient and otherwise behaves as the one below.
abi::IParameter* MakeParameter(std::string_view name, DataType type,
                               const std::optional<UUID>& sourceInterfaceId,
                               abi::IParameterCollection* owner, std::uint64_t userData,
                               abi::IVariant* defaultValue,
                               abi::IParameterChangeHandler* changeHandler) noexcept {
    return MakeParameter(name, type, sourceInterfaceId, owner, userData, defaultValue,
                         changeHandler, abi::NOT_TRANSIENT);
}

// Gives null for an empty name, a null default, a name that is not UTF-8, or a constructor that
// raises, as when the default's source cannot be connected. The result is released with
// DeleteParameter.
abi::IParameter* MakeParameter(std::string_view name, DataType type,
                               const std::optional<UUID>& sourceInterfaceId,
                               abi::IParameterCollection* owner, std::uint64_t userData,
                               abi::IVariant* defaultValue,
                               abi::IParameterChangeHandler* changeHandler,
                               abi::Transient transient) noexcept {
    // A name is a document's key: one that is not UTF-8 could be written
    // into no document.
    if (name.empty() || defaultValue == nullptr || Utf8ToUtf16(name).empty()) return nullptr;
    // The function is noexcept, so an exception that left it would end the program.
    try {
        // The new-expression frees the memory when the constructor raises.
        return new Parameter(name, type, sourceInterfaceId, owner, userData, defaultValue,
                             changeHandler, transient);
    } catch (...) {
        return nullptr;
    }
}

void DeleteParameter(abi::IParameter* parameter) noexcept {
    // Only pointers from MakeParameter are accepted, so this is a Parameter.
    delete static_cast<Parameter*>(parameter);
}

}  // namespace zu::common::inline ZU_INLINE_NAMESPACE
