#include "types/InterfacePolicy.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DocumentFormat.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "foundation/BorrowedInterface.h"
#include "foundation/InterfaceOf.h"
#include "foundation/NestingGuard.h"
#include "types/ClassIdText.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/ICloneable.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/ISerializable.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

using Reference = InterfacePtr<IInterface>;

using document::kAddressKey;
using document::kClassIdKey;
using document::kClassKey;

// The clones of held objects in progress on this thread: a held object that
// holds objects in turn clones them inside its own Clone.
thread_local std::size_t t_cloneNesting = 0;

// The source's object with the reference that GetInterface hands out.
Status ReadSource(IVariant* source, Reference& object) noexcept {
    return source->GetInterface(object.Put());
}

// The members of a non-null object, inside its scope.
Status WriteObject(const BorrowedInterface<IOutputArchive>& output, const Reference& object) {
    const char* name = nullptr;
    std::uint64_t nameLength = 0;
    if (const Status status = object->GetClassName(&name, &nameLength); status != STATUS_OK)
        return status;
    UUID classId{};
    if (const Status status = object->GetClassUuid(&classId); status != STATUS_OK) return status;
    output.AddString(kClassKey, std::string_view(name, name != nullptr ? nameLength : 0));
    output.AddString(kClassIdKey, FormatClassId(classId));
    if (ISerializable* serializable = object.Query<ISerializable>())
        return serializable->Serialize(output.Get());
    output.AddPointer(kAddressKey, object.Get());
    return STATUS_OK;
}

// How many notes the archive holds; 0 when it takes none.
std::uint64_t NoteCount(const InterfacePtr<IInputArchiveNotes>& notes) noexcept {
    std::uint64_t count = 0;
    if (notes) (void)notes->GetNoteCount(&count);
    return count;
}

// A new object made from the members of the entered scope, which has read
// its own members.
Status ReadObject(const BorrowedInterface<IInputArchive>& input, Reference& object) {
    if (!input.IsCurrentObject()) return STATUS_ERROR;
    const std::string_view classIdText = input.GetStringView(kClassIdKey);
    const std::string_view className = input.GetStringView(kClassKey);
    const UUID classId = ParseClassId(classIdText);
    if (classId == UUID{}) return STATUS_ERROR;
    const InterfacePtr<IInputArchiveNotes> notes = InterfaceOf<IInputArchiveNotes>(input.Get());
    const auto Refuse = [&notes](const std::string& note) {
        if (notes) (void)notes->AddNote(NOTE_REFUSED, note.data(), note.size());
        return STATUS_ERROR;
    };
    const std::uint64_t notesBefore = NoteCount(notes);
    Reference created;
    if (input->CreateObject(className.data(), className.size(), &classId, created.Put()) !=
            STATUS_OK ||
        !created) {
        // A factory that knew the class has noted why it could not make it.
        if (NoteCount(notes) != notesBefore) return STATUS_ERROR;
        return Refuse("no factory creates class " + std::string(className) + " (id " +
                      std::string(classIdText) + "): is the factory of its class given?");
    }
    ISerializable* serializable = created.Query<ISerializable>();
    if (serializable == nullptr)
        return Refuse(std::string(className) +
                      ": the class cannot be read from a document (it is not serializable)");
    if (const Status status = serializable->Deserialize(input.Get()); status != STATUS_OK)
        return status;
    object = std::move(created);
    return STATUS_OK;
}

}  // namespace

Status InterfacePolicy::CopyFrom(ValueStorage& storage, IVariant* source, DataType) const noexcept {
    Reference object;
    if (const Status status = ReadSource(source, object); status != STATUS_OK) return status;
    Store<Reference>(storage, std::move(object));
    return STATUS_OK;
}

Status InterfacePolicy::CloneFrom(ValueStorage& storage, IVariant* source,
                                  DataType) const noexcept {
    Reference object;
    if (const Status status = ReadSource(source, object); status != STATUS_OK) return status;
    if (object) {
        // An object without ICloneable skips this block and is shared, as CopyFrom would do.
        if (const InterfacePtr<ICloneable> cloneable = InterfaceOf<ICloneable>(object.Get())) {
            // A cycle, or a chain deeper than any document, is refused before
            // it exhausts the stack.
            const NestingGuard nesting(t_cloneNesting, kMaxCloneNesting);
            if (!nesting.Admitted()) return STATUS_ERROR;
            Reference clone;
            if (const Status status = cloneable->Clone(clone.Put()); status != STATUS_OK)
                return status;
            // Success without an object counts as an error; otherwise a non-null value would
            // silently become null.
            if (!clone) return STATUS_ERROR;
            object = std::move(clone);
        }
    }
    Store<Reference>(storage, std::move(object));
    return STATUS_OK;
}

Status InterfacePolicy::MoveFrom(ValueStorage& storage, IVariant* source, DataType) const noexcept {
    Reference object;
    if (const Status status = ReadSource(source, object); status != STATUS_OK) return status;
    // Stored before the source is cleared: the reference taken by ReadSource keeps the object
    // alive when the source drops its own.
    Store<Reference>(storage, std::move(object));
    // The source gives up its reference; what it answers changes nothing here.
    source->Clear();
    return STATUS_OK;
}

Status InterfacePolicy::GetElementCount(const ValueStorage&, DataType,
                                        std::uint64_t* count) const noexcept {
    // One element even when the reference held is null.
    return WriteOut(count, 1);
}

Status InterfacePolicy::GetElementSize(const ValueStorage&, DataType,
                                       std::uint64_t* size) const noexcept {
    // The size of the pointer, not of the object behind it: 8 bytes in a 64-bit process.
    return WriteOut(size, sizeof(IInterface*));
}

Status InterfacePolicy::Serialize(IOutputArchive* archive, DataType,
                                  const ValueStorage& storage) const noexcept {
    return Guarded([&] {
        const BorrowedInterface<IOutputArchive> output(archive);
        const Reference& object = std::get<Reference>(storage);
        if (!object) {
            output.AddNull(kDataKey);
            return STATUS_OK;
        }
        auto scope = output.BeginObjectScope(kDataKey);
        const Status status = WriteObject(output, object);
        scope.Leave();
        return status;
    });
}

Status InterfacePolicy::Deserialize(IInputArchive* archive, DataType,
                                    ValueStorage& storage) const noexcept {
    return Guarded([&] {
        const BorrowedInterface<IInputArchive> input(archive);
        Reference object;
        if (input.HasValue(kDataKey)) {
            auto scope = input.Begin(kDataKey);
            const Status status = ReadObject(input, object);
            scope.Leave();
            if (status != STATUS_OK) return status;
        }
        Store<Reference>(storage, std::move(object));
        return STATUS_OK;
    });
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
