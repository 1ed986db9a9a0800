#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/JsonText.h"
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
    // An open object or array. What is written into it is appended to the
    // text as it comes, each value as the JSON library's serialiser would
    // write it at that depth; when the scope ends, its members are put in
    // key order into its own text, which replaces theirs.
    struct Scope {
        bool isArray = false;
        // Whether the members came in strictly ascending key order.
        bool sorted = true;
        std::size_t textStart = 0;   // in m_text: where its members begin
        std::size_t keysStart = 0;   // in m_keys: where its members' keys begin
        std::size_t firstEntry = 0;  // in m_entries: its first member
        std::size_t keyOffset = 0;   // in m_keys: its own key in its parent
        std::size_t keyLength = 0;
    };
    // A member or element written: its key (raw) and its value's text.
    struct Entry {
        std::size_t keyOffset;
        std::size_t keyLength;
        std::size_t textOffset;
        std::size_t textLength;
        // A key or string that is not valid UTF-8: the document cannot be
        // saved while this entry is part of it.
        bool unwritable;
    };

    // Where a keyed or element operation puts its value.
    enum class Placement { Keyed, Element };

    bool InArrayContext() const noexcept;
    Scope& CurrentScope() noexcept { return m_scopes.empty() ? m_root : m_scopes.back(); }
    // The indentation of the current scope's closing bracket.
    std::size_t CurrentIndent() const noexcept { return 4 * m_scopes.size(); }
    // The open-flag, placement and key checks shared by every write.
    Status CheckWrite(Placement placement, const char* key, std::uint64_t keyLength) const noexcept;
    // Appends the value that format writes as the member key of the current
    // object, or as the next element of the current array (the key then
    // unused). format appends the text and answers whether it is writable.
    // On failure (memory) everything is as before.
    template <class Format>
    void Place(std::string_view key, Format&& format);
    template <class Format>
    Status Write(Placement placement, const char* key, std::uint64_t keyLength,
                 Format&& format) noexcept;
    // Records the value text from textOffset to the end as a member of
    // scope, after the key: a key equal to the last member's replaces it.
    // Allocates nothing when m_entries has room for one more.
    void AddEntry(Scope& scope, std::size_t keyOffset, std::size_t keyLength,
                  std::size_t textOffset, bool unwritable) noexcept;
    Status OpenScope(bool isArray, std::string_view key);
    // Writes the text of scope, whose closing bracket is at indent, into
    // m_scratch; answers whether it is writable.
    bool ScopeText(Scope& scope, std::size_t indent);
    // Ends the innermost scope into its parent; on failure it stays open
    // with all it holds.
    void CloseScope();
    // Appends text as a JSON string; false when it is not valid UTF-8.
    bool AppendString(std::string& out, std::string_view text);
    Status WriteArray(Placement placement, const char* key, std::uint64_t keyLength, DataType type,
                      const void* elements, std::uint64_t count) noexcept;
    Status WriteVariant(Placement placement, const char* key, std::uint64_t keyLength,
                        IVariant* variant) noexcept;

    Scope m_root;
    std::vector<Scope> m_scopes;
    std::vector<Entry> m_entries;
    // The document's text as far as written; once closed, the whole
    // document with its final line feed.
    std::string m_text;
    std::string m_keys;
    std::string m_scratch;
    // The JSON library's own escaping and UTF-8 check.
    JsonStringWriter m_strings;
    nlohmann::json m_elementValues;
    bool m_unwritable = false;
    bool m_open = true;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
