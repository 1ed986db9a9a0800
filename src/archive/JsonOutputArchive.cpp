/*
 * Builds a JSON document as text while values arrive, using three shared buffers that grow and
 * shrink like stacks: value text in m_text, raw keys in m_keys and records of both in m_entries. A
 * write passes CheckWrite, then Place formats the value at the end of the text and AddEntry
 * records it in the innermost scope. When a scope ends, ScopeText arranges its members in
 * m_scratch, and CloseScope puts the result where the members stood, as a single value of the
 * parent. Close finishes the open scopes and the root; after that writes are refused and the two
 * save methods work.
 */
#include "archive/JsonOutputArchive.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DocumentFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "archive/DocumentLimits.h"
#include "archive/JsonElements.h"
#include "foundation/WriteOut.h"
#include "platform/Platform.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/ISerializable.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

using Json = nlohmann::json;

namespace {

// An empty key counts as missing, so CheckWrite refuses it for a member of an object.
bool KeyMissing(const char* key, std::uint64_t keyLength) noexcept {
    return key == nullptr || keyLength == 0;
}

// Inside an array the key may be null with a nonzero length; the empty view keeps a string_view
// from being built on that null pointer.
std::string_view KeyView(const char* key, std::uint64_t keyLength) noexcept {
    return KeyMissing(key, keyLength) ? std::string_view{}
                                      : std::string_view(key, static_cast<std::size_t>(keyLength));
}

// The indentation of the deepest line a document may have, and a little more.
constexpr std::size_t kIndentStep = 4;
// The deepest members sit at 4 * kMaxDocumentDepth spaces, so this leaves two steps to spare.
// CurrentIndent in the header multiplies by a literal 4, so a different step has to be set in both
// places.
constexpr std::size_t kMaxIndent = kIndentStep * (kMaxDocumentDepth + 2);

// Filled at compile time, so that indenting a line is one copy from a constant block.
struct SpaceRun {
    char spaces[kMaxIndent];
    constexpr SpaceRun() : spaces() {
        for (char& space : spaces) space = ' ';
    }
};
constexpr SpaceRun kSpaces;

void AppendIndent(std::string& out, std::size_t indent) {
    // The cap keeps the copy inside the array. The depth checks in OpenScope and WriteArray hold
    // indents below it, so it does not shorten a line of a document.
    out.append(kSpaces.spaces, indent < kMaxIndent ? indent : kMaxIndent);
}

// Numbers, booleans and null exactly as the JSON library writes them: its
// own shortest round-trip form for doubles, null for the non-finite ones.
void AppendScalar(std::string& out, const Json& value) {
    // A 64-bit integer takes at most 20 characters, as in -9223372036854775808, so to_chars cannot
    // run out of room and its error code is not examined.
    char buffer[64];
    switch (value.type()) {
        case Json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
        case Json::value_t::number_integer: {
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>()).ptr;
            out.append(buffer, end);
            return;
        }
        case Json::value_t::number_unsigned: {
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>()).ptr;
            out.append(buffer, end);
            return;
        }
        case Json::value_t::number_float: AppendJsonDouble(out, value.get<double>()); return;
        // Null lands here, but so would a string, array or object, which is why callers must pass
        // scalars only.
        default: out.append("null"); return;
    }
}

// The JSON integer of an integral value: signed codes read the 64 bits as
// signed, unsigned codes as unsigned; null for codes that are not integral.
std::optional<Json> IntegralToJson(DataType type, std::int64_t value) {
    switch (type) {
        case TYPE_CHAR:
        case TYPE_INT32:
        case TYPE_INT64: return Json(value);
        // The value is not narrowed to the width of its type: -1 passed as TYPE_BYTE or
        // TYPE_UINT32 is written as 18446744073709551615, just as for TYPE_UINT64.
        case TYPE_BYTE:
        case TYPE_UINT32:
        case TYPE_UINT64: return Json(static_cast<std::uint64_t>(value));
        default: return std::nullopt;
    }
}

bool IsFloatingPoint(DataType type) noexcept { return type == TYPE_FLOAT || type == TYPE_DOUBLE; }

// Asks the same codec that WriteArray later uses to convert the elements, so the types accepted
// and the types converted stay in step.
bool IsArrayWritable(DataType type) noexcept {
    const auto kind = ElementCodecOf(type).kind;
    return kind == JsonElementCodec::Kind::Aggregate || kind == JsonElementCodec::Kind::Array;
}

// Room in entries for one more, growing geometrically.
template <class Entries>
void ReserveOneMore(Entries& entries) {
    // reserve may allocate exactly what is asked for, and asking for one more each time could then
    // copy all entries on every write. Starting empty, the requested capacities are 16, 32, 64 and
    // so on.
    if (entries.size() == entries.capacity())
        entries.reserve(entries.size() < 8 ? 16 : 2 * entries.size());
}

// An offset equal to the size gives an empty view, but a larger one makes substr throw, which ends
// the program because this function is noexcept.
std::string_view Slice(const std::string& text, std::size_t offset, std::size_t length) noexcept {
    return std::string_view(text).substr(offset, length);
}

// Restores the sizes of the texts it watches unless dismissed, so that an
// operation that fails halfway leaves them as they were.
class TextRollback {
public:
    TextRollback(std::string& first, std::string& second) noexcept
        : m_first(first),
          m_second(second),
          m_firstSize(first.size()),
          m_secondSize(second.size()) {}
    ~TextRollback() {
        if (m_armed) {
            // The guarded operations only append, so these calls only shrink the strings; they
            // allocate nothing and cannot throw from the destructor.
            m_first.resize(m_firstSize);
            m_second.resize(m_secondSize);
        }
    }
    void Dismiss() noexcept { m_armed = false; }

private:
    std::string& m_first;
    std::string& m_second;
    std::size_t m_firstSize;
    std::size_t m_secondSize;
    bool m_armed = true;
};

}  // namespace

JsonOutputArchive::JsonOutputArchive(std::uint32_t version, std::string_view versionString,
                                     std::string_view formatName) {
    // The header members are ordinary entries of the root: a later write under the same key takes
    // the place of the value given here. No Guarded surrounds these calls, so a failed allocation
    // leaves the constructor as an exception.
    Place(document::kFormatKey, [&](std::string& out) { return AppendString(out, formatName); });
    Place(document::kVersionKey, [&](std::string& out) {
        AppendScalar(out, Json(version));
        return true;
    });
    Place(document::kVersionStringKey,
          [&](std::string& out) { return AppendString(out, versionString); });
}

// With no scope open the current scope is the root, which is an object.
bool JsonOutputArchive::InArrayContext() const noexcept {
    return !m_scopes.empty() && m_scopes.back().isArray;
}

Status JsonOutputArchive::CheckWrite(Placement placement, const char* key,
                                     std::uint64_t keyLength) const noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (placement == Placement::Element) {
        // The two placements are not symmetric: an element operation needs an array, while a keyed
        // operation is also accepted in an array, where its key is ignored and may be missing.
        if (!InArrayContext()) return STATUS_INVALID_OPERATION;
    } else if (!InArrayContext() && KeyMissing(key, keyLength)) {
        return STATUS_INVALID_ARGUMENT;
    }
    return STATUS_OK;
}

bool JsonOutputArchive::AppendString(std::string& out, std::string_view text) {
    return m_strings.Append(out, text);
}

void JsonOutputArchive::AddEntry(Scope& scope, std::size_t keyOffset, std::size_t keyLength,
                                 std::size_t textOffset, bool unwritable) noexcept {
    // The value must already be the last thing in m_text, since its length is taken as everything
    // from textOffset to the end.
    const Entry entry{keyOffset, keyLength, textOffset, m_text.size() - textOffset, unwritable};
    // Only the last member is compared, which costs little and suffices when keys arrive in order.
    // For the keys a, b, a the second a sorts before b, so it is added as a third entry and the
    // scope is marked unsorted; ScopeText then settles the duplicate.
    if (!scope.isArray && m_entries.size() > scope.firstEntry) {
        Entry& last = m_entries.back();
        const int order = Slice(m_keys, keyOffset, keyLength)
                              .compare(Slice(m_keys, last.keyOffset, last.keyLength));
        if (order == 0) {
            // The text and key of the replaced entry stay in the buffers, no longer referred to,
            // until the scope is closed.
            last = entry;  // the later value of a key wins
            return;
        }
        if (order < 0) scope.sorted = false;
    }
    // Callers make room beforehand, because an allocation failing here would end the program in
    // this noexcept method.
    m_entries.push_back(entry);
}

template <class Format>
void JsonOutputArchive::Place(std::string_view key, Format&& format) {
    // This reference points into m_scopes when a scope is open, so format must not open or end
    // one.
    Scope& scope = CurrentScope();
    TextRollback rollback(m_text, m_keys);
    const std::size_t textOffset = m_text.size();
    const bool writable = format(m_text);
    const std::size_t keyOffset = m_keys.size();
    if (!scope.isArray) m_keys.append(key);
    // The last step that can throw comes before Dismiss. If it fails, the text and key just
    // appended are cut off again and no entry refers to them.
    ReserveOneMore(m_entries);
    rollback.Dismiss();
    AddEntry(scope, keyOffset, scope.isArray ? 0 : key.size(), textOffset, !writable);
}

template <class Format>
Status JsonOutputArchive::Write(Placement placement, const char* key, std::uint64_t keyLength,
                                Format&& format) noexcept {
    return Guarded([&] {
        const Status status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        // Invalid UTF-8 does not fail the write: the status is still STATUS_OK, and the flag kept
        // in the entry makes a later save fail, unless another value replaces that entry first.
        Place(KeyView(key, keyLength), format);
        return STATUS_OK;
    });
}

Status JsonOutputArchive::OpenScope(bool isArray, std::string_view key) {
    // The root is level 1 and the new scope one below the current one.
    if (m_scopes.size() + 2 > kMaxDocumentDepth) return STATUS_ERROR;
    const bool keyed = !InArrayContext();
    TextRollback rollback(m_text, m_keys);
    Scope scope;
    scope.isArray = isArray;
    // The scope's own key lies before keysStart, so it survives when the members' keys are
    // dropped. If m_keys holds 10 bytes and the key is "pos", keyOffset is 10, keyLength 3 and
    // keysStart 13; closing cuts m_keys back to 13 and the parent can still read "pos".
    scope.keyOffset = m_keys.size();
    if (keyed) m_keys.append(key);
    scope.keyLength = m_keys.size() - scope.keyOffset;
    scope.keysStart = m_keys.size();
    scope.textStart = m_text.size();
    scope.firstEntry = m_entries.size();
    // Pushed last, so that a failed allocation leaves no half-opened scope and the rollback only
    // has to remove the key.
    m_scopes.push_back(scope);
    rollback.Dismiss();
    return STATUS_OK;
}

bool JsonOutputArchive::ScopeText(Scope& scope, std::size_t indent) {
    // The entries from here to the end all belong to this scope, which holds only for the
    // innermost scope, or for the root once no other is open.
    const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(scope.firstEntry);
    const auto keyOf = [this](const Entry& entry) {
        return Slice(m_keys, entry.keyOffset, entry.keyLength);
    };
    if (!scope.sorted) {
        // Of equal keys the one written last (later in the text) goes last.
        // (std::sort, unlike std::stable_sort, needs no memory of its own.)
        std::sort(first, m_entries.end(), [&](const Entry& a, const Entry& b) {
            const int order = keyOf(a).compare(keyOf(b));
            return order < 0 || (order == 0 && a.textOffset < b.textOffset);
        });
        // Remembered so that a retry after a failed close does not sort again; AddEntry clears it
        // if a further key comes out of order.
        scope.sorted = true;
    }
    // Of equal keys only the last is written.
    const auto written = [&](std::vector<Entry>::iterator entry) {
        // Elements of an array have empty keys that would all compare equal, so they are let
        // through first. The end test must come before entry[1], which would otherwise read past
        // the last entry. Keys written as b, a, b are now a, b, b, and the first b is skipped.
        return scope.isArray || entry + 1 == m_entries.end() || keyOf(entry[1]) != keyOf(*entry);
    };
    m_scratch.clear();
    bool writable = true;
    if (first == m_entries.end()) {
        m_scratch.append(scope.isArray ? "[]" : "{}");
        return true;
    }
    m_scratch.append(scope.isArray ? "[\n" : "{\n");
    bool firstWritten = true;
    for (auto entry = first; entry != m_entries.end(); ++entry) {
        if (!written(entry)) continue;
        if (!firstWritten) m_scratch.append(",\n");
        firstWritten = false;
        AppendIndent(m_scratch, indent + kIndentStep);
        if (!scope.isArray) {
            // AppendString stands on the left of && so that the key is written even when an
            // earlier member was already unwritable.
            writable = AppendString(m_scratch, keyOf(*entry)) && writable;
            m_scratch.append(": ");
        }
        // The value was formatted for its final depth when it was written, so its inner lines need
        // no new indentation.
        m_scratch.append(Slice(m_text, entry->textOffset, entry->textLength));
        // Skipped duplicates do not get here, so an overwritten value with invalid UTF-8 does not
        // block saving.
        writable = writable && !entry->unwritable;
    }
    m_scratch.push_back('\n');
    AppendIndent(m_scratch, indent);
    m_scratch.push_back(scope.isArray ? ']' : '}');
    return writable;
}

void JsonOutputArchive::CloseScope() {
    // The scope leaves the stack only once its parent holds it: when that
    // fails (memory), it stays open with all it holds, and a later EndScope
    // or Close can attach it still.
    Scope& scope = m_scopes.back();
    // The scope is still on the stack and counts towards CurrentIndent: for one directly under the
    // root the closing bracket is at 4 spaces and the members at 8.
    const bool writable = ScopeText(scope, CurrentIndent());
    // Reserves the final size now, so that the append below cannot fail after the members' text
    // has been cut off.
    m_text.reserve(scope.textStart + m_scratch.size());
    // A scope with entries frees at least one slot when they are removed; only an empty one may
    // need new room for its record in the parent.
    if (m_entries.size() == scope.firstEntry) ReserveOneMore(m_entries);
    // Nothing below allocates.
    const Scope closed = scope;
    m_text.resize(closed.textStart);
    m_text.append(m_scratch);
    m_keys.resize(closed.keysStart);
    m_entries.resize(closed.firstEntry);
    m_scopes.pop_back();
    // After the pop CurrentScope is the parent. There the closed scope obeys the same rules as a
    // plain value, including order and replacement of an equal key.
    AddEntry(CurrentScope(), closed.keyOffset, closed.keyLength, closed.textStart, !writable);
}

Status JsonOutputArchive::Close() noexcept {
    return Guarded([&] {
        // A second Close changes nothing and succeeds.
        if (m_open) {
            while (!m_scopes.empty()) CloseScope();
            const bool writable = ScopeText(m_root, 0);
            m_scratch.push_back('\n');
            // All that can throw is behind this point, and m_open is still true until just after
            // it, so a Close that failed earlier can be called again.
            m_text.swap(m_scratch);
            m_unwritable = !writable;
            m_open = false;
            // What the scopes needed is no longer.
            std::string().swap(m_scratch);
            std::string().swap(m_keys);
            std::vector<Entry>().swap(m_entries);
        }
        return STATUS_OK;
    });
}

Status JsonOutputArchive::IsCurrentObject(bool* out) noexcept {
    // Answers from the scope stack alone, so after Close, with the stack empty, the result is that
    // of the root: an object.
    return WriteOut(out, !InArrayContext());
}

Status JsonOutputArchive::IsCurrentArray(bool* out) noexcept {
    return WriteOut(out, InArrayContext());
}

Status JsonOutputArchive::BeginArrayScope(const char* key, std::uint64_t keyLength) noexcept {
    return Guarded([&] {
        const Status status = CheckWrite(Placement::Keyed, key, keyLength);
        return status != STATUS_OK ? status : OpenScope(true, KeyView(key, keyLength));
    });
}

Status JsonOutputArchive::BeginObjectScope(const char* key, std::uint64_t keyLength) noexcept {
    return Guarded([&] {
        const Status status = CheckWrite(Placement::Keyed, key, keyLength);
        return status != STATUS_OK ? status : OpenScope(false, KeyView(key, keyLength));
    });
}

Status JsonOutputArchive::EndScope() noexcept {
    return Guarded([&] {
        if (!m_open) return STATUS_INVALID_OPERATION;
        // The root is not on the stack, so a surplus EndScope succeeds without effect and only
        // Close finishes the root.
        if (!m_scopes.empty()) CloseScope();
        return STATUS_OK;
    });
}

namespace {

// A format step that writes one scalar value.
auto ScalarText(Json value) {
    // The closure owns the value, and it answers true because the text of a scalar cannot hold
    // invalid UTF-8.
    return [value = std::move(value)](std::string& out) {
        AppendScalar(out, value);
        return true;
    };
}

}  // namespace

Status JsonOutputArchive::AddNull(const char* key, std::uint64_t keyLength) noexcept {
    return Write(Placement::Keyed, key, keyLength, ScalarText(Json(nullptr)));
}

Status JsonOutputArchive::AppendNull() noexcept {
    return Write(Placement::Element, nullptr, 0, ScalarText(Json(nullptr)));
}

Status JsonOutputArchive::AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept {
    return Write(Placement::Keyed, key, keyLength, ScalarText(Json(value)));
}

Status JsonOutputArchive::AppendBool(bool value) noexcept {
    return Write(Placement::Element, nullptr, 0, ScalarText(Json(value)));
}

Status JsonOutputArchive::AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                                      std::int64_t value) noexcept {
    // Tested before the type, so that a closed archive reports STATUS_INVALID_OPERATION even for a
    // type that is not integral.
    if (!m_open) return STATUS_INVALID_OPERATION;
    return Guarded([&] {
        std::optional<Json> number = IntegralToJson(type, value);
        if (!number) return STATUS_INVALID_ARGUMENT;
        return Write(Placement::Keyed, key, keyLength, ScalarText(std::move(*number)));
    });
}

Status JsonOutputArchive::AppendIntegral(DataType type, std::int64_t value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    return Guarded([&] {
        std::optional<Json> number = IntegralToJson(type, value);
        // The type is judged before the placement: a wrong type given while the current scope is
        // an object yields STATUS_INVALID_ARGUMENT, not STATUS_INVALID_OPERATION.
        if (!number) return STATUS_INVALID_ARGUMENT;
        return Write(Placement::Element, nullptr, 0, ScalarText(std::move(*number)));
    });
}

Status JsonOutputArchive::AddPointer(const char* key, std::uint64_t keyLength,
                                     const void* value) noexcept {
    // The address is written as an unsigned decimal number, so 0x1000 becomes 4096.
    return Write(
        Placement::Keyed, key, keyLength,
        ScalarText(Json(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)))));
}

Status JsonOutputArchive::AppendPointer(const void* value) noexcept {
    return Write(
        Placement::Element, nullptr, 0,
        ScalarText(Json(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)))));
}

Status JsonOutputArchive::AddFloatingPointNumber(const char* key, std::uint64_t keyLength,
                                                 DataType type, double value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsFloatingPoint(type)) return STATUS_INVALID_ARGUMENT;
    // The type is only checked and does not affect the digits. A float 0.1 widened to double by
    // the caller is written as 0.10000000149011612.
    return Write(Placement::Keyed, key, keyLength, ScalarText(Json(value)));
}

Status JsonOutputArchive::AppendFloatingPointNumber(DataType type, double value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsFloatingPoint(type)) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Element, nullptr, 0, ScalarText(Json(value)));
}

Status JsonOutputArchive::AddString(const char* key, std::uint64_t keyLength, const char* data,
                                    std::uint64_t length) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    // Null is refused even with length 0; an empty string needs a pointer that is not null.
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    const std::string_view text(data, static_cast<std::size_t>(length));
    return Write(Placement::Keyed, key, keyLength,
                 [&](std::string& out) { return AppendString(out, text); });
}

Status JsonOutputArchive::AppendString(const char* data, std::uint64_t length) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    const std::string_view text(data, static_cast<std::size_t>(length));
    return Write(Placement::Element, nullptr, 0,
                 [&](std::string& out) { return AppendString(out, text); });
}

Status JsonOutputArchive::WriteArray(Placement placement, const char* key, std::uint64_t keyLength,
                                     DataType type, const void* elements,
                                     std::uint64_t count) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsArrayWritable(type)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        const Status status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        // Null elements are allowed with a count of 0, which writes an empty array.
        if (elements == nullptr && count != 0) return STATUS_INVALID_ARGUMENT;
        // The array is one level below the current scope, as a scope would be.
        if (m_scopes.size() + 2 > kMaxDocumentDepth) return STATUS_ERROR;
        // The elements as the JSON library holds them, then written as its
        // serialiser writes an array one level below the current scope.
        struct Emptied {
            // Empties the shared element list on every way out, so the next array does not begin
            // with old elements. clear keeps the vector's storage for reuse.
            Json& values;
            ~Emptied() { values.get_ref<Json::array_t&>().clear(); }
        };
        // The member starts out as JSON null, and get_ref throws on anything but an array, which
        // in the destructor of Emptied would end the program.
        if (!m_elementValues.is_array()) m_elementValues = Json::array();
        // Set up before the conversion, so that elements added before a failure are removed too.
        Emptied emptied{m_elementValues};
        ElementCodecOf(type).append(m_elementValues, elements, count);
        const auto& values = m_elementValues.get_ref<const Json::array_t&>();
        // The indent of the array's closing bracket. Directly under the root it is 4, which puts
        // the elements at 8.
        const std::size_t indent = CurrentIndent() + kIndentStep;
        Place(KeyView(key, keyLength), [&](std::string& out) {
            if (values.empty()) {
                out.append("[]");
                return true;
            }
            out.append("[\n");
            for (std::size_t index = 0; index < values.size(); ++index) {
                if (index != 0) out.append(",\n");
                AppendIndent(out, indent + kIndentStep);
                AppendScalar(out, values[index]);
            }
            out.push_back('\n');
            AppendIndent(out, indent);
            out.push_back(']');
            return true;
        });
        return STATUS_OK;
    });
}

Status JsonOutputArchive::AddArray(const char* key, std::uint64_t keyLength, DataType type,
                                   const void* elements, std::uint64_t count) noexcept {
    return WriteArray(Placement::Keyed, key, keyLength, type, elements, count);
}

Status JsonOutputArchive::AppendArray(DataType type, const void* elements,
                                      std::uint64_t count) noexcept {
    return WriteArray(Placement::Element, nullptr, 0, type, elements, count);
}

Status JsonOutputArchive::WriteVariant(Placement placement, const char* key,
                                       std::uint64_t keyLength, IVariant* variant) noexcept {
    return Guarded([&] {
        if (!m_open) return STATUS_INVALID_OPERATION;
        if (variant == nullptr) return STATUS_INVALID_ARGUMENT;
        // A missing key is an argument error before the variant is asked;
        // a misplaced element only after it.
        Status status = STATUS_OK;
        if (placement == Placement::Keyed) status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        InterfacePtr<IVariant> holder(variant);
        ISerializable* serializable = holder.Query<ISerializable>();
        if (serializable == nullptr) return STATUS_ERROR;
        // The first placement check for an element; for a keyed write it repeats the one above.
        status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;

        // Taken before the variant's own scope opens, so the loop below closes that one as well.
        // With 2 scopes open outside and 2 left open by the variant, the stack holds 5 and the
        // loop closes 3.
        const std::size_t outerDepth = m_scopes.size();
        status = OpenScope(false, KeyView(key, keyLength));
        if (status != STATUS_OK) return status;
        // The variant writes its members through this same archive, into the scope just opened.
        const Status written = serializable->Serialize(this);
        // Scopes the variant left open end inside its own scope; a closed
        // archive has already ended them all.
        while (m_open && m_scopes.size() > outerDepth) CloseScope();
        // Returned only after the scope is attached, so when Serialize fails, what it had written
        // remains in the document.
        return written;
    });
}

Status JsonOutputArchive::AddVariant(const char* key, std::uint64_t keyLength,
                                     IVariant* variant) noexcept {
    return WriteVariant(Placement::Keyed, key, keyLength, variant);
}

Status JsonOutputArchive::AppendVariant(IVariant* variant) noexcept {
    return WriteVariant(Placement::Element, nullptr, 0, variant);
}

Status JsonOutputArchive::SaveToFile(const char* path, std::uint64_t pathLength) noexcept {
    return Guarded([&] {
        // Until Close has run, m_text holds loose values without the root's brackets and keys, so
        // saving an open archive is refused.
        if (m_open) return STATUS_INVALID_OPERATION;
        if (path == nullptr || pathLength == 0) return STATUS_INVALID_ARGUMENT;
        // A document that cannot be written never touches the file.
        if (m_unwritable) return STATUS_ERROR;
        const std::string& text = m_text;
        std::filesystem::path nativePath;
        if (!platform::MakeNativePath(std::string_view(path, static_cast<std::size_t>(pathLength)),
                                      nativePath))
            return STATUS_ERROR;
        return platform::ReplaceFileWithText(nativePath, text) ? STATUS_OK : STATUS_ERROR;
    });
}

// The two numbers are ignored. The result of SetString is passed on unchanged, so a target that
// rejects the text decides the status.
Status JsonOutputArchive::SaveToVariant(std::uint64_t, std::uint64_t, IVariant* target) noexcept {
    return Guarded([&] {
        if (m_open) return STATUS_INVALID_OPERATION;
        if (target == nullptr) return STATUS_INVALID_ARGUMENT;
        if (m_unwritable) return STATUS_ERROR;
        return target->SetString(m_text.data(), m_text.size());
    });
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
