#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/DocumentDiagnosis.h"
#include "archive/JsonDocument.h"
#include "foundation/ObjectCreator.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IInputArchiveDiagnostics.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Reads a JSON document loaded whole at creation. The document is valid when
// it is an object whose "Version" is an unsigned integer; an invalid one
// reads as an empty tree. Objects that the document names are created by the
// registered factories, newest first, and then by createObject from their
// class id.
class JsonInputArchive : public ImplementInterface<JsonInputArchive, IInputArchive,
                                                   IInputArchiveDiagnostics, IInputArchiveNotes> {
public:
    static constexpr std::string_view ClassName = "zu::common::impl::JsonInputArchive";

    JsonInputArchive(std::int32_t creationValue, ObjectCreator createObject) noexcept;

    // Each load leaves the archive invalid when the document cannot be read,
    // parsed or accepted; none raises.
    void LoadText(std::string_view text) noexcept;
    void LoadFile(const std::filesystem::path& path) noexcept;

    Status CreateObject(const char* className, std::uint64_t classNameLength, const UUID* classId,
                        IInterface** result) noexcept override;
    Status IsValid(bool* out) noexcept override;
    Status GetSize(std::uint64_t* out) noexcept override;
    Status IsCurrentObject(bool* out) noexcept override;
    Status IsCurrentArray(bool* out) noexcept override;
    Status Begin(const char* key, std::uint64_t keyLength) noexcept override;
    Status BeginAt(std::uint64_t index) noexcept override;
    Status End(bool* isRoot) noexcept override;
    Status GetVersion(std::int32_t* out) noexcept override;
    Status GetCreationValue(std::int32_t* out) noexcept override;
    Status AddObjectFactory(IObjectFactory* factory) noexcept override;
    Status HasKey(const char* key, std::uint64_t keyLength, bool* out) noexcept override;
    Status HasValue(const char* key, std::uint64_t keyLength, bool* out) noexcept override;
    Status HasValueAt(std::uint64_t index, bool* out) noexcept override;
    Status GetNull(const char* key, std::uint64_t keyLength) noexcept override;
    Status GetNullAt(std::uint64_t index) noexcept override;
    Status GetScalar(const char* key, std::uint64_t keyLength, DataType type,
                     void* value) noexcept override;
    Status GetScalarAt(std::uint64_t index, DataType type, void* value) noexcept override;
    Status GetPointerValue(const char* key, std::uint64_t keyLength,
                           std::uint64_t* value) noexcept override;
    Status GetPointerValueAt(std::uint64_t index, std::uint64_t* value) noexcept override;
    Status GetStringView(const char* key, std::uint64_t keyLength, const char** data,
                         std::uint64_t* length) noexcept override;
    Status GetStringViewAt(std::uint64_t index, const char** data,
                           std::uint64_t* length) noexcept override;
    Status GetAggregate(const char* key, std::uint64_t keyLength, DataType type,
                        void* buffer) noexcept override;
    Status GetAggregateAt(std::uint64_t index, DataType type, void* buffer) noexcept override;
    Status GetArray(const char* key, std::uint64_t keyLength, DataType type, void* buffer,
                    std::uint64_t* size) noexcept override;
    Status GetArrayAt(std::uint64_t index, DataType type, void* buffer,
                      std::uint64_t* size) noexcept override;
    Status GetVariant(const char* key, std::uint64_t keyLength,
                      IVariant* variant) noexcept override;
    Status GetVariantAt(std::uint64_t index, IVariant* variant) noexcept override;

    Status GetProblem(DocumentProblem* out) noexcept override;
    Status GetProblemMessage(const char** text, std::uint64_t* length) noexcept override;
    Status GetProblemPosition(std::uint64_t* line, std::uint64_t* column,
                              std::uint64_t* offset) noexcept override;
    Status GetFoundText(const char** text, std::uint64_t* length) noexcept override;

    Status AddNote(ReadingNoteKind kind, const char* text, std::uint64_t length) noexcept override;
    Status GetNoteCount(std::uint64_t* count) noexcept override;
    Status GetNote(std::uint64_t index, ReadingNoteKind* kind, const char** text,
                   std::uint64_t* length) noexcept override;

private:
    // Runs a load; whatever it raises leaves the archive invalid.
    template <class Body>
    void Load(Body&& body) noexcept;
    // Applies the header rule: an accepted document becomes the root; a
    // refused one is diagnosed.
    void Accept(JsonDocument& document);
    // Accepts what parse makes of the text, or diagnoses where the text goes
    // wrong.
    template <class Parse>
    void AcceptParsed(std::string_view text, Parse parse);
    const JsonValue& Current() const noexcept;
    // Runs read on the member named key of the current object, or on the
    // element at index of the current array, after the lookup rules.
    template <class Read>
    Status AtMember(const char* key, std::uint64_t keyLength, Read&& read) noexcept;
    template <class Read>
    Status AtElement(std::uint64_t index, Read&& read) noexcept;
    // Whether the current object has the member (nullCounts) or has it and
    // it is not null.
    Status TestMember(const char* key, std::uint64_t keyLength, bool* out,
                      bool nullCounts) noexcept;
    Status Enter(const JsonValue& value);
    Status ReadVariant(const JsonValue& value, IVariant* variant);
    // The note that the factory could not make an object of the class, and why.
    static std::string FactoryFailure(IObjectFactory* factory, std::string_view className,
                                      Status status);

    std::vector<InterfacePtr<IObjectFactory>> m_factories;
    std::vector<JsonValue> m_scopes;
    // The scopes of the reads of variants in progress, outermost first.
    std::vector<JsonValue> m_savedScopes;
    JsonDocument m_document;
    JsonValue m_root;  // of m_document
    std::int32_t m_version = 0;
    std::int32_t m_creationValue;
    ObjectCreator m_createObject;
    bool m_valid = false;
    DocumentDiagnosis m_diagnosis;  // why the document is not valid
    // What the objects read from the document remarked, in order.
    std::vector<std::pair<ReadingNoteKind, std::string>> m_notes;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
