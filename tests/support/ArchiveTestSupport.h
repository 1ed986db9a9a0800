#pragma once

// Archive creation and inspection shared by the archive tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/FileContent.h"
#include "support/KeptDocuments.h"
#include "support/LibraryObjects.h"
#include "support/TemporaryFolder.h"
#include "support/VariantDouble.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {

inline InterfacePtr<abi::IOutputArchive> MakeOutputArchive(
    std::uint32_t version = 7, std::string_view versionString = "1.2.3",
    std::string_view format = "Test Format") {
    // A missing factory gives an empty pointer besides the recorded failure, so callers that must
    // go on should check the result.
    const auto factory = CreateCommonObject<abi::IOutputArchiveFactory>();
    InterfacePtr<abi::IOutputArchive> archive;
    if (!factory) {
        ADD_FAILURE() << "no output archive factory";
        return archive;
    }
    // Lengths are passed along with the pointers, so the views need no terminator. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    EXPECT_EQ(factory->CreateArchive(version, versionString.data(), versionString.size(),
                                     format.data(), format.size(), archive.Put()),
              STATUS_OK);
    return archive;
}

inline InterfacePtr<abi::IInputArchiveFactory> MakeInputArchiveFactory() {
    return CreateCommonObject<abi::IInputArchiveFactory>();
}

inline InterfacePtr<abi::IInputArchive> ArchiveFromText(std::string_view text,
                                                        std::int32_t creationValue = 0) {
    InterfacePtr<abi::IInputArchive> archive = NewArchiveFromText(text, creationValue);
    EXPECT_TRUE(archive) << "no archive over the text";
    return archive;
}

inline InterfacePtr<abi::IInputArchive> ArchiveFromFile(const std::filesystem::path& path) {
    // Named so that the characters outlive the call that reads them.
    const std::string name = path.string();
    InterfacePtr<abi::IInputArchive> archive;
    EXPECT_EQ(MakeInputArchiveFactory()->CreateFromFile(name.data(), name.size(), 0, archive.Put()),
              STATUS_OK);
    return archive;
}

inline bool IsValid(abi::IInputArchive* archive) {
    // Starts as false, so a failed call that writes nothing reads as not valid.
    bool valid = false;
    EXPECT_EQ(archive->IsValid(&valid), STATUS_OK);
    return valid;
}

// Whether a saved text is kept for the checks of written documents. A test
// that saves values no document should hold (a FLOAT read from 1e300 is
// infinite and is written as null, which does not read back) keeps none.
enum class Keeping { KEEP, DO_NOT_KEEP };

// The text a closed archive saves; "" when saving fails.
inline std::string SavedText(abi::IOutputArchive* archive, Keeping keeping = Keeping::KEEP) {
    InterfacePtr<VariantDouble> target;
    target.Attach(new VariantDouble);
    if (archive->SaveToVariant(0, 0, target.Get()) != STATUS_OK) return "";
    if (keeping == Keeping::KEEP) KeepDocument(target->text);
    return target->text;
}

inline std::string ClosedText(abi::IOutputArchive* archive, Keeping keeping = Keeping::KEEP) {
    EXPECT_EQ(archive->Close(), STATUS_OK);
    return SavedText(archive, keeping);
}

// The bytes a document's text becomes in a saved file, which is written as a
// text stream: each line break in the platform's line-end convention
// (carriage return and line feed on Windows).
inline std::string AsSavedInFile(std::string_view text) {
#if defined(_WIN32)
    std::string bytes;
    // For example, the three bytes of "a\nb" become four, "a\r\nb". A carriage return already in
    // the text is kept, so "\r\n" becomes "\r\r\n", as in a text stream.
    for (char c : text) {
        if (c == '\n') bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
#else
    return std::string(text);
#endif
}

// The notes the archive took, in order: their kinds and texts.
inline std::vector<std::pair<ReadingNoteKind, std::string>> NotesOf(
    const InterfacePtr<abi::IInputArchive>& archive) {
    std::vector<std::pair<ReadingNoteKind, std::string>> taken;
    const auto notes = archive.TryAs<abi::IInputArchiveNotes>();
    EXPECT_TRUE(notes);
    if (!notes) return taken;
    std::uint64_t count = 0;
    EXPECT_EQ(notes->GetNoteCount(&count), STATUS_OK);
    for (std::uint64_t i = 0; i < count; ++i) {
        ReadingNoteKind kind{};
        const char* note = nullptr;
        std::uint64_t length = 0;
        EXPECT_EQ(notes->GetNote(i, &kind, &note, &length), STATUS_OK);
        taken.emplace_back(kind, std::string(note, length));
    }
    EXPECT_EQ(notes->GetNote(count, nullptr, nullptr, nullptr), STATUS_INVALID_ARGUMENT);
    return taken;
}

}  // namespace zu::common::test
