/*
 * Reads a JSON document through calls that name a member by key or an element by index. A load
 * parses into a separate document, checks its header and swaps it in on acceptance; otherwise a
 * diagnosis is kept for the caller to fetch. Lookups start at the current value, which is the top
 * of a stack of entered containers, or the root when that stack is empty. AtMember and AtElement
 * find the value and hand it to a conversion function. A variant is read either straight from its
 * object or by calling back into this archive, whose scope stack is put back afterwards.
 */
#include "archive/JsonInputArchive.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DocumentFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "archive/DocumentLimits.h"
#include "archive/JsonDocumentParser.h"
#include "archive/JsonElements.h"
#include "foundation/InterfaceOf.h"
#include "foundation/NestingGuard.h"
#include "foundation/ValueMemberReading.h"
#include "foundation/WriteOut.h"
#include "platform/Platform.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/ISerializable.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

using Kind = JsonElementCodec::Kind;

namespace {

// The CreateObject calls in progress on this thread, of any archive.
thread_local std::size_t t_createObjectNesting = 0;

// An empty key counts as missing, so a member whose name is the empty string cannot be reached by
// key through this archive.
bool KeyMissing(const char* key, std::uint64_t keyLength) noexcept {
    return key == nullptr || keyLength == 0;
}

// A type outside the enumeration gets the empty codec, whose kind is None, so it fails this test.
// Callers must pass it before using a codec, because the empty codec's read pointer is null.
bool HasKind(DataType type, Kind kind) noexcept { return ElementCodecOf(type).kind == kind; }

// Needs a type of scalar kind. A bool takes only true or false here, not 0 or 1, and out is
// written only when the conversion succeeds.
Status ReadScalar(const JsonValue& value, DataType type, void* out) {
    return ElementCodecOf(type).read(value, false, out) ? STATUS_OK : STATUS_ERROR;
}

// Floating-point numbers are refused, even whole ones, whereas a scalar integer read truncates
// them. A negative integer keeps its 64 bits, so -1 becomes 0xFFFFFFFFFFFFFFFF.
Status ReadPointer(const JsonValue& value, std::uint64_t* out) {
    if (value.Kind() == JsonKind::Unsigned)
        *out = value.Unsigned();
    else if (value.Kind() == JsonKind::Integer)
        *out = static_cast<std::uint64_t>(value.Integer());
    else
        return STATUS_ERROR;
    return STATUS_OK;
}

// The pointer handed out leads into the document's nodes or text blocks, not into value, so it
// outlives the JsonValue but not the document's contents. Callers must go by the length: a string
// of exactly 8 bytes fills the node's short text and leaves no room there for a terminator.
Status ReadStringView(const JsonValue& value, const char** data, std::uint64_t* length) {
    if (!value.IsString()) return STATUS_ERROR;
    const std::string_view text = value.String();
    *data = text.data();
    *length = text.size();
    return STATUS_OK;
}

// Converts count elements of an array into consecutive elements at out.
bool ReadElements(const JsonValue& elements, const JsonElementCodec& codec, std::uint64_t count,
                  bool boolFromNumber, unsigned char* out) {
    // Element does not check its index, so count must not exceed the array's size. A failure
    // part-way leaves the earlier elements already written to out, which is why callers pass a
    // temporary buffer.
    for (std::uint64_t index = 0; index < count; ++index)
        if (!codec.read(elements.Element(index), boolFromNumber, out + index * codec.elementSize))
            return false;
    return true;
}

// Reads the first fixedCount elements and ignores the rest: a record of 3 elements takes 1, 2, 3
// from [1, 2, 3, 4], while [1, 2] is refused. Unlike scalar and array reads, it lets numbers stand
// for bool elements.
Status ReadAggregate(const JsonValue& elements, DataType type, void* buffer) {
    const JsonElementCodec& codec = ElementCodecOf(type);
    if (!elements.IsArray()) return STATUS_ERROR;
    if (elements.Size() < codec.fixedCount) return STATUS_ERROR;
    // The largest record is a 4x4 matrix of doubles.
    std::array<unsigned char, 16 * sizeof(double)> converted{};
    // The temporary holds 16 * 8 = 128 bytes, and nothing here compares that with fixedCount *
    // elementSize, so a larger record type needs a larger temporary. Because of it, a bad element
    // leaves the caller's buffer untouched.
    if (!ReadElements(elements, codec, codec.fixedCount, true, converted.data()))
        return STATUS_ERROR;
    std::memcpy(buffer, converted.data(), codec.fixedCount * codec.elementSize);
    return STATUS_OK;
}

// With a null buffer, size receives the full length; otherwise it gives the buffer's capacity and
// receives the count copied. A capacity of 4 for an array of 6 copies 4 elements, sets size to 4
// and still answers STATUS_OK, so callers wanting everything ask for the length first. The unit is
// elements, or bytes for a string.
Status ReadArray(const JsonValue& value, DataType type, void* buffer, std::uint64_t* size) {
    if (type == TYPE_STRING) {
        if (!value.IsString()) return STATUS_ERROR;
        const std::string_view text = value.String();
        if (buffer == nullptr) {
            *size = text.size();
        } else {
            *size = std::min<std::uint64_t>(*size, text.size());
            // No terminator is added, and the cut falls at a byte count, so a short buffer can end
            // in the middle of a UTF-8 character.
            std::memcpy(buffer, text.data(), static_cast<std::size_t>(*size));
        }
        return STATUS_OK;
    }
    if (!value.IsArray()) return STATUS_ERROR;
    // The elements' kinds are not looked at here, so a length can be answered for an array whose
    // later read fails.
    if (buffer == nullptr) {
        *size = value.Size();
        return STATUS_OK;
    }
    const JsonElementCodec& codec = ElementCodecOf(type);
    // Bounding the count by the array before allocating keeps a huge capacity from causing a huge
    // allocation.
    const std::uint64_t count = std::min<std::uint64_t>(*size, value.Size());
    // Converted aside first, so that a failed read leaves the buffer as it was.
    std::vector<unsigned char> converted(static_cast<std::size_t>(count * codec.elementSize));
    if (!ReadElements(value, codec, count, false, converted.data())) return STATUS_ERROR;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!converted.empty()) std::memcpy(buffer, converted.data(), converted.size());
    *size = count;
    return STATUS_OK;
}

// The members of an object of the document, read as the archive reads them
// while the object is its current scope: the same checks, lookups,
// conversions and statuses.
class ObjectMembers final : public ValueMemberReader {
public:
    explicit ObjectMembers(const JsonValue& object) noexcept : m_object(object) {}

    // text is set whatever the outcome: when the lookup or the kind check fails, it becomes an
    // empty view with a null pointer.
    Status GetStringView(std::string_view key, std::string_view& text) noexcept override {
        const char* data = nullptr;
        std::uint64_t length = 0;
        const Status status = At(
            key, [&](const JsonValue& member) { return ReadStringView(member, &data, &length); });
        text = std::string_view(data, static_cast<std::size_t>(length));
        return status;
    }
    Status GetNull(std::string_view key) noexcept override {
        return At(key, [](const JsonValue& member) {
            return member.IsNull() ? STATUS_OK : STATUS_ERROR;
        });
    }
    // Arguments are checked before the key, as in the archive's own GetScalar; the two must stay
    // alike, since a variant may be read by either route.
    Status GetScalar(std::string_view key, DataType type, void* value) noexcept override {
        if (value == nullptr || !HasKind(type, Kind::Scalar)) return STATUS_INVALID_ARGUMENT;
        return At(key, [&](const JsonValue& member) { return ReadScalar(member, type, value); });
    }
    Status GetAggregate(std::string_view key, DataType type, void* buffer) noexcept override {
        if (buffer == nullptr || !HasKind(type, Kind::Aggregate)) return STATUS_INVALID_ARGUMENT;
        return At(key,
                  [&](const JsonValue& member) { return ReadAggregate(member, type, buffer); });
    }
    Status GetArray(std::string_view key, DataType type, void* buffer,
                    std::uint64_t* size) noexcept override {
        if (size == nullptr || !HasKind(type, Kind::Array)) return STATUS_INVALID_ARGUMENT;
        return At(key,
                  [&](const JsonValue& member) { return ReadArray(member, type, buffer, size); });
    }

private:
    // The counterpart of the archive's AtMember. It does not test that the value is an object,
    // because ReadVariant has done so before building this reader.
    template <class Read>
    Status At(std::string_view key, Read&& read) noexcept {
        if (key.empty()) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            // The initial value is a placeholder: Member replaces it before read sees it.
            JsonValue member = m_object;
            if (!m_object.Member(key, member)) return STATUS_ERROR;
            return read(member);
        });
    }

    // Held by reference, so the object must outlive this reader. It also means that successive
    // lookups share the position that the value remembers for finding members in written order.
    const JsonValue& m_object;
};

// The library's value behind variant, or null for any other implementation
// (whatever its answer to an id it cannot know).
InterfacePtr<IReadsValueMembers> OwnValue(IVariant* variant) noexcept {
    // The pointer and the status are judged separately, since a foreign implementation may set one
    // without the other. An own value is reported only when the pointer is set and the status is
    // STATUS_OK.
    void* raw = nullptr;
    const Status status = variant->QueryInterface(&IReadsValueMembers::IID, &raw);
    InterfacePtr<IReadsValueMembers> own;
    if (raw == nullptr) return own;
    *own.Put() = static_cast<IReadsValueMembers*>(raw);
    // A failed query's pointer is let go of, as a holder's query does.
    if (status != STATUS_OK) own.Reset();
    return own;
}

}  // namespace

JsonInputArchive::JsonInputArchive(std::int32_t creationValue, ObjectCreator createObject) noexcept
    : m_creationValue(creationValue), m_createObject(createObject) {}

// The text must hold exactly one JSON value, so "{} x" fails to parse here, while LoadFile would
// parse the {} and ignore the rest. The text may be released afterwards, as the document holds
// copies of its strings.
void JsonInputArchive::LoadText(std::string_view text) noexcept {
    Load([&] { AcceptParsed(text, ParseJsonText); });
}

void JsonInputArchive::LoadFile(const std::filesystem::path& path) noexcept {
    Load([&] {
        // Read whole, byte for byte, so that a refusal can say where in it
        // the document goes wrong.
        std::string text;
        const char* problem = nullptr;
        // A problem left null means that the file was read. Running out of memory is thrown
        // instead, so that it ends in the handler in Load like an allocation failure during
        // parsing.
        switch (platform::ReadDocumentFile(path, text)) {
            case platform::FileReading::Read: break;
            case platform::FileReading::Missing: problem = "the file does not exist"; break;
            case platform::FileReading::Directory: problem = "the file is a directory"; break;
            case platform::FileReading::NotAFile: problem = "the file is not a regular file"; break;
            case platform::FileReading::TooLarge:
                // Ties the wording of the message to the limit: 2^30 bytes is 1 GiB, and changing
                // the constant stops the build until the text is changed too.
                static_assert(platform::kMaxDocumentFileBytes == std::uint64_t{1} << 30);
                problem = "the file is larger than 1 GiB";
                break;
            case platform::FileReading::CannotOpen: problem = "the file cannot be opened"; break;
            case platform::FileReading::CannotRead: problem = "the file cannot be read"; break;
            case platform::FileReading::OutOfMemory: throw std::bad_alloc();
        }
        if (problem != nullptr) {
            m_diagnosis = DocumentDiagnosis::Unreadable(problem);
            return;
        }
        AcceptParsed(text, ParseFirstJsonValue);
    });
}

template <class Parse>
void JsonInputArchive::AcceptParsed(std::string_view text, Parse parse) {
    // Parsing fills a local document, so a parse failure or a refused header leaves m_document as
    // it was. After an accepted load, this local holds the previous contents and frees them on
    // return.
    JsonDocument document;
    ParseFailure failure;
    if (parse(text, document, failure))
        Accept(document);
    else
        m_diagnosis = DocumentDiagnosis::NotParsed(text, failure);
}

template <class Body>
void JsonInputArchive::Load(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        // Memory ran out: the archive stays invalid, and says so if it can.
        m_diagnosis = DocumentDiagnosis{};
        // Assigning the message can itself allocate and throw; the inner handler keeps that from
        // leaving a noexcept method, which would end the process.
        try {
            m_diagnosis.message = "the document could not be loaded";
        } catch (...) {
        }
    }
}

void JsonInputArchive::Accept(JsonDocument& document) {
    m_diagnosis = DocumentDiagnosis::OfHeader(document.Root());
    if (m_diagnosis.problem != DOCUMENT_ACCEPTED) return;
    // Relies on the header check having passed: the lookup's answer is not examined, and Unsigned
    // reads the node without testing its kind.
    JsonValue version = document.Root();
    document.Root().Member(document::kVersionKey, version);
    // Keeps the low 32 bits and reads them as signed, so a stored 4294967295 becomes -1.
    m_version = static_cast<std::int32_t>(static_cast<std::uint32_t>(version.Unsigned()));
    m_document.Swap(document);
    // Taken anew after the swap, because a JsonValue points to its JsonDocument and the local one
    // is gone once AcceptParsed returns.
    m_root = m_document.Root();
    m_valid = true;
}

// The reference can dangle as soon as m_scopes changes, so it must not be used after entering or
// leaving a scope. Returning a reference rather than a copy keeps the lookup position from one
// read to the next.
const JsonValue& JsonInputArchive::Current() const noexcept {
    return m_scopes.empty() ? m_root : m_scopes.back();
}

// A current value that is not an object and a member that does not exist both give STATUS_ERROR;
// callers that must tell them apart, such as TestMember, test the scope themselves.
template <class Read>
Status JsonInputArchive::AtMember(const char* key, std::uint64_t keyLength, Read&& read) noexcept {
    if (KeyMissing(key, keyLength)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        const JsonValue& current = Current();
        if (!current.IsObject()) return STATUS_ERROR;
        JsonValue member = current;
        if (!current.Member(std::string_view(key, static_cast<std::size_t>(keyLength)), member))
            return STATUS_ERROR;
        // read gets a separate JsonValue, not a reference into m_scopes, since Enter and
        // ReadVariant push onto that vector and may move its contents.
        return read(member);
    });
}

template <class Read>
Status JsonInputArchive::AtElement(std::uint64_t index, Read&& read) noexcept {
    return Guarded([&] {
        const JsonValue& current = Current();
        if (!current.IsArray()) return STATUS_ERROR;
        // Element requires an index below the size and has no way to report a bad one, so the
        // bound is enforced here.
        if (index >= current.Size()) return STATUS_ERROR;
        return read(current.Element(index));
    });
}

// Asks the factories from the last registered to the first, so a later one overrides an earlier
// one for the same class, and then falls back on the creator given to the constructor. result is
// nulled before the other checks, so a failure does not leave an old pointer in it.
Status JsonInputArchive::CreateObject(const char* className, std::uint64_t classNameLength,
                                      const UUID* classId, IInterface** result) noexcept {
    if (result == nullptr) return STATUS_INVALID_ARGUMENT;
    *result = nullptr;
    if (className == nullptr || classNameLength == 0) return STATUS_INVALID_ARGUMENT;
    // A factory may ask an archive again, even the one that asked it: such
    // loops end at a nesting deeper than reading any document needs.
    const NestingGuard nesting(t_createObjectNesting, kMaxDocumentDepth);
    // The count is per thread and shared by all archives, so a loop that passes through several
    // archives is stopped as well.
    if (!nesting.Admitted()) return STATUS_ERROR;
    return Guarded([&] {
        const std::string_view name(className, classNameLength);
        // A copy, so that a factory may register further factories meanwhile.
        const std::vector<InterfacePtr<IObjectFactory>> factories = m_factories;
        std::vector<std::string> failures;
        for (auto factory = factories.rbegin(); factory != factories.rend(); ++factory) {
            InterfacePtr<IInterface> created;
            const Status status =
                (*factory)->CreateObject(className, classNameLength, classId, created.Put());
            // STATUS_OK without an object is not a success: the search goes on, and the factory is
            // recorded among the failures.
            if (status == STATUS_OK && created) {
                *result = created.Detach();
                return STATUS_OK;
            }
            // A factory that knows the class says why it could not make it;
            // noted only when no other makes it.
            if (status != STATUS_NO_INTERFACE)
                failures.push_back(FactoryFailure(factory->Get(), name, status));
        }
        *result = m_createObject(classId);
        if (*result != nullptr) return STATUS_OK;
        // Reached when neither a factory nor the fallback made the object. The caller gets
        // STATUS_NO_INTERFACE even if a factory failed with another status; that status or reason
        // survives in the notes.
        for (std::string& failure : failures)
            m_notes.emplace_back(NOTE_REFUSED, std::move(failure));
        return STATUS_NO_INTERFACE;
    });
}

// Must run straight after the failed call, since it asks the factory for its last failure. For a
// class "Part" the note reads "Part: the class could not be made: " and the factory's reason, or,
// without a reason, names the status in parentheses.
std::string JsonInputArchive::FactoryFailure(IObjectFactory* factory, std::string_view className,
                                             Status status) {
    const char* text = nullptr;
    std::uint64_t length = 0;
    const InterfacePtr<IObjectFactoryDiagnostics> diagnostics =
        InterfaceOf<IObjectFactoryDiagnostics>(factory);
    std::string note(className);
    if (diagnostics && diagnostics->GetLastFailure(&text, &length) == STATUS_OK && length != 0 &&
        text != nullptr)
        note.append(": the class could not be made: ").append(text, length);
    else
        note.append(": the factory could not make the class (").append(StatusToString(status)) +=
            ')';
    return note;
}

Status JsonInputArchive::IsValid(bool* out) noexcept { return WriteOut(out, m_valid); }

Status JsonInputArchive::GetSize(std::uint64_t* out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = Current().Size();
    return STATUS_OK;
}

Status JsonInputArchive::IsCurrentObject(bool* out) noexcept {
    return WriteOut(out, Current().IsObject());
}

Status JsonInputArchive::IsCurrentArray(bool* out) noexcept {
    return WriteOut(out, Current().IsArray());
}

// Scalars cannot become a scope. On failure the stack is unchanged, so a failed Begin or BeginAt
// must not be paired with an End.
Status JsonInputArchive::Enter(const JsonValue& value) {
    if (!value.IsObject() && !value.IsArray()) return STATUS_ERROR;
    m_scopes.push_back(value);
    return STATUS_OK;
}

Status JsonInputArchive::Begin(const char* key, std::uint64_t keyLength) noexcept {
    return AtMember(key, keyLength, [&](const JsonValue& member) { return Enter(member); });
}

Status JsonInputArchive::BeginAt(std::uint64_t index) noexcept {
    return AtElement(index, [&](const JsonValue& element) { return Enter(element); });
}

// With two scopes open, the first call sets isRoot to false and the second to true. A further call
// leaves the stack empty and again answers true with STATUS_OK, so a surplus End goes unreported.
// A null isRoot is refused before anything is popped.
Status JsonInputArchive::End(bool* isRoot) noexcept {
    if (isRoot == nullptr) return STATUS_INVALID_ARGUMENT;
    if (!m_scopes.empty()) m_scopes.pop_back();
    *isRoot = m_scopes.empty();
    return STATUS_OK;
}

Status JsonInputArchive::GetVersion(std::int32_t* out) noexcept { return WriteOut(out, m_version); }

Status JsonInputArchive::GetCreationValue(std::int32_t* out) noexcept {
    return WriteOut(out, m_creationValue);
}

// Registration order decides precedence in CreateObject. Duplicates are not filtered, so a factory
// added twice can be asked twice.
Status JsonInputArchive::AddObjectFactory(IObjectFactory* factory) noexcept {
    if (factory == nullptr) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        m_factories.emplace_back(factory);
        return STATUS_OK;
    });
}

// Absence is an answer, not an error: STATUS_OK with false. For {"a": null}, HasKey finds "a" but
// HasValue, which passes nullCounts as false, does not. out may be null, in which case the status
// still tells whether the key and the scope were usable.
Status JsonInputArchive::TestMember(const char* key, std::uint64_t keyLength, bool* out,
                                    bool nullCounts) noexcept {
    if (KeyMissing(key, keyLength)) return STATUS_INVALID_ARGUMENT;
    if (out != nullptr) *out = false;
    if (!Current().IsObject()) return STATUS_ERROR;
    const Status found = AtMember(key, keyLength, [&](const JsonValue& member) {
        return nullCounts || !member.IsNull() ? STATUS_OK : STATUS_ERROR;
    });
    if (out != nullptr) *out = found == STATUS_OK;
    return STATUS_OK;
}

Status JsonInputArchive::HasKey(const char* key, std::uint64_t keyLength, bool* out) noexcept {
    return TestMember(key, keyLength, out, true);
}

Status JsonInputArchive::HasValue(const char* key, std::uint64_t keyLength, bool* out) noexcept {
    return TestMember(key, keyLength, out, false);
}

// An index past the end gives STATUS_OK and false, the same as a null element; only a scope that
// is not an array is an error.
Status JsonInputArchive::HasValueAt(std::uint64_t index, bool* out) noexcept {
    if (out != nullptr) *out = false;
    if (!Current().IsArray()) return STATUS_ERROR;
    const Status found = AtElement(index, [](const JsonValue& element) {
        return element.IsNull() ? STATUS_ERROR : STATUS_OK;
    });
    if (out != nullptr) *out = found == STATUS_OK;
    return STATUS_OK;
}

Status JsonInputArchive::GetNull(const char* key, std::uint64_t keyLength) noexcept {
    return AtMember(key, keyLength, [](const JsonValue& member) {
        return member.IsNull() ? STATUS_OK : STATUS_ERROR;
    });
}

Status JsonInputArchive::GetNullAt(std::uint64_t index) noexcept {
    return AtElement(index, [](const JsonValue& element) {
        return element.IsNull() ? STATUS_OK : STATUS_ERROR;
    });
}

// An unsuitable type code is refused as an invalid argument before the lookup, while a JSON value
// that does not convert gives STATUS_ERROR.
Status JsonInputArchive::GetScalar(const char* key, std::uint64_t keyLength, DataType type,
                                   void* value) noexcept {
    if (value == nullptr || !HasKind(type, Kind::Scalar)) return STATUS_INVALID_ARGUMENT;
    return AtMember(key, keyLength,
                    [&](const JsonValue& member) { return ReadScalar(member, type, value); });
}

Status JsonInputArchive::GetScalarAt(std::uint64_t index, DataType type, void* value) noexcept {
    if (value == nullptr || !HasKind(type, Kind::Scalar)) return STATUS_INVALID_ARGUMENT;
    return AtElement(index,
                     [&](const JsonValue& element) { return ReadScalar(element, type, value); });
}

Status JsonInputArchive::GetPointerValue(const char* key, std::uint64_t keyLength,
                                         std::uint64_t* value) noexcept {
    if (value == nullptr) return STATUS_INVALID_ARGUMENT;
    return AtMember(key, keyLength,
                    [&](const JsonValue& member) { return ReadPointer(member, value); });
}

Status JsonInputArchive::GetPointerValueAt(std::uint64_t index, std::uint64_t* value) noexcept {
    if (value == nullptr) return STATUS_INVALID_ARGUMENT;
    return AtElement(index, [&](const JsonValue& element) { return ReadPointer(element, value); });
}

// Both outputs are cleared before the lookup, so a failed read leaves a null pointer and a zero
// length rather than earlier values.
Status JsonInputArchive::GetStringView(const char* key, std::uint64_t keyLength, const char** data,
                                       std::uint64_t* length) noexcept {
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    *data = nullptr;
    if (length == nullptr) return STATUS_INVALID_ARGUMENT;
    *length = 0;
    return AtMember(key, keyLength,
                    [&](const JsonValue& member) { return ReadStringView(member, data, length); });
}

Status JsonInputArchive::GetStringViewAt(std::uint64_t index, const char** data,
                                         std::uint64_t* length) noexcept {
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    *data = nullptr;
    if (length == nullptr) return STATUS_INVALID_ARGUMENT;
    *length = 0;
    return AtElement(
        index, [&](const JsonValue& element) { return ReadStringView(element, data, length); });
}

Status JsonInputArchive::GetAggregate(const char* key, std::uint64_t keyLength, DataType type,
                                      void* buffer) noexcept {
    if (buffer == nullptr || !HasKind(type, Kind::Aggregate)) return STATUS_INVALID_ARGUMENT;
    return AtMember(key, keyLength,
                    [&](const JsonValue& member) { return ReadAggregate(member, type, buffer); });
}

Status JsonInputArchive::GetAggregateAt(std::uint64_t index, DataType type, void* buffer) noexcept {
    if (buffer == nullptr || !HasKind(type, Kind::Aggregate)) return STATUS_INVALID_ARGUMENT;
    return AtElement(
        index, [&](const JsonValue& element) { return ReadAggregate(element, type, buffer); });
}

// buffer may be null, which asks for the length, but size may not, since it carries the answer in
// both uses.
Status JsonInputArchive::GetArray(const char* key, std::uint64_t keyLength, DataType type,
                                  void* buffer, std::uint64_t* size) noexcept {
    if (size == nullptr || !HasKind(type, Kind::Array)) return STATUS_INVALID_ARGUMENT;
    return AtMember(key, keyLength,
                    [&](const JsonValue& member) { return ReadArray(member, type, buffer, size); });
}

Status JsonInputArchive::GetArrayAt(std::uint64_t index, DataType type, void* buffer,
                                    std::uint64_t* size) noexcept {
    if (size == nullptr || !HasKind(type, Kind::Array)) return STATUS_INVALID_ARGUMENT;
    return AtElement(
        index, [&](const JsonValue& element) { return ReadArray(element, type, buffer, size); });
}

Status JsonInputArchive::ReadVariant(const JsonValue& value, IVariant* variant) {
    if (!value.IsObject()) return STATUS_ERROR;
    // The library's own values read their members straight from the
    // document, with what reading them through this archive's interface gives.
    if (const InterfacePtr<IReadsValueMembers> own = OwnValue(variant)) {
        ObjectMembers members(value);
        bool done = false;
        const Status status = own->ReadValueMembers(ThisLibraryMark(), members, &done);
        // done, not the status, decides: while it stays false the variant is read by the general
        // route below, whatever status came back.
        if (done) return status;
    }
    // Whatever the variant enters or leaves, the scopes are as before on
    // return. They wait on one stack that nested reads share, so that a read
    // allocates only while that stack grows.
    struct ScopeRestorer {
        std::vector<JsonValue>& scopes;
        std::vector<JsonValue>& saved;
        std::size_t base;
        ~ScopeRestorer() {
            // The scopes held as many before, so they have room: no allocation.
            scopes.assign(saved.begin() + static_cast<std::ptrdiff_t>(base), saved.end());
            saved.resize(base);
        }
    };
    // Marks where this read's saved scopes begin. If an outer read saved 2 scopes at base 0 and
    // pushed its value, a nested read saves 3 at base 2; on return it restores those 3 and cuts
    // the stack back to 2, leaving the outer read's part intact. An index is kept, not an
    // iterator, because nested reads may reallocate the vector.
    const std::size_t base = m_savedScopes.size();
    m_savedScopes.insert(m_savedScopes.end(), m_scopes.begin(), m_scopes.end());
    // Built after the save has succeeded and before the push, so that a throwing push, the early
    // return below and a failed Deserialize are all undone.
    const ScopeRestorer restorer{m_scopes, m_savedScopes, base};
    m_scopes.push_back(value);
    InterfacePtr<IVariant> holder(variant);
    ISerializable* serializable = holder.Query<ISerializable>();
    if (serializable == nullptr) return STATUS_INVALID_ARGUMENT;
    // The variant reads through this same archive, with value as the current scope, so its keys
    // are looked up in its own object.
    return serializable->Deserialize(this);
}

Status JsonInputArchive::GetVariant(const char* key, std::uint64_t keyLength,
                                    IVariant* variant) noexcept {
    if (variant == nullptr) return STATUS_INVALID_ARGUMENT;
    return AtMember(key, keyLength,
                    [&](const JsonValue& member) { return ReadVariant(member, variant); });
}

Status JsonInputArchive::GetVariantAt(std::uint64_t index, IVariant* variant) noexcept {
    if (variant == nullptr) return STATUS_INVALID_ARGUMENT;
    return AtElement(index,
                     [&](const JsonValue& element) { return ReadVariant(element, variant); });
}

namespace {

// Hands out a pointer into the archive's own string without copying, so the text lasts only until
// that string is changed, moved or destroyed.
Status StoreText(const std::string& text, const char** data, std::uint64_t* length) noexcept {
    if (data == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
    *data = text.data();
    *length = text.size();
    return STATUS_OK;
}

}  // namespace

Status JsonInputArchive::GetProblem(DocumentProblem* out) noexcept {
    return WriteOut(out, m_diagnosis.problem);
}

// The text belongs to the current diagnosis, which a further load replaces; callers that load
// again must copy it first.
Status JsonInputArchive::GetProblemMessage(const char** text, std::uint64_t* length) noexcept {
    return StoreText(m_diagnosis.message, text, length);
}

Status JsonInputArchive::GetProblemPosition(std::uint64_t* line, std::uint64_t* column,
                                            std::uint64_t* offset) noexcept {
    if (line == nullptr || column == nullptr || offset == nullptr) return STATUS_INVALID_ARGUMENT;
    *line = m_diagnosis.line;
    *column = m_diagnosis.column;
    *offset = m_diagnosis.offset;
    return STATUS_OK;
}

Status JsonInputArchive::GetFoundText(const char** text, std::uint64_t* length) noexcept {
    return StoreText(m_diagnosis.found, text, length);
}

Status JsonInputArchive::AddNote(ReadingNoteKind kind, const char* text,
                                 std::uint64_t length) noexcept {
    // A null text is accepted with length 0 and stored as an empty note. The range test relies on
    // NOTE_DEFAULTED and NOTE_TOO_NEW being the lowest and highest kinds, so a kind added outside
    // them must move these bounds.
    if ((text == nullptr && length != 0) || kind < NOTE_DEFAULTED || kind > NOTE_TOO_NEW)
        return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        m_notes.emplace_back(kind, std::string(text != nullptr ? text : "", length));
        return STATUS_OK;
    });
}

Status JsonInputArchive::GetNoteCount(std::uint64_t* count) noexcept {
    return WriteOut(count, m_notes.size());
}

// Valid indexes end at the note count minus one. The returned text can be invalidated when another
// note is added, by AddNote or by a failed CreateObject, because the vector may move its strings
// as it grows.
Status JsonInputArchive::GetNote(std::uint64_t index, ReadingNoteKind* kind, const char** text,
                                 std::uint64_t* length) noexcept {
    if (kind == nullptr || text == nullptr || length == nullptr) return STATUS_INVALID_ARGUMENT;
    if (index >= m_notes.size()) return STATUS_NOT_FOUND;
    *kind = m_notes[index].first;
    return StoreText(m_notes[index].second, text, length);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
