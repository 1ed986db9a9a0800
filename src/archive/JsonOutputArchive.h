#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/JsonText.h"
#include "archive/TextBuffer.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Writes a JSON document scope by scope, as text from the first member on,
// byte for byte what the JSON library writes for the same values. The root carries the header
// members "Format", "Version" and "Version String"; members are kept sorted by key.
class JsonOutputArchive : public ImplementInterface<JsonOutputArchive, IOutputArchive> {
public:
    static constexpr std::string_view ClassName = "zu::common::impl::JsonOutputArchive";

    JsonOutputArchive(std::uint32_t version, std::string_view versionString,
                      std::string_view formatName);

    Status Close() noexcept override;
    Status IsCurrentObject(bool* out) noexcept override;
    Status IsCurrentArray(bool* out) noexcept override;
    Status BeginArrayScope(const char* key, std::uint64_t keyLength) noexcept override;
    Status BeginObjectScope(const char* key, std::uint64_t keyLength) noexcept override;
    Status EndScope() noexcept override;
    Status AddNull(const char* key, std::uint64_t keyLength) noexcept override;
    Status AppendNull() noexcept override;
    Status AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept override;
    Status AppendBool(bool value) noexcept override;
    Status AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                       std::int64_t value) noexcept override;
    Status AppendIntegral(DataType type, std::int64_t value) noexcept override;
    Status AddPointer(const char* key, std::uint64_t keyLength,
                      const void* value) noexcept override;
    Status AppendPointer(const void* value) noexcept override;
    Status AddFloatingPointNumber(const char* key, std::uint64_t keyLength, DataType type,
                                  double value) noexcept override;
    Status AppendFloatingPointNumber(DataType type, double value) noexcept override;
    Status AddString(const char* key, std::uint64_t keyLength, const char* data,
                     std::uint64_t length) noexcept override;
    Status AppendString(const char* data, std::uint64_t length) noexcept override;
    Status AddArray(const char* key, std::uint64_t keyLength, DataType type, const void* elements,
                    std::uint64_t count) noexcept override;
    Status AppendArray(DataType type, const void* elements, std::uint64_t count) noexcept override;
    Status AddVariant(const char* key, std::uint64_t keyLength,
                      IVariant* variant) noexcept override;
    Status AppendVariant(IVariant* variant) noexcept override;
    Status SaveToFile(const char* path, std::uint64_t pathLength) noexcept override;
    Status SaveToVariant(std::uint64_t reserved1, std::uint64_t reserved2,
                         IVariant* target) noexcept override;

private:
    // How a member joins the members of its object (elements of an array
    // are always Placed).
    enum class Relation : std::uint8_t {
        // After the others, in key order: its text is where it belongs.
        Placed,
        // Under the key of the last member, whose text it takes over.
        ReplacesLast,
        // Before the one member of an object (not the root) whose key sorts
        // after its own: the two change places, and the object stays in order.
        PrecedesOnly,
        // Into an object whose members came out of key order: recorded as an
        // entry, and put in its place when the object ends.
        Entry,
    };

    // An open object or array, or the root. What is written into it is
    // written as its final text at once: a line break (after a comma from
    // the second member on), the indentation, the key and the value, as
    // the JSON library's serialiser writes them at that depth. While the
    // members come in ascending key order nothing is moved later; an object
    // that receives a key out of order records its members as entries and
    // puts them in key order when it ends.
    struct Scope {
        bool isArray = false;
        // Objects: whether the members came in strictly ascending key order.
        bool sorted = true;
        Relation relation = Relation::Placed;  // to its parent
        std::size_t count = 0;                 // members or elements in its text
        std::size_t textStart = 0;             // in m_text: after its opening bracket
        std::size_t lastStart = 0;             // in m_text: its last member, at the indentation
        std::string lastKey;                   // sorted objects: the last member's key
        std::size_t firstEntry = 0;            // in m_entries: its first member
        std::size_t keysStart = 0;             // in m_keys: where its members' keys begin
        std::size_t memberStart = 0;           // in m_text: the scope as member of its parent
        std::size_t keyOffset = 0;             // in m_keys: its own key in its parent
        std::size_t keyLength = 0;
    };
    // A member of an object out of key order: its key and its text (from the
    // indentation to the end of its value).
    struct Entry {
        std::size_t keyOffset;
        std::size_t keyLength;
        std::size_t textOffset;
        std::size_t textLength;
    };

    static constexpr std::size_t kHeaderLast = static_cast<std::size_t>(-1);
    static constexpr std::size_t kHeaderReplaced = kHeaderLast - 1;

    // Where a keyed or element operation puts its value.
    enum class Placement { Keyed, Element };

    bool InArrayContext() const noexcept;
    Scope& CurrentScope() noexcept { return m_scopes.empty() ? m_root : m_scopes.back(); }
    // The indentation of the current scope's closing bracket.
    std::size_t CurrentIndent() const noexcept { return 4 * m_scopes.size(); }
    // The open-flag, placement and key checks shared by every write.
    Status CheckWrite(Placement placement, const char* key, std::uint64_t keyLength) const noexcept;
    // How a member under key joins scope; an object that key puts out of
    // order starts recording entries. Raises std::bad_alloc.
    Relation Relate(Scope& scope, std::string_view key);
    // Makes room for what Commit records, so that Commit cannot fail.
    void PrepareCommit(Scope& scope, Relation relation, std::size_t keyLength, bool keyStored);
    // Writes the line break, comma, indentation and key that begin the next
    // member of scope; answers where the member begins (its indentation).
    std::size_t BeginMember(const Scope& scope, std::string_view key);
    // Takes the member written from start to the end of the text into scope.
    void Commit(Scope& scope, Relation relation, std::string_view key, std::size_t keyOffset,
                std::size_t start) noexcept;
    // The members of scope, found in its text and recorded as entries (and
    // for the root, its header members too).
    void RecordEntries(Scope& scope);
    // Appends the value that format writes as the member key of the current
    // object, or as the next element of the current array (the key then
    // unused). On failure (memory) everything is as before.
    template <class Format>
    void Place(std::string_view key, Format&& format);
    template <class Format>
    Status Write(Placement placement, const char* key, std::uint64_t keyLength,
                 Format&& format) noexcept;
    Status OpenScope(bool isArray, std::string_view key);
    // Writes into m_scratch the members of an object out of order, sorted,
    // with its closing bracket at indent.
    void SortedText(const Scope& scope, std::size_t indent);
    // Ends the innermost scope into its parent; on failure it stays open
    // with all it holds.
    void CloseScope();
    // Writes the root's header members into their places and ends the root.
    void CloseRoot();
    // Appends text as a JSON string. Text that is not valid UTF-8 is written
    // escaped byte by byte and marked, so that the document is refused when
    // saved while it holds it.
    void AppendString(TextBuffer& out, std::string_view text);
    template <class Out>
    void AppendStringTo(Out& out, std::string_view text);
    Status WriteArray(Placement placement, const char* key, std::uint64_t keyLength, DataType type,
                      const void* elements, std::uint64_t count) noexcept;
    Status WriteVariant(Placement placement, const char* key, std::uint64_t keyLength,
                        IVariant* variant) noexcept;

    Scope m_root;
    std::vector<Scope> m_scopes;
    std::vector<Entry> m_entries;
    // The document's text as far as written, after room for the header
    // members; once closed, the whole document from m_documentStart with
    // its final line feed.
    TextBuffer m_text;
    std::size_t m_documentStart = 0;
    std::string m_keys;
    TextBuffer m_scratch;
    // The header members' texts, each from its indentation to its value,
    // and where they go: before the root member that begins at the offset
    // in m_text, after all members (kHeaderLast), or nowhere because a
    // member replaced it (kHeaderReplaced).
    std::string m_header;
    std::size_t m_headerEnd[3] = {};
    std::size_t m_headerPlace[3] = {};
    std::size_t m_headersPassed = 0;
    // Marks in m_text of text that is not valid UTF-8.
    std::size_t m_marks = 0;
    // The JSON library's own escaping and UTF-8 check.
    JsonStringWriter m_strings;
    bool m_unwritable = false;
    bool m_open = true;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
