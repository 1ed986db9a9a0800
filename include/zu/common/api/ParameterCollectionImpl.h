#pragma once

/// \file
/// ParameterCollectionImpl: the mixin that keeps an object's parameters and
/// answers IParameterCollection.
///
///     class Settings final : public ParameterCollectionBase<Settings, ISettings> {
///     public:
///         static constexpr std::string_view ClassName = "example::Settings";
///         Settings() {
///             CHECK_STATUS(AddParameter("Count", TYPE_INT32, std::nullopt, 0,
///                                       MakeVariant(1).Get()));
///         }
///     };

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/AbiVersion.h"

#include "zu/common/api/Guarded.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/IParameter.h"
#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IParameterDeclaration.h"
#include "zu/common/api/IParameterDescription.h"
#include "zu/common/api/IParameterExt.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IValueSourceConnection.h"
#include "zu/common/api/ImplementWithMixins.h"
#include "zu/common/api/MakeParameter.h"

namespace zu::common::detail {

/// Whether the interface list List holds I.
template <class I, class List>
struct ListHolds;
template <class I, class... L>
struct ListHolds<I, InterfaceList<L...>> : std::bool_constant<(std::is_same_v<I, L> || ...)> {};

/// The version of a class of a component: Impl::Version when the class
/// declares `static constexpr std::uint32_t Version`, else 1.
template <class Impl, class = void>
struct ClassVersionOf : std::integral_constant<std::uint32_t, 1> {};
template <class Impl>
struct ClassVersionOf<Impl, std::void_t<decltype(Impl::Version)>>
    : std::integral_constant<std::uint32_t, Impl::Version> {};

}  // namespace zu::common::detail

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

template <class Impl, class List, class Base>
class ParameterCollectionImpl;

/// The persistence of a plain parameter collection: its non-transient
/// parameters in the object member "Parameters", written and read as a value
/// source writes and reads its own, so that what is saved reads back. A value
/// source (its list holds IValueSourceConnection) does without this layer:
/// ValueSourceImpl writes and reads its parameters itself.
/// Threads: one thread at a time, as the object it belongs to.
template <class Collection, class List, class Base>
class CollectionPersistence : public Base {
    static_assert(zu::common::detail::ListHolds<ISerializable, List>::value,
                  "a parameter collection is written into documents: list ISerializable "
                  "among its interfaces, after the primary one");

public:
    /// Writes the non-transient parameters, in index order, into the object
    /// member "Parameters"; a parameter that cannot be written fails the
    /// write. Null archive: STATUS_INVALID_ARGUMENT.
    Status Serialize(IOutputArchive* archive) noexcept override {
        if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
        return static_cast<Collection*>(this)->WriteParameters(archive);
    }

    /// Reads the non-transient parameters from the object member
    /// "Parameters" as ValueSourceImpl::ReadParameters does. Null archive:
    /// STATUS_INVALID_ARGUMENT; the current value not an object: STATUS_ERROR.
    Status Deserialize(IInputArchive* archive) noexcept override {
        if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            const InterfacePtr<IInputArchive> input(archive);
            if (!input.IsCurrentObject()) return STATUS_ERROR;
            return static_cast<Collection*>(this)->ReadParameterMembers(input);
        });
    }

    /// Always false: the collection is written. Null out:
    /// STATUS_INVALID_ARGUMENT.
    Status IsTransient(bool* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = false;
        return STATUS_OK;
    }

protected:
    CollectionPersistence() = default;
};

/// What ParameterCollectionImpl derives from: Base itself for a value source,
/// the persistence layer over Base for a plain collection.
template <class Impl, class List, class Base>
using CollectionBase = std::conditional_t<
    zu::common::detail::ListHolds<IValueSourceConnection, List>::value, Base,
    CollectionPersistence<ParameterCollectionImpl<Impl, List, Base>, List, Base>>;

/// Mixin keeping the parameters of Impl in insertion order and by name, and
/// answering the collection operations; Base is the mixin below it (at the
/// bottom BaseImplementInterface<Impl, List>). The collection owns its
/// parameters and destroys them, in index order, with itself. A plain
/// collection (one that is no value source) lists ISerializable and writes
/// its parameters into documents as a value source does.
/// Threads: one thread at a time uses the collection and its parameters; references to the object
/// may be added and released from any thread.
template <class Impl, class List, class Base>
class ParameterCollectionImpl : public CollectionBase<Impl, List, Base> {
    friend CollectionPersistence<ParameterCollectionImpl, List, Base>;

public:
    ParameterCollectionImpl(const ParameterCollectionImpl&) = delete;
    ParameterCollectionImpl& operator=(const ParameterCollectionImpl&) = delete;

    /// The number of parameters. Null count: STATUS_INVALID_ARGUMENT.
    Status GetParameterCount(std::uint64_t* count) noexcept override {
        if (count == nullptr) return STATUS_INVALID_ARGUMENT;
        *count = m_entries.size();
        return STATUS_OK;
    }

    /// STATUS_NOT_IMPLEMENTED: the slot is kept for later versions.
    Status CollectionReserved1() noexcept override { return STATUS_NOT_IMPLEMENTED; }
    /// STATUS_NOT_IMPLEMENTED: the slot is kept for later versions.
    Status CollectionReserved2() noexcept override { return STATUS_NOT_IMPLEMENTED; }
    /// STATUS_NOT_IMPLEMENTED: the slot is kept for later versions.
    Status CollectionReserved3() noexcept override { return STATUS_NOT_IMPLEMENTED; }

    /// The parameter at index, without a reference (parameters count none).
    /// Null out: STATUS_INVALID_ARGUMENT; otherwise out is null on failure,
    /// STATUS_NOT_FOUND for an index not below the count.
    Status GetParameter(std::uint64_t index, IParameter** out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = nullptr;
        if (index >= m_entries.size()) return STATUS_NOT_FOUND;
        return HandOut(m_entries[index], out);
    }

    /// The parameter whose name is the nameLength bytes at name, as
    /// GetParameter gives it. Null out, null name or length 0:
    /// STATUS_INVALID_ARGUMENT; no such name: STATUS_NOT_FOUND with out null.
    Status FindParameter(const char* name, std::uint64_t nameLength,
                         IParameter** out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = nullptr;
        if (name == nullptr || nameLength == 0) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            const auto found = FindName(std::string_view(name, nameLength));
            if (found == m_nameIndex.end()) return STATUS_NOT_FOUND;
            return HandOut(m_entries[found->second], out);
        });
    }

    /// Whether any parameter's IsModified answers true (a failing call counts
    /// as false). Null out: STATUS_INVALID_ARGUMENT.
    Status HasModifiedParameters(bool* out) noexcept override {
        return AnyParameter(out, &IParameter::IsModified);
    }

    /// As HasModifiedParameters, with IsModifiedDeep, so that changes inside
    /// value sources held by the parameters count too.
    Status HasModifiedParametersDeep(bool* out) noexcept override {
        return AnyParameter(out, &IParameter::IsModifiedDeep);
    }

protected:
    /// One parameter, seen through the three interfaces the collection uses.
    /// Threads: part of the collection, used as it is.
    struct Entry {
        InterfacePtr<IParameter> parameter;     ///< The parameter, owned.
        IParameterExt* extension = nullptr;     ///< Its IParameterExt, not counted.
        ISerializable* serializable = nullptr;  ///< Its ISerializable, not counted.
    };

    ParameterCollectionImpl() = default;

    ~ParameterCollectionImpl() {
        for (Entry& entry : m_entries) {
            IParameter* parameter = entry.parameter.Get();
            entry.parameter.Reset();
            DeleteParameter(parameter);
            entry.extension = nullptr;
            entry.serializable = nullptr;
        }
    }

    /// Takes ownership of a parameter made by MakeParameter and appends it.
    /// A null parameter or a name that is already taken gives
    /// STATUS_INVALID_ARGUMENT, a failure to store it STATUS_ERROR; a
    /// parameter that is not appended is destroyed, and the collection is left
    /// as it was.
    Status AdoptParameter(IParameter* parameter) noexcept {
        std::unique_ptr<IParameter, ParameterDeleter> owned(parameter);
        if (!owned) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            const char* text = nullptr;
            std::uint64_t length = 0;
            if (const Status status = owned->GetName(&text, &length); status != STATUS_OK)
                return status;
            std::string name(text, length);
            if (m_nameIndex.find(name) != m_nameIndex.end()) return STATUS_INVALID_ARGUMENT;
            InterfacePtr<IParameter> held(owned.get());
            Entry entry{held, held.template Query<IParameterExt>(),
                        held.template Query<ISerializable>()};
            m_entries.reserve(m_entries.size() + 1);
            m_nameIndex.emplace(std::move(name), m_entries.size());
            // Cannot raise: the room was reserved.
            m_entries.push_back(std::move(entry));
            owned.release();
            return STATUS_OK;
        });
    }

    /// The entries in index order; the collection keeps them until it is
    /// destroyed.
    const std::vector<Entry>& Entries() const noexcept { return m_entries; }

    /// Writes the non-transient parameters, in index order, into the object
    /// member "Parameters", and the class's version into "$Version" when it
    /// declares one above 1 (Impl::Version). A parameter that cannot be
    /// written does not stop the others, but the write fails: its document
    /// would not read back.
    Status WriteParameters(IOutputArchive* archive) noexcept {
        return Guarded([&] {
            const InterfacePtr<IOutputArchive> output(archive);
            constexpr std::uint32_t version = zu::common::detail::ClassVersionOf<Impl>::value;
            static_assert(version > 0, "a class's versions count from 1");
            if constexpr (version > 1) output.AddIntegral(kVersionKey, version);
            auto scope = output.BeginObjectScope("Parameters");
            Status result = STATUS_OK;
            for (const Entry& entry : m_entries)
                if (entry.serializable != nullptr && !IsTransientEntry(entry) &&
                    entry.serializable->Serialize(archive) != STATUS_OK)
                    result = STATUS_ERROR;
            scope.Leave();
            return result;
        });
    }

    /// Reads the non-transient parameters, in index order, from the object
    /// member "Parameters". A missing or non-object member: STATUS_ERROR; the
    /// first parameter that fails stops the read with its status (those
    /// before it keep their new values); members naming no parameter are
    /// ignored. A document of a later version than the class's
    /// ("$Version", 1 when absent) is refused with STATUS_ERROR. A parameter
    /// whose member is missing is read under a former name it declares, or,
    /// when it declares a version that added it later than the document's,
    /// keeps its value. Each of these is noted in the archive's
    /// IInputArchiveNotes, and so is the parameter that stops the read.
    /// Raises what the archive's wrappers raise.
    Status ReadParameterMembers(const InterfacePtr<IInputArchive>& archive) {
        constexpr std::uint32_t classVersion = zu::common::detail::ClassVersionOf<Impl>::value;
        const std::uint32_t version = archive.HasValue(kVersionKey)
                                          ? archive.template GetScalar<std::uint32_t>(kVersionKey)
                                          : 1;
        if (version == 0 || version > classVersion) {
            Note(archive, NOTE_TOO_NEW,
                 ": written by version " + std::to_string(version) + ", which version " +
                     std::to_string(classVersion) + " of the class does not read");
            return STATUS_ERROR;
        }
        auto scope = archive.Begin("Parameters");
        if (!archive.IsCurrentObject()) return STATUS_ERROR;
        for (const Entry& entry : m_entries) {
            if (IsTransientEntry(entry)) continue;
            if (entry.serializable == nullptr) return STATUS_INVALID_OPERATION;
            if (const Status status = ReadParameter(archive, entry, version); status != STATUS_OK)
                return status;
        }
        scope.Leave();
        return STATUS_OK;
    }

    /// Whether the entry's parameter asks to be left out of archives.
    static bool IsTransientEntry(const Entry& entry) noexcept {
        bool transient = false;
        return entry.serializable != nullptr &&
               entry.serializable->IsTransient(&transient) == STATUS_OK && transient;
    }

private:
    static constexpr std::string_view kVersionKey = "$Version";

    /// Adds a note naming the class to the archive, when it takes notes.
    static void Note(const InterfacePtr<IInputArchive>& archive, ReadingNoteKind kind,
                     const std::string& text) {
        const std::string note = std::string(Impl::ClassName) + text;
        if (const auto notes = archive.template TryAs<IInputArchiveNotes>())
            (void)notes->AddNote(kind, note.data(), note.size());
    }

    /// How many notes the archive holds; 0 when it takes none.
    static std::uint64_t NoteCount(const InterfacePtr<IInputArchive>& archive) {
        std::uint64_t count = 0;
        if (const auto notes = archive.template TryAs<IInputArchiveNotes>())
            (void)notes->GetNoteCount(&count);
        return count;
    }

    /// Whether the current object of the archive has the member.
    static bool HasMember(const InterfacePtr<IInputArchive>& archive, std::string_view key) {
        bool has = false;
        return archive->HasKey(key.data(), key.size(), &has) == STATUS_OK && has;
    }

    /// Reads one parameter from a document of the given version.
    static Status ReadParameter(const InterfacePtr<IInputArchive>& archive, const Entry& entry,
                                std::uint32_t version) {
        const char* text = nullptr;
        std::uint64_t length = 0;
        CHECK_STATUS(entry.parameter->GetName(&text, &length));
        const std::string name(text, length);
        const auto description = entry.parameter.template TryAs<IParameterDescription>();
        if (!HasMember(archive, name) && description) {
            std::uint64_t formerNames = 0;
            CHECK_STATUS(description->GetFormerNameCount(&formerNames));
            for (std::uint64_t i = 0; i < formerNames; ++i) {
                CHECK_STATUS(description->GetFormerName(i, &text, &length));
                const std::string former(text, length);
                if (!HasMember(archive, former)) continue;
                const auto declaration = entry.parameter.template TryAs<IParameterDeclaration>();
                const std::uint64_t notes = NoteCount(archive);
                const Status status =
                    declaration ? declaration->DeserializeFrom(archive.Get(), text, length)
                                : STATUS_NO_INTERFACE;
                // A parameter that refused the member has said why.
                if (status == STATUS_OK || NoteCount(archive) == notes)
                    Note(archive, status == STATUS_OK ? NOTE_RENAMED : NOTE_REFUSED,
                         ": parameter \"" + name + "\" " +
                             (status == STATUS_OK ? "was read from its former name \""
                                                  : "could not be read from its former name \"") +
                             former + "\"");
                return status;
            }
            std::uint32_t addedIn = 0;
            CHECK_STATUS(description->GetAddedInVersion(&addedIn));
            if (addedIn > version) {
                Note(archive, NOTE_DEFAULTED,
                     ": parameter \"" + name + "\", added in version " + std::to_string(addedIn) +
                         ", is missing from a version " + std::to_string(version) +
                         " document; it keeps its value");
                return STATUS_OK;
            }
        }
        const std::uint64_t notes = NoteCount(archive);
        const Status status = entry.serializable->Deserialize(archive.Get());
        // A parameter that refused its member has said why.
        if (status != STATUS_OK && NoteCount(archive) == notes)
            Note(archive, NOTE_REFUSED,
                 ": parameter \"" + name + "\" " +
                     (HasMember(archive, name) ? "refused its member (a value of another type, "
                                                 "outside its limits, or unreadable)"
                                               : "has no member in the document"));
        return status;
    }

    struct ParameterDeleter {
        void operator()(IParameter* parameter) const noexcept { DeleteParameter(parameter); }
    };

    /// Lookups by a view of the name, without building a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };

    /// A lookup by a view of the name. Before C++20 the map looks up only by
    /// its own key type, so the name is copied (which may raise).
    auto FindName(std::string_view name) const {
#if defined(__cpp_lib_generic_unordered_lookup)
        return m_nameIndex.find(name);
#else
        return m_nameIndex.find(std::string(name));
#endif
    }

    static Status HandOut(const Entry& entry, IParameter** out) noexcept {
        return Guarded([&] {
            *out = entry.parameter.template Query<IParameter>();
            return *out != nullptr ? STATUS_OK : STATUS_ERROR;
        });
    }

    /// Whether any parameter answers true; a parameter whose call fails counts
    /// as false.
    Status AnyParameter(bool* out, Status (IParameter::*query)(bool*) noexcept) noexcept {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = false;
        for (const Entry& entry : m_entries) {
            bool answer = false;
            if ((entry.parameter.Get()->*query)(&answer) == STATUS_OK && answer) {
                *out = true;
                break;
            }
        }
        return STATUS_OK;
    }

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_nameIndex;
};

/// A parameter collection whose primary interface is Primary (an interface
/// of the component's own, derived from IParameterCollection), written to and
/// read from documents, for a class with parameters but no value-source
/// behaviour; it fixes the interface list.
template <class Impl, class Primary>
class ParameterCollectionBase
    : public ImplementWithMixins<Impl, zu::common::detail::InterfaceList<Primary, ISerializable>,
                                 ParameterCollectionImpl> {
    static_assert(std::is_base_of_v<IParameterCollection, Primary>,
                  "the primary interface of a parameter collection derives from "
                  "IParameterCollection");

protected:
    ParameterCollectionBase() = default;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
