#include "archive/JsonOutputArchive.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "archive/ArchiveFiles.h"
#include "archive/DocumentLimits.h"
#include "archive/JsonElements.h"
#include "foundation/Guard.h"
#include "platform/Platform.h"
#include "zu/common/api/ISerializable.h"

namespace zu::common::abi::impl_1_5d {

using Json = nlohmann::json;

namespace {

bool KeyMissing(const char* key, std::uint64_t keyLength) noexcept {
    return key == nullptr || keyLength == 0;
}

std::string_view KeyView(const char* key, std::uint64_t keyLength) noexcept {
    return KeyMissing(key, keyLength) ? std::string_view{}
                                      : std::string_view(key, static_cast<std::size_t>(keyLength));
}

// The JSON integer of an integral value: signed codes read the 64 bits as
// signed, unsigned codes as unsigned; null for codes that are not integral.
std::optional<Json> IntegralToJson(DataType type, std::int64_t value) {
    switch (type) {
        case TYPE_CHAR:
        case TYPE_INT32:
        case TYPE_INT64:
            return Json(value);
        case TYPE_BYTE:
        case TYPE_UINT32:
        case TYPE_UINT64:
            return Json(static_cast<std::uint64_t>(value));
        default:
            return std::nullopt;
    }
}

bool IsFloatingPoint(DataType type) noexcept { return type == TYPE_FLOAT || type == TYPE_DOUBLE; }

bool IsArrayWritable(DataType type) noexcept {
    const auto kind = ElementCodecOf(type).kind;
    return kind == JsonElementCodec::Kind::Aggregate || kind == JsonElementCodec::Kind::Array;
}

// Appends value to an array parent, or sets it under key in an object. Both
// allocate before they move: when they fail, value is still whole.
void PlaceInto(Json& parent, std::string_view key, Json&& value) {
    if (parent.is_array())
        parent.get_ref<Json::array_t&>().push_back(std::move(value));
    else
        parent.get_ref<Json::object_t&>().insert_or_assign(std::string(key), std::move(value));
}

}  // namespace

JsonOutputArchive::JsonOutputArchive(std::uint32_t version, std::string_view versionString,
                                     std::string_view formatName)
    // The root is made an object up front: the JSON library's implicit
    // conversion of null to an object, if its allocation fails, leaves a
    // value that cannot even be destroyed.
    : m_root(Json::object()),
      m_versionString(versionString),
      m_formatName(formatName),
      m_version(version) {
    m_root["Format"] = m_formatName;
    m_root["Version"] = m_version;
    m_root["Version String"] = m_versionString;
}

bool JsonOutputArchive::InArrayContext() const noexcept {
    return !m_scopes.empty() && m_scopes.back().isArray;
}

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

void JsonOutputArchive::Place(std::string_view key, Json&& value) {
    PlaceInto(m_scopes.empty() ? m_root : m_scopes.back().value, key, std::move(value));
}

Status JsonOutputArchive::Write(Placement placement, const char* key, std::uint64_t keyLength,
                                Json value) noexcept {
    return Guarded([&] {
        const Status status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        Place(KeyView(key, keyLength), std::move(value));
        return STATUS_OK;
    });
}

Status JsonOutputArchive::OpenScope(bool isArray, std::string_view key) {
    // The root is level 1 and the new scope one below the current one.
    if (m_scopes.size() + 2 > kMaxDocumentDepth) return STATUS_ERROR;
    m_scopes.push_back(Scope{isArray, std::string(key), isArray ? Json::array() : Json::object()});
    return STATUS_OK;
}

void JsonOutputArchive::CloseScope() {
    // The scope leaves the stack only once its parent holds it: when placing
    // it fails (memory), it stays open with all it holds, and a later
    // EndScope or Close can attach it still.
    Scope& scope = m_scopes.end()[-1];
    Json& parent = m_scopes.size() == 1 ? m_root : m_scopes.end()[-2].value;
    PlaceInto(parent, scope.key, std::move(scope.value));
    m_scopes.pop_back();
}

Status JsonOutputArchive::Close() noexcept {
    return Guarded([&] {
        if (m_open) {
            while (!m_scopes.empty()) CloseScope();
            m_open = false;
        }
        return STATUS_OK;
    });
}

Status JsonOutputArchive::IsCurrentObject(bool* out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = !InArrayContext();
    return STATUS_OK;
}

Status JsonOutputArchive::IsCurrentArray(bool* out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = InArrayContext();
    return STATUS_OK;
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
        if (!m_scopes.empty()) CloseScope();
        return STATUS_OK;
    });
}

Status JsonOutputArchive::AddNull(const char* key, std::uint64_t keyLength) noexcept {
    return Write(Placement::Keyed, key, keyLength, Json(nullptr));
}

Status JsonOutputArchive::AppendNull() noexcept {
    return Write(Placement::Element, nullptr, 0, Json(nullptr));
}

Status JsonOutputArchive::AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept {
    return Write(Placement::Keyed, key, keyLength, Json(value));
}

Status JsonOutputArchive::AppendBool(bool value) noexcept {
    return Write(Placement::Element, nullptr, 0, Json(value));
}

Status JsonOutputArchive::AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                                      std::int64_t value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    return Guarded([&] {
        std::optional<Json> number = IntegralToJson(type, value);
        if (!number) return STATUS_INVALID_ARGUMENT;
        return Write(Placement::Keyed, key, keyLength, std::move(*number));
    });
}

Status JsonOutputArchive::AppendIntegral(DataType type, std::int64_t value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    return Guarded([&] {
        std::optional<Json> number = IntegralToJson(type, value);
        if (!number) return STATUS_INVALID_ARGUMENT;
        return Write(Placement::Element, nullptr, 0, std::move(*number));
    });
}

Status JsonOutputArchive::AddPointer(const char* key, std::uint64_t keyLength,
                                     const void* value) noexcept {
    return Write(Placement::Keyed, key, keyLength,
                 Json(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value))));
}

Status JsonOutputArchive::AppendPointer(const void* value) noexcept {
    return Write(Placement::Element, nullptr, 0,
                 Json(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value))));
}

Status JsonOutputArchive::AddFloatingPointNumber(const char* key, std::uint64_t keyLength,
                                                 DataType type, double value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsFloatingPoint(type)) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Keyed, key, keyLength, Json(value));
}

Status JsonOutputArchive::AppendFloatingPointNumber(DataType type, double value) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsFloatingPoint(type)) return STATUS_INVALID_ARGUMENT;
    return Write(Placement::Element, nullptr, 0, Json(value));
}

Status JsonOutputArchive::AddString(const char* key, std::uint64_t keyLength, const char* data,
                                    std::uint64_t length) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        return Write(Placement::Keyed, key, keyLength,
                     Json(std::string(data, static_cast<std::size_t>(length))));
    });
}

Status JsonOutputArchive::AppendString(const char* data, std::uint64_t length) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        return Write(Placement::Element, nullptr, 0,
                     Json(std::string(data, static_cast<std::size_t>(length))));
    });
}

Status JsonOutputArchive::WriteArray(Placement placement, const char* key, std::uint64_t keyLength,
                                     DataType type, const void* elements,
                                     std::uint64_t count) noexcept {
    if (!m_open) return STATUS_INVALID_OPERATION;
    if (!IsArrayWritable(type)) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        const Status status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;
        if (elements == nullptr && count != 0) return STATUS_INVALID_ARGUMENT;
        // The array is one level below the current scope, as a scope would be.
        if (m_scopes.size() + 2 > kMaxDocumentDepth) return STATUS_ERROR;
        Json array = Json::array();
        ElementCodecOf(type).append(array, elements, count);
        Place(KeyView(key, keyLength), std::move(array));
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
        status = CheckWrite(placement, key, keyLength);
        if (status != STATUS_OK) return status;

        const std::size_t outerDepth = m_scopes.size();
        status = OpenScope(false, KeyView(key, keyLength));
        if (status != STATUS_OK) return status;
        const Status written = serializable->Serialize(this);
        // Scopes the variant left open end inside its own scope; a closed
        // archive has already ended them all.
        while (m_open && m_scopes.size() > outerDepth) CloseScope();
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

std::string JsonOutputArchive::DocumentText() const {
    std::string text = m_root.dump(4, ' ', false, Json::error_handler_t::strict);
    text.push_back('\n');
    return text;
}

Status JsonOutputArchive::SaveToFile(const char* path, std::uint64_t pathLength) noexcept {
    return Guarded([&] {
        if (m_open) return STATUS_INVALID_OPERATION;
        if (path == nullptr || pathLength == 0) return STATUS_INVALID_ARGUMENT;
        // The whole text first, so that a document that cannot be written
        // never touches the file.
        const std::string text = DocumentText();
        std::filesystem::path nativePath;
        if (!platform::MakeNativePath(std::string_view(path, static_cast<std::size_t>(pathLength)),
                                      nativePath))
            return STATUS_ERROR;
        return ReplaceFileWithText(nativePath, text) ? STATUS_OK : STATUS_ERROR;
    });
}

Status JsonOutputArchive::SaveToVariant(std::uint64_t, std::uint64_t, IVariant* target) noexcept {
    return Guarded([&] {
        if (m_open) return STATUS_INVALID_OPERATION;
        if (target == nullptr) return STATUS_INVALID_ARGUMENT;
        const std::string text = DocumentText();
        return target->SetString(text.data(), text.size());
    });
}

}  // namespace zu::common::abi::impl_1_5d
