// Arbitrary bytes through CreateFromText, then a walk over everything the
// archive holds: every member and element entered, every typed read tried
// with every code, GetVariant on every object. The archive cannot list its
// keys, so the target parses the same bytes with the JSON library to learn
// them, and holds the archive's answers against that document.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "zu/common/api/IInputArchiveDiagnostics.h"
#include "zu/common/api/IInputArchiveFactory.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::fuzz {
namespace {

using abi::IInputArchive;
using abi::IInputArchiveFactory;
using abi::IVariant;
using Json = nlohmann::json;

// Bounds the recursion of the walk. A container held by a scope at this depth is still entered and
// left, but its own entries are not visited.
constexpr int kMaxDepth = 24;
// Entries read with every code; past this many per input only the structure
// is walked, which keeps large inputs fast.
constexpr int kTypedReadBudget = 400;
// Put into a variant before a read, so that a failed read can be shown to have left the variant
// alone.
constexpr std::int32_t kSentinel = 0x5EED;

// Levels of nesting, the root counting as 1; the archive refuses documents
// deeper than kMaxDocumentDepth.
std::size_t DepthOf(const Json& document) {
    // Uses an explicit stack, so the nesting of the input does not use up the call stack.
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> pending{{&document, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        // Scalars add no level: {"a":[1]} counts 2, and a document that is a bare number counts 0.
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, depth);
        for (const Json& child : *value) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

constexpr std::size_t kMaxDocumentDepth = 256;

// The header rule: an object whose "Version" is an unsigned integer.
bool HasValidHeader(const Json& document) {
    if (!document.is_object() || DepthOf(document) > kMaxDocumentDepth) return false;
    const auto version = document.find("Version");
    // The parser stores 3 as unsigned, but -3 as signed and 3.0 as floating-point, so only the
    // first makes a valid version.
    return version != document.end() && version->is_number_unsigned();
}

// The 64-bit integer that a number converts to: integers keep their bits,
// floating-point numbers are truncated toward zero and must fit a signed or
// an unsigned 64-bit integer.
bool AsInteger(const Json& value, std::int64_t& out) {
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // numbers. 18446744073709551615 comes out as -1.
    if (value.is_number_unsigned()) {
        out = static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        constexpr double kTwoTo63 = 9223372036854775808.0;
        // The lower bound is included and the upper one is not, since -2^63 fits a signed integer
        // and 2^63 does not. The range is tested before the cast because converting a double that
        // does not fit is undefined.
        if (truncated >= -kTwoTo63 && truncated < kTwoTo63) {
            out = static_cast<std::int64_t>(truncated);
        } else if (truncated >= kTwoTo63 && truncated < 2 * kTwoTo63) {
            // Going through the unsigned type keeps the bits: 2^63 becomes the smallest signed
            // value.
            out = static_cast<std::int64_t>(static_cast<std::uint64_t>(truncated));
        } else {
            return false;
        }
    } else {
        return false;
    }
    return true;
}

// Whether a JSON value reads as one element of the code: a boolean for bool
// elements (or, where numbers are allowed for them, a number), any number for
// floating-point elements, a number with a 64-bit integer for the others.
bool ElementReadable(const TypeInfo& info, const Json& value, bool boolFromNumber) {
    // Scratch space: only whether the conversion succeeds matters here.
    std::int64_t integer = 0;
    if (info.boolElements) {
        return value.is_boolean() || (boolFromNumber && AsInteger(value, integer));
    }
    if (info.floatingElements) return value.is_number();
    return AsInteger(value, integer);
}

// A member (by key) or an element (by index) of the current scope, so that
// the keyed and the indexed reads share their checks.
struct Location {
    // Location owns neither the archive nor the key's characters, and only one of key and index is
    // meaningful, as chosen by keyed. It names an entry relative to the archive's current scope,
    // so it is usable only while the archive stands in the scope it was made for.
    IInputArchive* archive;
    bool keyed;
    std::string_view key;
    std::uint64_t index;

    Status GetScalar(DataType type, void* out) const {
        return keyed ? archive->GetScalar(key.data(), key.size(), type, out)
                     : archive->GetScalarAt(index, type, out);
    }
    Status GetAggregate(DataType type, void* out) const {
        return keyed ? archive->GetAggregate(key.data(), key.size(), type, out)
                     : archive->GetAggregateAt(index, type, out);
    }
    Status GetArray(DataType type, void* buffer, std::uint64_t* size) const {
        return keyed ? archive->GetArray(key.data(), key.size(), type, buffer, size)
                     : archive->GetArrayAt(index, type, buffer, size);
    }
    Status GetPointerValue(std::uint64_t* out) const {
        return keyed ? archive->GetPointerValue(key.data(), key.size(), out)
                     : archive->GetPointerValueAt(index, out);
    }
    Status GetStringView(const char** data, std::uint64_t* length) const {
        return keyed ? archive->GetStringView(key.data(), key.size(), data, length)
                     : archive->GetStringViewAt(index, data, length);
    }
    Status GetNull() const {
        return keyed ? archive->GetNull(key.data(), key.size()) : archive->GetNullAt(index);
    }
    Status HasValue(bool* out) const {
        return keyed ? archive->HasValue(key.data(), key.size(), out)
                     : archive->HasValueAt(index, out);
    }
    Status GetVariant(IVariant* variant) const {
        return keyed ? archive->GetVariant(key.data(), key.size(), variant)
                     : archive->GetVariantAt(index, variant);
    }
    // On success this moves the archive into the entry. It must then be matched by End, or later
    // reads through any Location of the outer scope would look in the wrong place.
    Status Begin() const {
        return keyed ? archive->Begin(key.data(), key.size()) : archive->BeginAt(index);
    }
};

// Moves through the archive and the parsed document in step. WalkScope and CheckEntry call each
// other, and both expect the archive to stand in the scope passed to them and leave it there
// again.
class Walker {
public:
    explicit Walker(IInputArchive* archive) : m_archive(archive) {}

    // depth is that of the scope itself, 0 for the root. The scope must be an object or an array,
    // since whatever is not an object is indexed as an array.
    void WalkScope(const Json& scope, int depth) {
        CheckCurrentScope(scope);
        if (scope.is_object()) {
            for (const auto& [key, value] : scope.items()) {
                bool has = false;
                if (key.empty()) {  // a member that no key can name
                    // A zero length is refused as an argument before any question of presence. The
                    // other checks are skipped because they too would have to name the member by
                    // its key.
                    ZU_FUZZ_CHECK(m_archive->HasKey(key.data(), 0, &has) ==
                                  STATUS_INVALID_ARGUMENT);
                    continue;
                }
                ZU_FUZZ_CHECK(m_archive->HasKey(key.data(), key.size(), &has) == STATUS_OK && has);
                CheckEntry(Location{m_archive, true, key, 0}, value, scope, depth);
            }
            CheckAbsentKey(scope);
        } else {
            for (std::size_t i = 0; i < scope.size(); ++i) {
                CheckEntry(Location{m_archive, false, {}, i}, scope[i], scope, depth);
            }
            CheckPastTheEnd(scope);
        }
    }

private:
    IInputArchive* m_archive;
    // Counts entries over the whole walk, not per scope. Later entries still get the null checks
    // and the Begin and End checks.
    int m_typedReads = 0;

    // Called after steps that might move the archive. The position is recognised by kind and size
    // alone, so two scopes alike in both are not told apart.
    void CheckCurrentScope(const Json& scope) {
        bool isObject = false, isArray = false;
        std::uint64_t size = 0;
        ZU_FUZZ_CHECK(m_archive->IsCurrentObject(&isObject) == STATUS_OK);
        ZU_FUZZ_CHECK(m_archive->IsCurrentArray(&isArray) == STATUS_OK);
        ZU_FUZZ_CHECK(m_archive->GetSize(&size) == STATUS_OK);
        ZU_FUZZ_CHECK(isObject == scope.is_object() && isArray == scope.is_array());
        ZU_FUZZ_CHECK(size == scope.size());
    }

    void CheckEntry(const Location& at, const Json& value, const Json& scope, int depth) {
        bool hasValue = true;
        // A member holding null is present, so HasKey reports it, but it has no value.
        ZU_FUZZ_CHECK(at.HasValue(&hasValue) == STATUS_OK && hasValue == !value.is_null());
        ZU_FUZZ_CHECK(at.GetNull() == (value.is_null() ? STATUS_OK : STATUS_ERROR));
        if (m_typedReads++ < kTypedReadBudget) {
            // Starts one below the table and ends one past it, so codes outside kTypes are tried
            // too. The three checks must therefore test the range of a code before they index
            // kTypes with it.
            for (int code = -1; code <= static_cast<int>(kTypes.size()); ++code) {
                CheckScalar(at, static_cast<DataType>(code), value);
                CheckAggregate(at, static_cast<DataType>(code), value);
                CheckArray(at, static_cast<DataType>(code), value);
            }
            CheckPointerAndString(at, value);
            CheckVariant(at, value, scope);
        }
        const Status entered = at.Begin();
        if (!value.is_object() && !value.is_array()) {
            // A refused Begin must not move the archive, so no End follows and the outer scope
            // must still be current.
            ZU_FUZZ_CHECK(entered == STATUS_ERROR);
            CheckCurrentScope(scope);
            return;
        }
        ZU_FUZZ_CHECK(entered == STATUS_OK);
        if (depth < kMaxDepth) {
            WalkScope(value, depth + 1);
        } else {
            // At the depth limit only the kind and size of the entered scope are compared before
            // leaving it.
            CheckCurrentScope(value);
        }
        bool isRoot = false;
        // End reports whether the scope returned to is the root, which holds for entries of depth
        // 0. In {"a":[[1]]}, leaving the inner array gives false and leaving the outer one gives
        // true.
        ZU_FUZZ_CHECK(m_archive->End(&isRoot) == STATUS_OK && isRoot == (depth == 0));
        CheckCurrentScope(scope);
    }

    static bool InRange(DataType type, int low, int high) { return type >= low && type <= high; }

    void CheckScalar(const Location& at, DataType type, const Json& value) {
        std::uint8_t buffer[8] = {};
        const Status status = at.GetScalar(type, buffer);
        if (!InRange(type, TYPE_BOOL, TYPE_BYTE)) {
            ZU_FUZZ_CHECK(status == STATUS_INVALID_ARGUMENT);
            return;
        }
        // The false means that a number does not read as a bool here, unlike in CheckAggregate.
        const bool readable = ElementReadable(kTypes[type], value, false);
        ZU_FUZZ_CHECK(status == (readable ? STATUS_OK : STATUS_ERROR));
        if (!readable) return;
        std::int64_t integer = 0;
        if (type == TYPE_BOOL) {
            ZU_FUZZ_CHECK(buffer[0] == (value.get<bool>() ? 1 : 0));
        } else if (type == TYPE_DOUBLE) {
            const double expected = value.get<double>();
            // Comparing bytes rather than values also tells -0.0 from 0.0.
            ZU_FUZZ_CHECK(std::memcmp(buffer, &expected, sizeof expected) == 0);
        } else if (type == TYPE_INT64 && AsInteger(value, integer)) {
            // The conversion succeeds whenever the read was expected to, so AsInteger is called
            // here for its result. For the scalar codes not named in this chain only the status is
            // checked.
            ZU_FUZZ_CHECK(std::memcmp(buffer, &integer, sizeof integer) == 0);
        }
    }

    void CheckAggregate(const Location& at, DataType type, const Json& value) {
        // Room for sixteen elements of eight bytes, a four by four matrix of doubles.
        std::uint8_t buffer[16 * 8] = {};
        const Status status = at.GetAggregate(type, buffer);
        if (!InRange(type, TYPE_VEC2_FLOAT, TYPE_MATRIX4_DOUBLE)) {
            ZU_FUZZ_CHECK(status == STATUS_INVALID_ARGUMENT);
            return;
        }
        const TypeInfo& info = kTypes[type];
        // Extra elements are allowed and not examined: with an elementCount of 2, [1, 2, "x"] is
        // readable and [1] is not.
        bool readable = value.is_array() && value.size() >= info.elementCount;
        // Having readable in the condition keeps value[i] from being evaluated when the value is
        // no array or is too short.
        for (std::uint32_t i = 0; readable && i < info.elementCount; ++i) {
            readable = ElementReadable(info, value[i], true);
        }
        ZU_FUZZ_CHECK(status == (readable ? STATUS_OK : STATUS_ERROR));
        if (readable && info.floatingElements && info.elementSize == 8) {
            for (std::uint32_t i = 0; i < info.elementCount; ++i) {
                const double expected = value[i].get<double>();
                ZU_FUZZ_CHECK(std::memcmp(buffer + 8 * i, &expected, 8) == 0);
            }
        }
    }

    void CheckArray(const Location& at, DataType type, const Json& value) {
        std::uint64_t count = 0;
        // A null buffer asks only for the count. Later calls pass the capacity in through the same
        // parameter and get the number of elements copied back.
        const Status sized = at.GetArray(type, nullptr, &count);
        if (!InRange(type, TYPE_STRING, TYPE_ARRAY_DOUBLE)) {
            ZU_FUZZ_CHECK(sized == STATUS_INVALID_ARGUMENT);
            return;
        }
        const bool matches = type == TYPE_STRING ? value.is_string() : value.is_array();
        // The count depends on the kind of the value alone, so [1, "x"] still reports 2 for an
        // array of doubles; its elements matter only when they are copied.
        ZU_FUZZ_CHECK(sized == (matches ? STATUS_OK : STATUS_ERROR));
        if (!matches) return;
        const std::string* text = value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
        ZU_FUZZ_CHECK(count == (text ? text->size() : value.size()));
        const TypeInfo& info = kTypes[type];
        // Full capacity, then half of it: the smaller count is copied. An
        // element of the wrong kind among those copied fails the read and
        // leaves the buffer as it was; one past them may or may not.
        for (const std::uint64_t capacity : {count, count / 2}) {
            // For [1, 2, 3, "x"] read as doubles, capacity 4 reaches the string and must fail.
            // With capacity 2 the string lies past the copied part, so both outcomes are accepted.
            bool wrongKindCopied = false, wrongKindAfter = false;
            for (std::size_t i = 0; !text && i < value.size(); ++i) {
                if (!ElementReadable(info, value[i], false)) {
                    (i < capacity ? wrongKindCopied : wrongKindAfter) = true;
                }
            }
            // The extra byte keeps the buffer pointer non-null at capacity 0, where a null one
            // would turn the read into a request for the count.
            std::vector<std::uint8_t> buffer(capacity * info.elementSize + 1, 0xAB);
            std::uint64_t size = capacity;
            const Status status = at.GetArray(type, buffer.data(), &size);
            // When only uncopied elements are of the wrong kind and the read succeeds, control
            // goes on to the success checks below.
            if (wrongKindCopied || (wrongKindAfter && status != STATUS_OK)) {
                ZU_FUZZ_CHECK(status == STATUS_ERROR);
                for (const std::uint8_t byte : buffer) ZU_FUZZ_CHECK(byte == 0xAB);
                continue;
            }
            ZU_FUZZ_CHECK(status == STATUS_OK && size == capacity);
            // Only text has its content compared, and at half capacity just its first bytes; for
            // arrays the status and the count are checked.
            if (text) ZU_FUZZ_CHECK(std::memcmp(buffer.data(), text->data(), capacity) == 0);
        }
    }

    void CheckPointerAndString(const Location& at, const Json& value) {
        std::uint64_t address = 0;
        const Status pointer = at.GetPointerValue(&address);
        // Stricter than AsInteger: 3.0 is refused as an address although it has an integer value,
        // while negative integers are accepted and keep their bits.
        ZU_FUZZ_CHECK(pointer == (value.is_number_integer() ? STATUS_OK : STATUS_ERROR));
        std::int64_t integer = 0;
        if (pointer == STATUS_OK && AsInteger(value, integer)) {
            ZU_FUZZ_CHECK(address == static_cast<std::uint64_t>(integer));
        }
        // Both outputs start non-empty, so the check below shows that a failed read resets them.
        const char* data = "x";
        std::uint64_t length = 1;
        const Status string = at.GetStringView(&data, &length);
        if (!value.is_string()) {
            ZU_FUZZ_CHECK(string == STATUS_ERROR && data == nullptr && length == 0);
            return;
        }
        const auto& text = value.get_ref<const std::string&>();
        // Comparing by length covers strings with an escaped zero character, which a comparison of
        // C strings would cut short.
        ZU_FUZZ_CHECK(string == STATUS_OK && std::string_view(data, length) == text);
    }

    // Whatever the member holds, a read that fails leaves the variant as it
    // was, and no read leaves a scope entered.
    void CheckVariant(const Location& at, const Json& value, const Json& scope) {
        InterfacePtr<IVariant> variant = Create<IVariant>();
        ZU_FUZZ_CHECK(variant->SetInt32(kSentinel) == STATUS_OK);
        const Status status = at.GetVariant(variant.Get());
        CheckCurrentScope(scope);
        // Nothing is demanded the other way round: an object need not describe a variant, so its
        // read may fail.
        if (!value.is_object()) ZU_FUZZ_CHECK(status != STATUS_OK);
        std::int64_t type = -1;
        ZU_FUZZ_CHECK(variant->GetType(&type) == STATUS_OK);
        if (status != STATUS_OK) {
            std::int32_t held = 0;
            ZU_FUZZ_CHECK(type == TYPE_INT32 && variant->GetInt32(&held) == STATUS_OK &&
                          held == kSentinel);
            return;
        }
        ZU_FUZZ_CHECK(type >= TYPE_VOID && type <= TYPE_ARRAY_DOUBLE && type != TYPE_ENUM);
        std::uint64_t bytes = 0;
        ZU_FUZZ_CHECK(variant->GetByteSize(&bytes) == STATUS_OK);
    }

    void CheckAbsentKey(const Json& scope) {
        // Each added underscore gives a longer key, so the loop ends once it is longer than the
        // keys of the scope.
        std::string key = "absent";
        while (scope.contains(key)) key += '_';
        bool flag = true;
        // Asking about a missing key is no error, while reading or entering it is. A null pointer
        // with a length, or a zero length, is a bad argument instead.
        ZU_FUZZ_CHECK(m_archive->HasKey(key.data(), key.size(), &flag) == STATUS_OK && !flag);
        ZU_FUZZ_CHECK(m_archive->GetNull(key.data(), key.size()) == STATUS_ERROR);
        ZU_FUZZ_CHECK(m_archive->Begin(key.data(), key.size()) == STATUS_ERROR);
        ZU_FUZZ_CHECK(m_archive->HasKey(nullptr, 3, &flag) == STATUS_INVALID_ARGUMENT);
        ZU_FUZZ_CHECK(m_archive->GetNull(key.data(), 0) == STATUS_INVALID_ARGUMENT);
        CheckCurrentScope(scope);
    }

    void CheckPastTheEnd(const Json& scope) {
        // The size is the first index without an element, which is 0 for an empty array.
        const std::uint64_t end = scope.size();
        bool flag = true;
        ZU_FUZZ_CHECK(m_archive->HasValueAt(end, &flag) == STATUS_OK && !flag);
        ZU_FUZZ_CHECK(m_archive->GetNullAt(end) == STATUS_ERROR);
        ZU_FUZZ_CHECK(m_archive->BeginAt(end) == STATUS_ERROR);
        std::int64_t scalar = 0;
        ZU_FUZZ_CHECK(m_archive->GetScalarAt(end, TYPE_INT64, &scalar) == STATUS_ERROR);
        // The null document stands for the missing element: as it is no object, CheckVariant
        // demands a failed read and an untouched variant.
        CheckVariant(Location{m_archive, false, {}, end}, Json(), scope);
        CheckCurrentScope(scope);
    }
};

// An archive made from a refused document still answers calls, as if its scope were empty. The
// outputs start at other values than those expected, so each comparison shows that the call wrote
// its result.
void CheckInvalidArchive(IInputArchive* archive) {
    std::uint64_t size = 1;
    ZU_FUZZ_CHECK(archive->GetSize(&size) == STATUS_OK && size == 0);
    std::int32_t version = -1;
    ZU_FUZZ_CHECK(archive->GetVersion(&version) == STATUS_OK && version == 0);
    bool flag = true;
    // Here HasKey itself fails, whereas in a valid archive a missing key gives STATUS_OK and
    // false.
    ZU_FUZZ_CHECK(archive->HasKey("Version", 7, &flag) == STATUS_ERROR && !flag);
    ZU_FUZZ_CHECK(archive->GetNull("Version", 7) == STATUS_ERROR);
    ZU_FUZZ_CHECK(archive->Begin("Version", 7) == STATUS_ERROR);
    // End succeeds although no scope was entered, and reports the root.
    ZU_FUZZ_CHECK(archive->End(&flag) == STATUS_OK && flag);
}

// The diagnosis agrees with the verdict: no problem exactly for a valid
// document, a position inside the text exactly for text that does not parse
// (the JSON library's own parse refused it, or it nests too deeply to be
// built), and the header problems only for text that parsed.
void CheckDiagnosis(abi::IInputArchive* archive, const Json& document, bool valid,
                    std::size_t size) {
    InterfacePtr<abi::IInputArchive> holder(archive);
    auto* diagnostics = holder.Query<abi::IInputArchiveDiagnostics>();
    ZU_FUZZ_CHECK(diagnostics != nullptr);
    DocumentProblem problem = DOCUMENT_UNREADABLE;
    const char* message = nullptr;
    std::uint64_t length = 0, line = 0, column = 0, offset = 0;
    ZU_FUZZ_CHECK(diagnostics->GetProblem(&problem) == STATUS_OK);
    ZU_FUZZ_CHECK(diagnostics->GetProblemMessage(&message, &length) == STATUS_OK);
    ZU_FUZZ_CHECK(diagnostics->GetProblemPosition(&line, &column, &offset) == STATUS_OK);
    ZU_FUZZ_CHECK((problem == DOCUMENT_ACCEPTED) == valid);
    ZU_FUZZ_CHECK((length == 0) == valid);
    const bool positioned = problem == DOCUMENT_NOT_JSON || problem == DOCUMENT_TOO_DEEP;
    // A line of 0 means that there is no position.
    ZU_FUZZ_CHECK(positioned == (line != 0));
    // The offset may equal the size, for text that ends too early. A column counts from 1 within
    // its line, so at offset 4 it is at most 5.
    ZU_FUZZ_CHECK(offset <= size && column <= offset + 1);
    // These three checks lead from the problem to the document. DOCUMENT_TOO_DEEP has none,
    // because such text can still parse here.
    if (problem == DOCUMENT_NOT_JSON) ZU_FUZZ_CHECK(document.is_discarded());
    if (problem == DOCUMENT_NOT_OBJECT) ZU_FUZZ_CHECK(!document.is_object());
    if (problem == DOCUMENT_NO_VERSION) ZU_FUZZ_CHECK(document.is_object());
}

}  // namespace
}  // namespace zu::common::fuzz

// Creates the archive, parses the same bytes independently, compares verdict and diagnosis, and
// then takes one of two ways: CheckInvalidArchive for a refused document or the full walk for a
// valid one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zu::common;
    using namespace zu::common::fuzz;
    const auto factory = Create<abi::IInputArchiveFactory>();
    const char* text = reinterpret_cast<const char*>(data);
    InterfacePtr<abi::IInputArchive> archive;
    const Status created = factory->CreateFromText(text, size, 7, archive.Put());
    if (size == 0) {
        ZU_FUZZ_CHECK(created == STATUS_INVALID_ARGUMENT && !archive);
        return 0;
    }
    // Text that is malformed but not empty still yields an archive; only IsValid tells that it was
    // refused.
    ZU_FUZZ_CHECK(created == STATUS_OK && archive);
    std::int32_t creationValue = 0;
    ZU_FUZZ_CHECK(archive->GetCreationValue(&creationValue) == STATUS_OK && creationValue == 7);

    // JSON text never holds a zero byte; the JSON library's reader would stop
    // at one and accept whatever follows it.
    const bool hasZeroByte = std::memchr(text, 0, size) != nullptr;
    // A discarded value is also what the parse returns on failure, as exceptions are turned off,
    // so both cases fail HasValidHeader in the same way.
    const Json document = hasZeroByte ? Json(Json::value_t::discarded)
                                      : Json::parse(text, text + size, nullptr, false);
    bool valid = false;
    ZU_FUZZ_CHECK(archive->IsValid(&valid) == STATUS_OK);
    ZU_FUZZ_CHECK(valid == HasValidHeader(document));
    CheckDiagnosis(archive.Get(), document, valid, size);
    if (!valid) {
        CheckInvalidArchive(archive.Get());
        return 0;
    }
    std::int32_t version = 0;
    ZU_FUZZ_CHECK(archive->GetVersion(&version) == STATUS_OK);
    // Looking up "Version" relies on valid, which by now implies an object with an unsigned member
    // of that name. The cast keeps the low 32 bits: 4294967297 is expected as 1.
    ZU_FUZZ_CHECK(version == static_cast<std::int32_t>(document["Version"].get<std::uint64_t>()));
    Walker(archive.Get()).WalkScope(document, 0);
    return 0;
}
