/*
 * Forwards document writes to another output archive while keeping a parallel stack of open
 * scopes, so that a refusal can name the exact place in the document. An operation that takes a
 * key goes through Name and an append through NameElement, which also count array elements;
 * numbers are then checked, and only then does the wrapped archive see the call. Scope calls work
 * the other way round: the archive answers first, and the stack follows only on success. A refused
 * key or number leaves its explanation in m_refusal, which Refusal() hands out.
 */
#include "CheckedOutput.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace zucommon::python {

namespace {

using zu::common::STATUS_INVALID_ARGUMENT;
using zu::common::STATUS_OK;

// The index of the first NaN or infinity among count elements, and the
// number there; count when every element is finite.
template <class Element>
std::uint64_t FirstNonFinite(const void* elements, std::uint64_t count, double& found) {
    // For integer elements the loop is compiled out and count comes back at once, which callers
    // read as "nothing found".
    if constexpr (std::is_floating_point_v<Element>) {
        for (std::uint64_t i = 0; i < count; ++i) {
            Element element;
            // Copying the bytes out lets the buffer have any alignment or declared type; reading
            // through a cast pointer would not.
            std::memcpy(&element, static_cast<const unsigned char*>(elements) + i * sizeof element,
                        sizeof element);
            // With {1.0, nan, inf} and count 3 the loop stops at i = 1, so found is nan and the
            // later inf is not reached.
            if (!std::isfinite(element)) {
                found = static_cast<double>(element);
                return i;
            }
        }
    }
    return count;
}

std::uint64_t FirstNonFinite(DataType type, const void* elements, std::uint64_t count,
                             double& found) {
    if (elements == nullptr) return count;  // the archive's own verdict follows
    // The cases are generated from the included table, one for each listed type, and each picks
    // the template for that type's element. ZU_ARRAY_TYPE is given the same expansion, so both
    // kinds of entry are handled alike.
    switch (type) {
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, ...) \
    case zu::common::Enumerator:                                \
        return FirstNonFinite<Element>(elements, count, found);
#define ZU_ARRAY_TYPE ZU_AGGREGATE_TYPE
#include "zu/common/api/DataTypes.def"
        // A type without a case counts as finite and goes on to the archive.
        default: return count;
    }
}

// Expects a value already found to be NaN or infinite: a finite positive one would also come out
// as "inf".
std::string NumberText(double value) {
    if (std::isnan(value)) return "nan";
    return value > 0 ? "inf" : "-inf";
}

}  // namespace

std::string CheckedOutput::Path(const std::string& name) const {
    std::string path;
    const auto join = [&](const std::string& part) {
        // An index attaches directly to its array and other parts get a slash: "Outer", "List" and
        // "[2]" give "Outer/List[2]". An empty part adds nothing, so no slash is left at the end.
        if (!path.empty() && !part.empty() && part.front() != '[') path += '/';
        path += part;
    };
    for (const Scope& scope : m_scopes) join(scope.name);
    join(name);
    return path;
}

std::string CheckedOutput::PathOf(const char* key, std::uint64_t keyLength) const {
    // Reads the element counter without advancing it, so asking for a path does not change the
    // index of the next value.
    if (!m_scopes.empty() && m_scopes.back().isArray)
        return Path("[" + std::to_string(m_scopes.back().elements) + "]");
    return Path(key == nullptr ? std::string() : std::string(key, keyLength));
}

// Takes the name separately because the value is not on the scope stack; Path adds the open scopes
// in front.
Status CheckedOutput::Refuse(const std::string& name, const std::string& reason) noexcept {
    try {
        std::string path = Path(name);
        // A deep one told by its ends.
        if (path.size() > 120) {
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so that neither cut splits a
            // character. An ASCII path of 200 bytes keeps bytes 0 to 49 and 150 to 199, with "..."
            // between them.
            const auto boundary = [&](std::size_t at) {
                while (at > 0 && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) --at;
                return at;
            };
            path = path.substr(0, boundary(50)) + "..." + path.substr(boundary(path.size() - 50));
        }
        m_refusal = "the member " + path + " " + reason;
    } catch (...) {
        // Reached when building the full text failed; the reason is still kept, without the path.
        m_refusal = "a member " + reason;
    }
    return STATUS_INVALID_ARGUMENT;
}

bool CheckedOutput::NameElement(std::string& name) noexcept {
    try {
        // The counter moves on here, so this must run exactly once for each value: a second call
        // for the same value would shift all later indexes in that array. At the root there is no
        // counter and the name stays empty.
        name = m_scopes.empty() ? std::string()
                                : "[" + std::to_string(m_scopes.back().elements++) + "]";
        return true;
    } catch (...) {
        return false;
    }
}

bool CheckedOutput::Name(const char* key, std::uint64_t keyLength, std::string& name) noexcept {
    // Inside an array the key plays no part in the name, so a keyed call counts as an element and
    // skips the key checks below.
    if (!m_scopes.empty() && m_scopes.back().isArray) return NameElement(name);
    try {
        // A null key becomes an empty one whatever its length says, and is then refused below.
        name.assign(key == nullptr ? "" : key, key == nullptr ? 0 : keyLength);
    } catch (...) {
        return false;
    }
    if (name.empty()) {
        Refuse("\"\"", "has an empty key; a member's key is 1 or more characters");
        return false;
    }
    // Only the root is checked; the same name inside a nested object is accepted.
    if (m_scopes.empty() && zu::common::document::IsHeaderMember(name)) {
        Refuse("\"" + name + "\"",
               "would replace the document's header; give the header as format=, version= and "
               "version_string=");
        return false;
    }
    return true;
}

Status CheckedOutput::CheckNumbers(const std::string& name, DataType type, const void* elements,
                                   std::uint64_t count) noexcept {
    double found = 0;
    const std::uint64_t at = FirstNonFinite(type, elements, count, found);
    // An index equal to count means nothing was found, which also covers an empty array.
    if (at == count) return STATUS_OK;
    try {
        // The index is given only for real arrays: {1.0, inf} under "w" at the root reads "the
        // member w holds inf at element 1", a single number just "holds inf".
        const std::string element = count > 1 ? " at element " + std::to_string(at) : "";
        return Refuse(name, "holds " + NumberText(found) + element +
                                ": a document holds finite numbers only (NaN and infinities "
                                "would read back as null)");
    } catch (...) {
        // The message could not be built, but the value is still turned away.
        return STATUS_INVALID_ARGUMENT;
    }
}

// Receives the archive's answer to a Begin call and records the scope only if that succeeded. The
// name must come from Name or NameElement, called before the scope is pushed.
Status CheckedOutput::Opened(std::string name, bool isArray, Status status) noexcept {
    // The level the scope would have had, the root being level 1.
    const std::size_t level = m_scopes.size() + 2;
    // With 255 scopes open the next would be level 257, past the limit of 256, so the archive's
    // general error becomes a refusal that names the depth. At lesser depths the error is passed
    // on as it is.
    if (status == zu::common::STATUS_ERROR && level > kMaxDepth) {
        try {
            return Refuse(name, "would open level " + std::to_string(level) +
                                    ": a document nests " + std::to_string(kMaxDepth) +
                                    " levels at most");
        } catch (...) {
            return status;
        }
    }
    if (status != STATUS_OK) return status;
    try {
        m_scopes.push_back({std::move(name), isArray, 0});
    } catch (...) {
        // The archive has already opened the scope, so it is ended again to keep both sides at the
        // same depth.
        m_archive->EndScope();
        return zu::common::STATUS_ERROR;
    }
    return STATUS_OK;
}

Status CheckedOutput::Close() noexcept {
    const Status status = m_archive->Close();
    // The stack is dropped only once the archive has really closed; after a failure it still
    // describes the open scopes.
    if (status == STATUS_OK) m_scopes.clear();
    return status;
}

Status CheckedOutput::BeginArrayScope(const char* key, std::uint64_t keyLength) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    // The element counter of an enclosing array was advanced by Name, while the new scope starts
    // its own at 0.
    return Opened(std::move(name), true, m_archive->BeginArrayScope(key, keyLength));
}

Status CheckedOutput::BeginObjectScope(const char* key, std::uint64_t keyLength) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return Opened(std::move(name), false, m_archive->BeginObjectScope(key, keyLength));
}

Status CheckedOutput::EndScope() noexcept {
    const Status status = m_archive->EndScope();
    // Popping only on success keeps the stack level with the archive, and the empty test matters
    // because pop_back on an empty vector is undefined.
    if (status == STATUS_OK && !m_scopes.empty()) m_scopes.pop_back();
    return status;
}

Status CheckedOutput::AddNull(const char* key, std::uint64_t keyLength) noexcept {
    std::string name;
    // The name itself is not used afterwards; the call is made for its key checks and for the
    // element count.
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return m_archive->AddNull(key, keyLength);
}

Status CheckedOutput::AppendNull() noexcept {
    std::string name;
    // Failure here means the name could not be built, not that the argument was bad, hence the
    // general error.
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    return m_archive->AppendNull();
}

Status CheckedOutput::AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return m_archive->AddBool(key, keyLength, value);
}

Status CheckedOutput::AppendBool(bool value) noexcept {
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    return m_archive->AppendBool(value);
}

Status CheckedOutput::AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                                  std::int64_t value) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return m_archive->AddIntegral(key, keyLength, type, value);
}

Status CheckedOutput::AppendIntegral(DataType type, std::int64_t value) noexcept {
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    return m_archive->AppendIntegral(type, value);
}

Status CheckedOutput::AddPointer(const char* key, std::uint64_t keyLength,
                                 const void* value) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return m_archive->AddPointer(key, keyLength, value);
}

Status CheckedOutput::AppendPointer(const void* value) noexcept {
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    return m_archive->AppendPointer(value);
}

Status CheckedOutput::AddFloatingPointNumber(const char* key, std::uint64_t keyLength,
                                             DataType type, double value) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    // The value arrives as a double whatever type says, so it is checked as an array of one
    // double.
    if (const Status status = CheckNumbers(name, zu::common::TYPE_ARRAY_DOUBLE, &value, 1);
        status != STATUS_OK)
        return status;
    return m_archive->AddFloatingPointNumber(key, keyLength, type, value);
}

Status CheckedOutput::AppendFloatingPointNumber(DataType type, double value) noexcept {
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    if (const Status status = CheckNumbers(name, zu::common::TYPE_ARRAY_DOUBLE, &value, 1);
        status != STATUS_OK)
        return status;
    return m_archive->AppendFloatingPointNumber(type, value);
}

Status CheckedOutput::AddString(const char* key, std::uint64_t keyLength, const char* data,
                                std::uint64_t length) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return m_archive->AddString(key, keyLength, data, length);
}

Status CheckedOutput::AppendString(const char* data, std::uint64_t length) noexcept {
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    return m_archive->AppendString(data, length);
}

Status CheckedOutput::AddArray(const char* key, std::uint64_t keyLength, DataType type,
                               const void* elements, std::uint64_t count) noexcept {
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    // Here type does select the element width, so it must match the buffer that elements points
    // to.
    if (const Status status = CheckNumbers(name, type, elements, count); status != STATUS_OK)
        return status;
    return m_archive->AddArray(key, keyLength, type, elements, count);
}

Status CheckedOutput::AppendArray(DataType type, const void* elements,
                                  std::uint64_t count) noexcept {
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    // For an appended array the name is its own index, so {1.0, nan} as the first entry of "List"
    // is reported as "List[0]" at element 1.
    if (const Status status = CheckNumbers(name, type, elements, count); status != STATUS_OK)
        return status;
    return m_archive->AppendArray(type, elements, count);
}

// As the library's archive does it: the variant writes itself into an object
// scope, here through this archive, and the scope ends whatever it returned.
Status CheckedOutput::WriteVariant(std::string name, bool element, const char* key,
                                   std::uint64_t keyLength, abi::IVariant* variant) noexcept {
    const InterfacePtr<abi::ISerializable> serializable = Query<abi::ISerializable>(variant);
    // Without one, the archive's own verdict.
    if (!serializable)
        return element ? m_archive->AppendVariant(variant)
                       : m_archive->AddVariant(key, keyLength, variant);
    if (element) {
        bool isArray = false;
        // Outside an array an append has no place to go, so the archive answers for it and no
        // object scope is opened.
        if (m_archive->IsCurrentArray(&isArray) != STATUS_OK || !isArray)
            return m_archive->AppendVariant(variant);
    }
    const Status opened =
        Opened(std::move(name), false, m_archive->BeginObjectScope(key, keyLength));
    if (opened != STATUS_OK) return opened;
    // Passing this object rather than m_archive is what puts the variant's nested keys and numbers
    // through the same checks.
    const Status status = serializable->Serialize(this);
    // The result of Serialize is held first, so a failure inside the variant is what the caller
    // gets, not the outcome of ending the scope.
    EndScope();
    return status;
}

Status CheckedOutput::AddVariant(const char* key, std::uint64_t keyLength,
                                 abi::IVariant* variant) noexcept {
    // A null variant goes to the archive before Name runs, so its key is not checked here.
    if (variant == nullptr) return m_archive->AddVariant(key, keyLength, variant);
    std::string name;
    if (!Name(key, keyLength, name)) return STATUS_INVALID_ARGUMENT;
    return WriteVariant(std::move(name), false, key, keyLength, variant);
}

Status CheckedOutput::AppendVariant(abi::IVariant* variant) noexcept {
    if (variant == nullptr) return m_archive->AppendVariant(variant);
    std::string name;
    if (!NameElement(name)) return zu::common::STATUS_ERROR;
    // The name is handed over ready made, because working it out again would use up a second
    // index.
    return WriteVariant(std::move(name), true, nullptr, 0, variant);
}

}  // namespace zucommon::python
