/*
 * Writes a JSON document as text while values are being added, keeping an object's members in
 * ascending key order. CheckWrite admits a write, Relate decides how the new key stands to those
 * before it, BeginMember and a format step append the text, and Commit settles its place. Objects
 * whose keys arrive out of order are indexed in m_entries and m_keys and sorted when they close.
 * Header members wait in m_header until their places are known. Strings that are not UTF-8 are
 * counted in m_marks, and both saves require a closed archive with no such string left in it.
 */
#include "archive/JsonOutputArchive.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DocumentFormat.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "archive/DocumentLimits.h"
#include "archive/JsonElements.h"
#include "foundation/WriteOut.h"
#include "platform/Platform.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/ISerializable.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// A null key and an empty one count alike, so a member of an object cannot have the empty string
// as its key.
bool KeyMissing(const char* key, std::uint64_t keyLength) noexcept {
    return key == nullptr || keyLength == 0;
}

// A missing key becomes the empty view, so no view is ever built on a null pointer.
std::string_view KeyView(const char* key, std::uint64_t keyLength) noexcept {
    return KeyMissing(key, keyLength) ? std::string_view{}
                                      : std::string_view(key, static_cast<std::size_t>(keyLength));
}

// The indentation of the deepest line a document may have, and a little more.
constexpr std::size_t kIndentStep = 4;
constexpr std::size_t kMaxIndent = kIndentStep * (kMaxDocumentDepth + 2);

// Filled at compile time, so that an indentation is one memcpy and RecordEntries can check the
// start of a line with one memcmp.
struct SpaceRun {
    char spaces[kMaxIndent];
    constexpr SpaceRun() : spaces() {
        for (char& space : spaces) space = ' ';
    }
};
constexpr SpaceRun kSpaces;

// Indentations up to this deep are copied as a run of this fixed length,
// which what follows them then overwrites: the room for an indentation.
constexpr std::size_t kShallowIndent = 32;
static_assert(kShallowIndent <= kMaxIndent);

// An indentation of 8 needs 32 bytes of room, because WriteIndent copies the whole fixed run; one
// of 40 needs exactly 40.
constexpr std::size_t IndentRoom(std::size_t indent) noexcept {
    return indent > kShallowIndent ? indent : kShallowIndent;
}

// Writes indent spaces (at most kMaxIndent) at out, which has IndentRoom of
// them; answers their end.
char* WriteIndent(char* out, std::size_t indent) noexcept {
    if (indent <= kShallowIndent)
        std::memcpy(out, kSpaces.spaces, kShallowIndent);
    else
        std::memcpy(out, kSpaces.spaces, indent);
    // For an indentation of 8 the copy wrote 32 spaces and this answers out + 8. The other 24 are
    // overwritten, or lie past the end that SetEnd is given.
    return out + indent;
}

// Unlike WriteIndent, this writes exactly the spaces asked for, cut to kMaxIndent because the run
// it copies from holds no more.
template <class Out>
void AppendIndent(Out& out, std::size_t indent) {
    out.append(kSpaces.spaces, indent < kMaxIndent ? indent : kMaxIndent);
}

// The byte that marks text that is not valid UTF-8; it never occurs in
// valid UTF-8, so a document holds it only where such text was written.
constexpr char kUnwritableMark = '\xff';

// This scans the whole range, so callers that drop or replace text first test m_marks against 0
// and spare a document without marks the cost.
std::size_t CountMarks(const char* begin, const char* end) noexcept {
    return static_cast<std::size_t>(std::count(begin, end, kUnwritableMark));
}

// The most bytes an integer of 64 bits takes.
constexpr std::size_t kMaxIntegerLength = 20;

// The caller must provide kMaxIntegerLength bytes at out. Both -9223372036854775808 and
// 18446744073709551615 take exactly 20, so to_chars cannot run out of room and its error code is
// not looked at.
template <class Number>
char* WriteInteger(char* out, Number number) noexcept {
    return std::to_chars(out, out + kMaxIntegerLength, number).ptr;
}

template <class Number>
void AppendInteger(std::string& out, Number number) {
    char buffer[kMaxIntegerLength];
    out.append(buffer, static_cast<std::size_t>(WriteInteger(buffer, number) - buffer));
}

// Formats straight into the buffer's spare room; the bytes count as text only once SetEnd is told
// where they end.
template <class Number>
void AppendInteger(TextBuffer& out, Number number) {
    out.SetEnd(WriteInteger(out.Room(kMaxIntegerLength), number));
}

void AppendDouble(TextBuffer& out, double number) {
    out.SetEnd(WriteJsonDouble(out.Room(kMaxJsonDoubleLength), number));
}

// The most bytes WriteElement writes.
constexpr std::size_t kMaxElementLength =
    kMaxJsonDoubleLength > kMaxIntegerLength ? kMaxJsonDoubleLength : kMaxIntegerLength;

// An element of an array exactly as the JSON library writes it: its own
// shortest round-trip form for doubles, null for the non-finite ones.
char* WriteElement(char* out, const JsonElementValue& value) noexcept {
    switch (value.kind) {
        case JsonElementValue::Kind::Bool: {
            const std::string_view text = value.integer != 0 ? "true" : "false";
            std::memcpy(out, text.data(), text.size());
            return out + text.size();
        }
        case JsonElementValue::Kind::Signed: return WriteInteger(out, value.integer);
        case JsonElementValue::Kind::Unsigned:
            // An unsigned element travels in the signed field and is cast back here, so a stored
            // -1 is written as 18446744073709551615.
            return WriteInteger(out, static_cast<std::uint64_t>(value.integer));
        case JsonElementValue::Kind::Double: return WriteJsonDouble(out, value.number);
    }
    return out;
}

// The signedness an integral code writes with; none for codes that are not integral.
enum class Integral { None, Signed, Unsigned };

// Codes that reach the default make AddIntegral and AppendIntegral answer STATUS_INVALID_ARGUMENT
// before any text is written.
Integral IntegralOf(DataType type) noexcept {
    switch (type) {
        case TYPE_CHAR:
        case TYPE_INT32:
        case TYPE_INT64: return Integral::Signed;
        case TYPE_BYTE:
        case TYPE_UINT32:
        case TYPE_UINT64: return Integral::Unsigned;
        default: return Integral::None;
    }
}

bool IsFloatingPoint(DataType type) noexcept { return type == TYPE_FLOAT || type == TYPE_DOUBLE; }

// Follows the element codec instead of a list of its own, so a type becomes writable as an array
// when its codec is given one of these two kinds.
bool IsArrayWritable(DataType type) noexcept {
    const auto kind = ElementCodecOf(type).kind;
    return kind == JsonElementCodec::Kind::Aggregate || kind == JsonElementCodec::Kind::Array;
}

// Room in entries for one more, growing geometrically.
template <class Entries>
void ReserveOneMore(Entries& entries) {
    // A full container goes to 16 entries while it holds fewer than 8, then doubles: 16 becomes
    // 32. Callers use it so that a later push_back cannot throw.
    if (entries.size() == entries.capacity())
        entries.reserve(entries.size() < 8 ? 16 : 2 * entries.size());
}

// Restores the text and its count of marks unless dismissed, so that an
// operation that fails halfway leaves them as they were.
class TextRollback {
public:
    TextRollback(TextBuffer& text, std::size_t& marks) noexcept
        : m_text(text), m_marks(marks), m_size(text.size()), m_markCount(marks) {}
    // Undoes by cutting the text back to its old size, so it can only take back appended bytes.
    // Code that moves or rewrites earlier text, as Commit does, must run after Dismiss.
    ~TextRollback() {
        if (m_armed) {
            m_text.resize(m_size);
            m_marks = m_markCount;
        }
    }
    TextRollback(const TextRollback&) = delete;
    TextRollback& operator=(const TextRollback&) = delete;
    void Dismiss() noexcept { m_armed = false; }

private:
    TextBuffer& m_text;
    std::size_t& m_marks;
    std::size_t m_size;
    std::size_t m_markCount;
    bool m_armed = true;
};

// Decodes the JSON string that begins at text (its opening quote) as the
// archive writes one, appending its bytes to out.
void AppendDecodedKey(std::string& out, const char* text) {
    // Sorting compares the original bytes of keys, not their escaped form, so the escapes have to
    // be undone. The digit '7' gives 7 and 'e' gives 14.
    const auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // An escaped quote is consumed together with its backslash, so the first bare quote ends the
    // key. There is no other bound: text must point at a complete string.
    for (const char* c = text + 1; *c != '"';) {
        if (*c != '\\') {
            out.push_back(*c++);
            continue;
        }
        switch (c[1]) {
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u':
                // Only bytes are written this way: \u00XX.
                out.push_back(static_cast<char>(16 * hex(c[4]) + hex(c[5])));
                c += 6;
                continue;
            default: out.push_back(c[1]); break;  // the quote or the backslash
        }
        c += 2;
    }
}

// Whether the last document an archive closed in this process was long, so
// that the next one's text starts in the memory that one's was kept in.
std::atomic<bool> g_lastDocumentWasLong{false};

}  // namespace

template <class Out>
void JsonOutputArchive::AppendStringTo(Out& out, std::string_view text) {
    if (m_strings.Append(out, text)) return;
    // Not UTF-8: escaped byte by byte (so that no byte of it can be taken
    // for the mark or end the string), then marked.
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte >= 0x80) {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            out.append(escape, sizeof escape);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    // The mark goes behind the closing quote, where AppendString finds it as the last byte and
    // where decoding a key has already stopped.
    out.push_back(kUnwritableMark);
}

void JsonOutputArchive::AppendString(TextBuffer& out, std::string_view text) {
    const std::size_t size = out.size();
    AppendStringTo(out, text);
    // A valid string ends in its closing quote, so the last byte alone tells whether a mark was
    // added. m_marks must equal the marks in the text, since Close decides by it whether the
    // document can be saved.
    if (out.back() == kUnwritableMark && out.size() > size) ++m_marks;
}

// Formats the header members aside and puts the root's brace behind a stretch of spare spaces.
// CloseRoot can then slide the short start of the document left to let header members in, instead
// of moving the whole text right.
JsonOutputArchive::JsonOutputArchive(std::uint32_t version, std::string_view versionString,
                                     std::string_view formatName) {
    // The header members' texts; they take their places when the archive closes.
    const auto begin = [this](std::string_view key) {
        // The key is written without escaping, which suits only keys free of quotes, backslashes
        // and control characters.
        AppendIndent(m_header, kIndentStep);
        m_header.push_back('"');
        m_header.append(key);
        m_header.append("\": ");
    };
    begin(document::kFormatKey);
    // Marks in the header texts are not counted yet, because a header member may still be
    // replaced. They are counted when the member enters m_text, in RecordEntries or CloseRoot.
    AppendStringTo(m_header, formatName);
    // With ends of 30, 45 and 80, the second header member is the bytes from 30 up to 45. The
    // order of these three texts must match that of document::kHeaderKeys, as both are used with
    // the same index.
    m_headerEnd[0] = m_header.size();
    begin(document::kVersionKey);
    AppendInteger(m_header, version);
    m_headerEnd[1] = m_header.size();
    begin(document::kVersionStringKey);
    AppendStringTo(m_header, versionString);
    m_headerEnd[2] = m_header.size();
    // A place is the offset of the member that the header member goes before, or one of two
    // special values: kHeaderLast, to follow all members, and kHeaderReplaced, when the caller
    // wrote that key. Offsets are told apart by being below kHeaderReplaced.
    for (std::size_t& place : m_headerPlace) place = kHeaderLast;
    // Room before the root's bracket for the header members and their commas.
    const std::size_t room = m_header.size() + 3 * 2;
    if (g_lastDocumentWasLong.load(std::memory_order_relaxed)) m_text.StartInKeptBlock();
    m_text.reserve(room + 256);
    // The room covers the worst case, in which all three header members go before other members
    // and each brings its own ",\n".
    std::memset(m_text.Extend(room), ' ', room);
    m_text.push_back('{');
    // This is the offset just after the brace; CloseRoot finds the brace itself at textStart - 1.
    m_root.textStart = m_text.size();
}

// With no scope open the root is current, and the root is an object.
bool JsonOutputArchive::InArrayContext() const noexcept {
    return !m_scopes.empty() && m_scopes.back().isArray;
}

// Inside an array a keyed write is accepted and its key ignored, so the same Add calls work in
// both contexts. An element write outside an array is an invalid operation, while a missing key in
// an object is an invalid argument.
Status JsonOutputArchive::CheckWrite(Placement placement, const char* key,
                                     std::uint64_t keyLength) const noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (placement == Placement::Element) {
        if (!InArrayContext()) return STATUS_INVALID_OPERATION;
    } else if (!InArrayContext() && KeyMissing(key, keyLength)) {
        return STATUS_INVALID_ARGUMENT;
    }
    return STATUS_OK;
}

// Decides where a new member goes. Keys in ascending order stay on the cheap path, where the text
// is already final. After "a" and "c", a "d" is Placed, a second "c" is ReplacesLast, and a "b"
// turns the object over to entries; after "c" alone, "b" is PrecedesOnly.
JsonOutputArchive::Relation JsonOutputArchive::Relate(Scope& scope, std::string_view key) {
    // Arrays have no keys and stay in writing order. An object without members has no lastKey to
    // compare with yet.
    if (scope.isArray || scope.count == 0) return scope.sorted ? Relation::Placed : Relation::Entry;
    if (!scope.sorted) return Relation::Entry;
    // The comparison is by unsigned byte, so "B" (0x42) sorts before "a" (0x61). lastKey is the
    // greatest key so far as long as the scope is sorted.
    const int order = key.compare(scope.lastKey);
    if (order > 0) return Relation::Placed;
    if (order == 0) return Relation::ReplacesLast;
    // Two members can simply be swapped in the text. The root is excluded because m_headerPlace
    // may hold the offset of its first member, and the swap does not adjust that.
    if (scope.count == 1 && &scope != &m_root) return Relation::PrecedesOnly;
    RecordEntries(scope);
    return Relation::Entry;
}

// Turns an object from text in key order into a list of entries, by finding its members in the
// text already written. Until then in-order objects pay nothing for entries. It must run before
// the new member's text is begun, as it takes everything from textStart on as finished members.
void JsonOutputArchive::RecordEntries(Scope& scope) {
    const std::size_t entries = m_entries.size();
    const std::size_t keys = m_keys.size();
    const std::size_t size = m_text.size();
    const std::size_t marks = m_marks;
    try {
        // Each member begins on a line of its own at the members' indentation
        // with its key; every other line of the scope is indented further or
        // closes a member's value. A member's text ends at the comma before
        // the next one.
        const std::size_t indent = CurrentIndent() + kIndentStep;
        // These pointers stay good through the loop because m_text does not change in it; the
        // header texts are appended only afterwards.
        const char* text = m_text.data();
        const char* end = text + size;
        std::size_t previous = 0;
        bool any = false;
        for (const char* line = text + scope.textStart; line != end;) {
            const char* next = static_cast<const char*>(
                std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
            if (next == nullptr) break;
            line = next + 1;
            // At an indentation of 4, a nested line has a space in column 4 and a closing line has
            // a bracket there, so only a member's own line shows a quote. Line breaks inside
            // strings are escaped and cannot look like new lines.
            if (static_cast<std::size_t>(end - line) <= indent || line[indent] != '"' ||
                std::memcmp(line, kSpaces.spaces, indent) != 0)
                continue;
            const auto start = static_cast<std::size_t>(line - text);
            // The 2 is the ",\n" between members: with members starting at 10 and 30, the first
            // has 30 - 2 - 10 = 18 bytes.
            if (any) m_entries.back().textLength = start - 2 - previous;
            ReserveOneMore(m_entries);
            const std::size_t keyOffset = m_keys.size();
            AppendDecodedKey(m_keys, line + indent);
            // The length is not known until the next member or the end of the text is found, so it
            // starts as 0 and is filled in then.
            m_entries.push_back({keyOffset, m_keys.size() - keyOffset, start, 0});
            previous = start;
            any = true;
        }
        if (any) m_entries.back().textLength = size - previous;
        if (&scope == &m_root) {
            // The header members join the root's entries as they are.
            for (std::size_t header = 0; header < 3; ++header) {
                // A header member whose key the caller has written stays out. If the caller writes
                // that key later, its text has a greater offset than the header text added here,
                // and SortedText keeps the later one.
                if (m_headerPlace[header] == kHeaderReplaced) continue;
                const std::size_t from = header == 0 ? 0 : m_headerEnd[header - 1];
                const std::size_t start = m_text.size();
                ReserveOneMore(m_entries);
                const std::size_t keyOffset = m_keys.size();
                m_keys.append(document::kHeaderKeys[header]);
                // The header text is added without a separator; its entry holds the exact range,
                // and SortedText writes the separators anew.
                m_text.append(m_header.data() + from, m_headerEnd[header] - from);
                m_marks +=
                    CountMarks(m_header.data() + from, m_header.data() + m_headerEnd[header]);
                m_entries.push_back(
                    {keyOffset, m_keys.size() - keyOffset, start, m_text.size() - start});
            }
        }
    } catch (...) {
        // Puts back all four pieces of shared state, so that the scope is still sorted and usable
        // after a failure.
        m_entries.resize(entries);
        m_keys.resize(keys);
        m_text.resize(size);
        m_marks = marks;
        throw;
    }
    // The scope changes mode only after everything that can throw. Its entries run from firstEntry
    // to the end of m_entries, which works because scopes close innermost first and cut off what
    // they added.
    scope.sorted = false;
    scope.firstEntry = entries;
    scope.keysStart = keys;
}

// Does all the allocating for Commit in advance, since Commit is noexcept and must not fail
// halfway through moving text. keyStored is true for a scope being closed, whose key OpenScope has
// already put in m_keys.
void JsonOutputArchive::PrepareCommit(Scope& scope, Relation relation, std::size_t keyLength,
                                      bool keyStored) {
    if (relation == Relation::Placed && !scope.isArray) {
        scope.lastKey.reserve(keyLength);
    } else if (relation == Relation::Entry) {
        ReserveOneMore(m_entries);
        if (!keyStored) m_keys.reserve(m_keys.size() + keyLength);
    }
}

// Appends the separator, the indentation and, in an object, the key with its colon. The offset it
// answers is that of the indentation, behind the comma and line break, which is where Commit and
// SortedText take a member's text to begin.
std::size_t JsonOutputArchive::BeginMember(const Scope& scope, std::string_view key) {
    const std::size_t indent = std::min(CurrentIndent() + kIndentStep, kMaxIndent);
    // The 4 covers two quotes and ": ", so the key abc asks for 7 bytes.
    const std::size_t keyRoom = scope.isArray ? 0 : key.size() + 4;
    char* at = m_text.Room(2 + IndentRoom(indent) + keyRoom);
    if (scope.count != 0) *at++ = ',';
    *at++ = '\n';
    const auto start = static_cast<std::size_t>(at - m_text.data());
    at = WriteIndent(at, indent);
    if (scope.isArray) {
        m_text.SetEnd(at);
        return start;
    }
    // The short way writes into the room already obtained. When it answers null, the text is ended
    // after the indentation and AppendString writes the key with its escapes, obtaining more room
    // as needed.
    if (char* end = WritePlainJsonString(at, key); end != nullptr) {
        std::memcpy(end, ": ", 2);
        m_text.SetEnd(end + 2);
        return start;
    }
    m_text.SetEnd(at);
    AppendString(m_text, key);
    m_text.append(": ", 2);
    return start;
}

// Gives the member just appended at start its final place and updates the scope. PrepareCommit
// must have run with the same relation, or the assignments and push_back here could allocate.
void JsonOutputArchive::Commit(Scope& scope, Relation relation, std::string_view key,
                               std::size_t keyOffset, std::size_t start) noexcept {
    switch (relation) {
        case Relation::Placed:
            if (!scope.isArray) {
                scope.lastKey.assign(key.data(), key.size());  // room was made
                if (&scope == &m_root) {
                    // The header members that sort before this member go before it.
                    while (m_headersPassed < 3) {
                        // This merges two sorted lists: root keys arrive ascending here and the
                        // header keys must be ascending too, so a header key once passed is never
                        // looked at again. An equal key drops the header member in favour of the
                        // caller's.
                        const int order = document::kHeaderKeys[m_headersPassed].compare(key);
                        if (order > 0) break;
                        m_headerPlace[m_headersPassed++] = order < 0 ? start : kHeaderReplaced;
                    }
                }
            }
            scope.lastStart = start;
            ++scope.count;
            return;
        case Relation::ReplacesLast: {
            char* text = m_text.data();
            // The old member's marks leave with it, so a string that is not UTF-8 does no harm
            // once a valid one has replaced it.
            if (m_marks != 0) m_marks -= CountMarks(text + scope.lastStart, text + start);
            const std::size_t length = m_text.size() - start;
            // The new text slides over the old member and the separator between them. count,
            // lastKey and lastStart stay as they are, as the key and its starting offset are the
            // same.
            std::memmove(text + scope.lastStart, text + start, length);
            m_text.resize(scope.lastStart + length);
            return;
        }
        case Relation::PrecedesOnly: {
            // The text from the last member's indentation is "last,\nnew";
            // it becomes "new,\nlast".
            char* first = m_text.data() + scope.lastStart;
            // With the last member at 50 and the new one at 62, the last has 10 bytes. If the new
            // one has 20, it ends up at 50, the separator at 70 and the old member at 72.
            const std::size_t lastLength = start - 2 - scope.lastStart;
            const std::size_t length = m_text.size() - start;
            // The smaller cases go through a buffer on the stack and the longer ones through
            // rotations in place; neither allocates, as noexcept requires.
            char held[256];
            if (lastLength <= sizeof held) {
                std::memcpy(held, first, lastLength);
                std::memmove(first, first + lastLength + 2, length);
                std::memcpy(first + length, ",\n", 2);
                std::memcpy(first + length + 2, held, lastLength);
            } else {
                char* end = m_text.data() + m_text.size();
                std::rotate(first, first + lastLength, end);        // ",\nnew" + "last"
                std::rotate(first, first + 2, first + 2 + length);  // "new,\n" + "last"
            }
            // The old member still has the greater key, so lastKey stays and only its offset
            // moves, from 50 to 72 in the example above.
            scope.lastStart += length + 2;
            ++scope.count;
            return;
        }
        case Relation::Entry:
            // The text stays where it was written; only the entry says where it belongs. lastKey
            // and lastStart are no longer used by such a scope.
            m_entries.push_back({keyOffset, key.size(), start, m_text.size() - start});
            ++scope.count;
            return;
    }
}

// Writes one complete member or element. Everything that may throw comes before Dismiss, and
// everything after it works in memory already reserved.
template <class Format>
void JsonOutputArchive::Place(std::string_view key, Format&& format) {
    Scope& scope = CurrentScope();
    const Relation relation = Relate(scope, key);
    PrepareCommit(scope, relation, key.size(), false);
    // The rollback must start after Relate, which may have added the header members to the text.
    // Cutting those off again would leave their entries pointing past its end.
    TextRollback rollback(m_text, m_marks);
    const std::size_t start = BeginMember(scope, key);
    format(m_text);
    rollback.Dismiss();
    const std::size_t keyOffset = m_keys.size();
    if (relation == Relation::Entry) m_keys.append(key);  // room was made
    Commit(scope, relation, key, keyOffset, start);
}

// The shared way in for single values: it checks the context first and then places what format
// appends. The format step may only append to the text it is given.
template <class Format>
Status JsonOutputArchive::Write(Placement placement, const char* key, std::uint64_t keyLength,
                                Format&& format) noexcept {
    return Guarded([&] {
        const Status status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        Place(KeyView(key, keyLength), format);
        return STATUS_OK;
    });
}

Status JsonOutputArchive::OpenScope(bool isArray, std::string_view key) {
    // The root is level 1 and the new scope one below the current one.
    if (m_scopes.size() + 2 > kMaxDocumentDepth) return STATUS_ERROR;
    // This must come before the reference to the parent is taken, because growing m_scopes moves
    // its elements.
    ReserveOneMore(m_scopes);
    Scope& parent = CurrentScope();
    if (parent.isArray) key = {};
    // The relation found now still holds when the scope closes, since writes go to the innermost
    // scope and the parent cannot change meanwhile. CloseScope hands it to Commit.
    const Relation relation = Relate(parent, key);
    const std::size_t keyOffset = m_keys.size();
    TextRollback rollback(m_text, m_marks);
    // The key is kept in m_keys until the scope closes, because the caller's key need not live
    // that long. It comes after keyOffset is taken and before keysStart, so closing can cut the
    // scope's own keys and leave this one.
    m_keys.append(key);
    try {
        Scope scope;
        scope.isArray = isArray;
        scope.relation = relation;
        scope.keyOffset = keyOffset;
        scope.keyLength = key.size();
        scope.keysStart = m_keys.size();
        scope.firstEntry = m_entries.size();
        scope.memberStart = BeginMember(parent, key);
        m_text.push_back(isArray ? '[' : '{');
        scope.textStart = m_text.size();
        m_scopes.push_back(std::move(scope));  // room was made
    } catch (...) {
        m_keys.resize(keyOffset);
        throw;
    }
    rollback.Dismiss();
    return STATUS_OK;
}

// Builds the object's final text, closing brace included, in m_scratch and leaves m_text alone. A
// failure therefore loses nothing: the entries may be reordered, but they still describe the same
// text.
void JsonOutputArchive::SortedText(const Scope& scope, std::size_t indent) {
    const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(scope.firstEntry);
    const auto keyOf = [this](const Entry& entry) {
        return std::string_view(m_keys).substr(entry.keyOffset, entry.keyLength);
    };
    // Of equal keys the one written last (later in the text) goes last, and
    // only it is written. (std::sort, unlike std::stable_sort, needs no
    // memory of its own.)
    std::sort(first, m_entries.end(), [&](const Entry& a, const Entry& b) {
        const int order = keyOf(a).compare(keyOf(b));
        return order < 0 || (order == 0 && a.textOffset < b.textOffset);
    });
    m_scratch.clear();
    m_scratch.reserve(m_text.size() - scope.textStart + indent + 2);
    bool firstWritten = true;
    for (auto entry = first; entry != m_entries.end(); ++entry) {
        // With "b" at 40, "a" at 60 and "b" at 80, the order is a, b at 40, b at 80. The "b" at 40
        // is skipped because its neighbour has the same key.
        if (entry + 1 != m_entries.end() && keyOf(entry[1]) == keyOf(*entry)) continue;
        m_scratch.append(firstWritten ? "\n" : ",\n", firstWritten ? 1 : 2);
        firstWritten = false;
        m_scratch.append(m_text.data() + entry->textOffset, entry->textLength);
    }
    m_scratch.push_back('\n');
    AppendIndent(m_scratch, indent);
    m_scratch.push_back('}');
}

void JsonOutputArchive::CloseScope() {
    // The scope leaves the stack only once its parent holds it: when that
    // fails (memory), it stays open with all it holds, and a later EndScope
    // or Close can attach it still.
    Scope& scope = m_scopes.back();
    const std::size_t indent = CurrentIndent();
    Scope& parent = m_scopes.size() == 1 ? m_root : m_scopes[m_scopes.size() - 2];
    // Room in the parent is made before any text changes, as this is one of the steps that can
    // fail.
    PrepareCommit(parent, scope.relation, scope.keyLength, true);
    if (!scope.sorted) {
        SortedText(scope, indent);
        m_text.reserve(scope.textStart + m_scratch.size());
    } else {
        m_text.reserve(m_text.size() + indent + 2);
    }
    // Nothing below allocates.
    if (!scope.sorted) {
        char* text = m_text.data();
        // Members dropped as duplicates take their marks with them, so the count is taken from the
        // old text and then from the sorted one.
        if (m_marks != 0) {
            m_marks -= CountMarks(text + scope.textStart, text + m_text.size());
            m_marks += CountMarks(m_scratch.data(), m_scratch.data() + m_scratch.size());
        }
        m_text.resize(scope.textStart);
        m_text.append(m_scratch.data(), m_scratch.size());
    } else if (scope.count == 0) {
        // An empty scope closes on the same line, as [] or {}.
        m_text.push_back(scope.isArray ? ']' : '}');
    } else {
        m_text.push_back('\n');
        AppendIndent(m_text, indent);
        m_text.push_back(scope.isArray ? ']' : '}');
    }
    // These are copied because pop_back ends the life of scope, which is a reference into
    // m_scopes.
    const Relation relation = scope.relation;
    const std::size_t keyOffset = scope.keyOffset;
    const std::size_t keyLength = scope.keyLength;
    const std::size_t start = scope.memberStart;
    m_entries.resize(scope.firstEntry);
    m_keys.resize(scope.keysStart);
    m_scopes.pop_back();
    // The key lies before keysStart, so it survived the cut above. The view points into m_keys,
    // which must not shrink further until Commit is done.
    const std::string_view key = std::string_view(m_keys).substr(keyOffset, keyLength);
    Commit(CurrentScope(), relation, key, keyOffset, start);
    // Only an entry goes on referring to its key in m_keys; for the other relations the stored key
    // has served its purpose.
    if (relation != Relation::Entry) m_keys.resize(keyOffset);
}

// Finishes the document and sets m_documentStart, from which both saves read. It expects that no
// scope is open.
void JsonOutputArchive::CloseRoot() {
    const char* header = m_header.data();
    const auto headerText = [&](std::size_t index) {
        const std::size_t from = index == 0 ? 0 : m_headerEnd[index - 1];
        return std::string_view(header + from, m_headerEnd[index] - from);
    };
    if (!m_root.sorted) {
        // The header members are entries of the root already.
        SortedText(m_root, 0);
        m_text.reserve(m_root.textStart + m_scratch.size() + 1);
        if (m_marks != 0) {
            char* text = m_text.data();
            m_marks -= CountMarks(text + m_root.textStart, text + m_text.size());
            m_marks += CountMarks(m_scratch.data(), m_scratch.data() + m_scratch.size());
        }
        m_text.resize(m_root.textStart);
        m_text.append(m_scratch.data(), m_scratch.size());
        m_text.push_back('\n');
        // The spare room is not needed here, so the document begins at the root's brace and the
        // spaces before it are left out.
        m_documentStart = m_root.textStart - 1;
        return;
    }
    // The header members that go after every member, and the end.
    std::size_t tail = 3;
    // The 3 is the closing "\n}\n", and each trailing header member adds its text and a separator
    // of at most 2 bytes.
    for (std::size_t index = 0; index < 3; ++index)
        if (m_headerPlace[index] == kHeaderLast) tail += 2 + headerText(index).size();
    m_text.reserve(m_text.size() + tail);
    // Nothing below allocates. The others go before the members they precede:
    // the text before each such member moves back into the room left before
    // the root's bracket.
    std::size_t moved = 0;
    for (std::size_t index = 0; index < 3; ++index)
        if (m_headerPlace[index] < kHeaderReplaced) moved += headerText(index).size() + 2;
    char* text = m_text.data();
    std::size_t from = m_root.textStart - 1;
    std::size_t to = from - moved;
    m_documentStart = to;
    for (std::size_t index = 0; index < 3; ++index) {
        const std::size_t place = m_headerPlace[index];
        if (place >= kHeaderReplaced) continue;
        // With the brace at 100 and a header member of 20 bytes going before the member at 102,
        // moved is 22. The "{\n" goes to 78, the header member to 80 and its separator to 100, and
        // the text at 102 stays. The gap closes exactly, so nothing after the last such place has
        // to move.
        std::memmove(text + to, text + from, place - from);
        to += place - from;
        const std::string_view member = headerText(index);
        std::memcpy(text + to, member.data(), member.size());
        std::memcpy(text + to + member.size(), ",\n", 2);
        to += member.size() + 2;
        from = place;
        m_marks += CountMarks(member.data(), member.data() + member.size());
    }
    // Without members in the root, the first header member follows the brace directly and takes no
    // comma.
    bool empty = m_root.count == 0;
    for (std::size_t index = 0; index < 3; ++index) {
        if (m_headerPlace[index] != kHeaderLast) continue;
        m_text.append(empty ? "\n" : ",\n", empty ? 1 : 2);
        empty = false;
        const std::string_view member = headerText(index);
        m_text.append(member);
        m_marks += CountMarks(member.data(), member.data() + member.size());
    }
    m_text.append("\n}\n", 3);
}

// Ends the scopes still open, innermost first, and then the root. Closing again does nothing and
// answers STATUS_OK. m_open is cleared only after the steps that can fail, so a failed Close can
// be repeated.
Status JsonOutputArchive::Close() noexcept {
    return Guarded([&] {
        if (m_open) {
            while (!m_scopes.empty()) CloseScope();
            CloseRoot();
            m_unwritable = m_marks != 0;
            m_open = false;
            // Relaxed order is enough, as the flag only chooses where the next text starts and
            // guards no other data.
            g_lastDocumentWasLong.store(m_text.size() >= TextBuffer::kSystemText,
                                        std::memory_order_relaxed);
            // What the scopes needed is no longer.
            m_scratch.Release();
            // Swapping with an empty container gives the memory back, which clear would not do.
            // m_text stays, because the saves read it.
            std::string().swap(m_keys);
            std::vector<Entry>().swap(m_entries);
            std::vector<Scope>().swap(m_scopes);
        }
        return STATUS_OK;
    });
}

// The root counts as an object, so this answers true when no scope is open, also after Close.
Status JsonOutputArchive::IsCurrentObject(bool* out) noexcept {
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

// Without an open scope this does nothing and still succeeds; only Close ends the root.
Status JsonOutputArchive::EndScope() noexcept {
    return Guarded([&] {
        if (!m_open) return STATUS_INVALID_OPERATION;
        if (!m_scopes.empty()) CloseScope();
        return STATUS_OK;
    });
}

namespace {

// Format steps that write one value.
auto LiteralText(std::string_view literal) {
    return [literal](TextBuffer& out) { out.append(literal); };
}

auto BoolText(bool value) { return LiteralText(value ? "true" : "false"); }

// Unsigned values arrive in a signed 64-bit integer and are cast back, so the caller must widen a
// 32-bit one with zeros: 4294967295 is written as it is, while -1 becomes 18446744073709551615.
auto IntegralText(Integral integral, std::int64_t value) {
    return [integral, value](TextBuffer& out) {
        if (integral == Integral::Signed)
            AppendInteger(out, value);
        else
            AppendInteger(out, static_cast<std::uint64_t>(value));
    };
}

// An address is written as an unsigned decimal number: 0x1000 becomes 4096.
auto PointerText(const void* value) {
    return IntegralText(Integral::Unsigned,
                        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value)));
}

auto DoubleText(double value) {
    return [value](TextBuffer& out) { AppendDouble(out, value); };
}

}  // namespace

Status JsonOutputArchive::AddNull(const char* key, std::uint64_t keyLength) noexcept {
    return Write(Placement::Keyed, key, keyLength, LiteralText("null"));
}

Status JsonOutputArchive::AppendNull() noexcept {
    return Write(Placement::Element, nullptr, 0, LiteralText("null"));
}

Status JsonOutputArchive::AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept {
    return Write(Placement::Keyed, key, keyLength, BoolText(value));
}

Status JsonOutputArchive::AppendBool(bool value) noexcept {
    return Write(Placement::Element, nullptr, 0, BoolText(value));
}

Status JsonOutputArchive::AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                                      std::int64_t value) noexcept {
    // The open check comes first, so a closed archive answers STATUS_INVALID_OPERATION even when
    // the type is wrong too.
    if (!m_open) return STATUS_INVALID_OPERATION;
    const Integral integral = IntegralOf(type);
    if (integral == Integral::None) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Keyed, key, keyLength, IntegralText(integral, value));
}

Status JsonOutputArchive::AppendIntegral(DataType type, std::int64_t value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    const Integral integral = IntegralOf(type);
    if (integral == Integral::None) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Element, nullptr, 0, IntegralText(integral, value));
}

Status JsonOutputArchive::AddPointer(const char* key, std::uint64_t keyLength,
                                     const void* value) noexcept {
    return Write(Placement::Keyed, key, keyLength, PointerText(value));
}

Status JsonOutputArchive::AppendPointer(const void* value) noexcept {
    return Write(Placement::Element, nullptr, 0, PointerText(value));
}

Status JsonOutputArchive::AddFloatingPointNumber(const char* key, std::uint64_t keyLength,
                                                 DataType type, double value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    // The type is checked but does not change the text. The number is written as the double it
    // arrives as, so 0.1f shows as 0.10000000149011612.
    if (!IsFloatingPoint(type)) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Keyed, key, keyLength, DoubleText(value));
}

Status JsonOutputArchive::AppendFloatingPointNumber(DataType type, double value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsFloatingPoint(type)) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Element, nullptr, 0, DoubleText(value));
}

Status JsonOutputArchive::AddString(const char* key, std::uint64_t keyLength, const char* data,
                                    std::uint64_t length) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    // Null is refused even with a length of 0; an empty string needs a pointer that is not null.
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    const std::string_view text(data, static_cast<std::size_t>(length));
    return Write(Placement::Keyed, key, keyLength,
                 [&](TextBuffer& out) { AppendString(out, text); });
}

Status JsonOutputArchive::AppendString(const char* data, std::uint64_t length) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    const std::string_view text(data, static_cast<std::size_t>(length));
    return Write(Placement::Element, nullptr, 0, [&](TextBuffer& out) { AppendString(out, text); });
}

// Writes a whole array as one value without opening a scope, so a failure midway is undone by the
// rollback in Place.
Status JsonOutputArchive::WriteArray(Placement placement, const char* key, std::uint64_t keyLength,
                                     DataType type, const void* elements,
                                     std::uint64_t count) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsArrayWritable(type)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        const Status status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        // A null pointer is accepted for an empty array only.
        if (elements == nullptr && count != 0) return STATUS_INVALID_ARGUMENT;
        // The array is one level below the current scope, as a scope would be.
        if (m_scopes.size() + 2 > kMaxDocumentDepth) return STATUS_ERROR;
        // The elements written as the JSON library's serialiser writes an
        // array one level below the current scope.
        const JsonElementCodec& codec = ElementCodecOf(type);
        const std::size_t indent = CurrentIndent() + kIndentStep;
        const std::size_t elementIndent = std::min(indent + kIndentStep, kMaxIndent);
        Place(InArrayContext() ? std::string_view{} : KeyView(key, keyLength),
              [&](TextBuffer& out) {
                  if (count == 0) {
                      out.append("[]", 2);
                      return;
                  }
                  out.push_back('[');
                  for (std::uint64_t index = 0; index < count; ++index) {
                      // The room is asked for anew per element and covers the longest one with its
                      // separator and indentation, so the writes in between need no checks.
                      char* at = out.Room(2 + IndentRoom(elementIndent) + kMaxElementLength);
                      if (index != 0) *at++ = ',';
                      *at++ = '\n';
                      at = WriteIndent(at, elementIndent);
                      out.SetEnd(WriteElement(at, codec.element(elements, index)));
                  }
                  out.push_back('\n');
                  AppendIndent(out, indent);
                  out.push_back(']');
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

// Writes the variant as an object of its own: opens a scope, lets the variant serialise itself
// into this archive and closes whatever it left open.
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
        // The reference the query hands back keeps the variant while it writes.
        InterfacePtr<ISerializable> serializable;
        void* raw = nullptr;
        status = variant->QueryInterface(&ISerializable::IID, &raw);
        serializable.Attach(static_cast<ISerializable*>(raw));
        // A variant that cannot be serialised is reported as STATUS_ERROR; other failures of the
        // query are passed on as they are.
        if (status == STATUS_NO_INTERFACE || (status == STATUS_OK && !serializable))
            return STATUS_ERROR;
        if (status != STATUS_OK) return status;
        // For an element this is the first check. For a keyed write it looks again at the state
        // the archive has after the query.
        status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;

        // Taken before the variant's own scope opens, so the loop below closes that one too: with
        // 2 scopes outside and 5 after serialising, it closes 3.
        const std::size_t outerDepth = m_scopes.size();
        status = OpenScope(false, KeyView(key, keyLength));
        if (status != STATUS_OK) return status;
        const Status written = serializable->Serialize(this);
        // Scopes the variant left open end inside its own scope; a closed
        // archive has already ended them all.
        while (m_open && m_scopes.size() > outerDepth) CloseScope();
        // A failed Serialize is reported, but what it had written stays in the document as a
        // properly closed object.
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

// Works only after Close, which fixes where the document starts and whether it can be written.
Status JsonOutputArchive::SaveToFile(const char* path, std::uint64_t pathLength) noexcept {
    return Guarded([&] {
        if (m_open) return STATUS_INVALID_OPERATION;
        if (path == nullptr || pathLength == 0) return STATUS_INVALID_ARGUMENT;
        // A document that cannot be written never touches the file.
        if (m_unwritable) return STATUS_ERROR;
        std::filesystem::path nativePath;
        if (!platform::MakeNativePath(std::string_view(path, static_cast<std::size_t>(pathLength)),
                                      nativePath))
            return STATUS_ERROR;
        // The bytes before m_documentStart are spare room and must not reach the file.
        return platform::ReplaceFileWithText(nativePath, m_text.view().substr(m_documentStart))
                   ? STATUS_OK
                   : STATUS_ERROR;
    });
}

// The first two arguments are ignored. The target gets the same text that SaveToFile writes,
// including the final line break.
Status JsonOutputArchive::SaveToVariant(std::uint64_t, std::uint64_t, IVariant* target) noexcept {
    return Guarded([&] {
        if (m_open) return STATUS_INVALID_OPERATION;
        if (target == nullptr) return STATUS_INVALID_ARGUMENT;
        if (m_unwritable) return STATUS_ERROR;
        return target->SetString(m_text.data() + m_documentStart, m_text.size() - m_documentStart);
    });
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
