#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsPaths.h"
#include "support/ArchiveTestSupport.h"
#include "support/FileContent.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace zu::common::platform {
namespace {

namespace fs = std::filesystem;
using PlatformWindowsFiles = test::TemporaryFolder;

std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::wstring CurrentFolder() {
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    return folder;
}

TEST(PlatformWindowsPaths, GivesTheExtendedFormOfFilesAndTellsDevicesApart) {
    struct Case {
        const wchar_t* path;
        PathKind kind;
        std::wstring extended;  // for files and devices named as such
    };
    const Case cases[] = {
        {L"C:\\a\\b.json", PathKind::File, L"\\\\?\\C:\\a\\b.json"},
        {L"C:/a/./c/../b.json", PathKind::File, L"\\\\?\\C:\\a\\b.json"},
        {L"\\\\server\\share\\d.json", PathKind::File, L"\\\\?\\UNC\\server\\share\\d.json"},
        {L"doc.json", PathKind::File, L"\\\\?\\" + CurrentFolder() + L"doc.json"},
        {L"\\\\?\\C:\\x\\..\\y", PathKind::File, L"\\\\?\\C:\\x\\..\\y"},
        {L"\\\\.\\COM1", PathKind::ExplicitDevice, L"\\\\.\\COM1"},
        {L"//./NUL", PathKind::ExplicitDevice, L"//./NUL"},
        // Only the last part of a path can name a device; names that merely
        // begin like one are files.
        {L"C:\\con\\x.json", PathKind::File, L"\\\\?\\C:\\con\\x.json"},
        {L"C:\\auxiliary.json", PathKind::File, L"\\\\?\\C:\\auxiliary.json"},
        {L"C:\\com10.json", PathKind::File, L"\\\\?\\C:\\com10.json"},
        {L"C:\\lpt.json", PathKind::File, L"\\\\?\\C:\\lpt.json"},
        {L"aux.json", PathKind::ReservedDevice, L""},
        {L"C:\\dir\\Com1.txt", PathKind::ReservedDevice, L""},
        {L"nul", PathKind::ReservedDevice, L""},
        {L"C:\\dir\\NUL.tar.gz", PathKind::ReservedDevice, L""},
        {L"aux .json", PathKind::ReservedDevice, L""},
        {L"C:prn", PathKind::ReservedDevice, L""},
        {L"CONOUT$", PathKind::ReservedDevice, L""},
        {L"lpt\u00b9.log", PathKind::ReservedDevice, L""},
        {L"com0", PathKind::ReservedDevice, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        std::wstring extended;
        EXPECT_EQ(ExtendedPath(c.path, extended), c.kind);
        if (c.kind != PathKind::ReservedDevice) {
            EXPECT_EQ(extended, c.extended);
        }
    }
}

// A save to a device's name writes no file and reports that: "aux.json" is
// the AUX device in every folder, and "nul.json" would swallow the text.
// Named as a device, the device is written.
TEST_F(PlatformWindowsFiles, RefusesToSaveToADeviceUnlessItIsNamedAsOne) {
    for (const wchar_t* name :
         {L"aux.json", L"COM1.json", L"nul.json", L"NUL", L"con", L"Lpt2.log"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_FALSE(ReplaceFileWithText(m_folder / name, "{}\n"));
        EXPECT_EQ(EntryCount(m_folder), 0U);
    }
    EXPECT_TRUE(ReplaceFileWithText(L"\\\\.\\NUL", "{}\n"));

    const std::string path = (m_folder / "aux.json").string();
    auto archive = test::MakeOutputArchive();
    ASSERT_EQ(archive->Close(), STATUS_OK);
    EXPECT_EQ(archive->SaveToFile(path.data(), path.size()), STATUS_ERROR);
}

// Loading reads disk files only: a device, however it is named, is refused
// before a byte is read from it (a port would wait for input for ever).
TEST_F(PlatformWindowsFiles, RefusesToLoadADevice) {
    for (const fs::path& path : {m_folder / L"nul.json", fs::path(L"NUL"), fs::path(L"\\\\.\\NUL"),
                                 m_folder / L"COM1", fs::path(L"CONIN$")}) {
        SCOPED_TRACE(path.string());
        std::string bytes = "stale";
        EXPECT_EQ(ReadDocumentFile(path, bytes), FileReading::NotAFile);
        EXPECT_EQ(bytes, "");
    }
}

// Another program's handle that lets no one rename the file (an indexer's,
// a virus scanner's) delays a save while it is open, and the save then
// succeeds; a handle that stays open fails the save and leaves the old text.
TEST_F(PlatformWindowsFiles, SaveWaitsBrieflyForAHandleThatHoldsTheFile) {
    const fs::path path = m_folder / "doc.json";
    test::WriteFile(path, "old\n");
    auto holdFor = [&](DWORD milliseconds) {
        HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(holder, INVALID_HANDLE_VALUE);
        return std::thread([holder, milliseconds] {
            Sleep(milliseconds);
            CloseHandle(holder);
        });
    };

    std::thread brief = holdFor(200);
    EXPECT_TRUE(ReplaceFileWithText(path, "new\n"));
    brief.join();
    EXPECT_EQ(test::ReadFile(path), "new\r\n");

    // Held for longer than a save tries again (five seconds).
    std::thread lasting = holdFor(8000);
    EXPECT_FALSE(ReplaceFileWithText(path, "newer\n"));
    lasting.join();
    EXPECT_EQ(test::ReadFile(path), "new\r\n");
    EXPECT_EQ(EntryCount(m_folder), 1U);
}

// A handle that shares deletion, as every load's does, stops no save however
// long it stays open: its reader goes on reading the old text, and the old
// file is gone once it is closed.
TEST_F(PlatformWindowsFiles, AHandleThatSharesDeletionStopsNoSave) {
    const fs::path path = m_folder / "doc.json";
    test::WriteFile(path, "old\n");
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const bool saved = ReplaceFileWithText(path, "new\n");
    char old[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(::ReadFile(reader, old, sizeof old, &read, nullptr));
    CloseHandle(reader);
    EXPECT_TRUE(saved);
    EXPECT_EQ(std::string(old, read), "old\n");
    EXPECT_EQ(test::ReadFile(path), "new\r\n");
    EXPECT_EQ(EntryCount(m_folder), 1U);
}

// Savers on eight threads: each save succeeds, and the file ends as one of
// them wrote it.
TEST_F(PlatformWindowsFiles, ConcurrentSavesOfOneFileAllSucceed) {
    const fs::path path = m_folder / "doc.json";
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < 8; ++t)
        savers.emplace_back([&, t] {
            const std::string text = "saver " + std::to_string(t) + "\n";
            for (int i = 0; i < 25; ++i)
                if (!ReplaceFileWithText(path, text)) ++failed;
        });
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(failed, 0);
    const std::string content = test::ReadFile(path);
    EXPECT_EQ(content.rfind("saver ", 0), 0U) << content;
    EXPECT_EQ(EntryCount(m_folder), 1U);
}

// Saves beside a thread that keeps loading the same file: every save
// succeeds, and every load finds the file and reads one whole document, the
// old one or a new one (the loads' handles share deletion, which lets a save
// move the old file aside while they read it).
TEST_F(PlatformWindowsFiles, SavesBesideALoadingThreadAllSucceedAndEveryLoadIsWhole) {
    const fs::path path = m_folder / "doc.json";
    // Large enough that loads and renames overlap.
    auto document = [](int version) {
        return std::string(64 * 1024, static_cast<char>('a' + version % 26)) + "\n";
    };
    ASSERT_TRUE(ReplaceFileWithText(path, document(0)));
    std::atomic<bool> saving{true};
    std::atomic<int> loads{0};
    std::vector<std::string> faults;
    std::thread loader([&] {
        while (saving) {
            std::string bytes;
            const FileReading outcome = ReadDocumentFile(path, bytes);
            ++loads;
            const bool whole = bytes.size() == 64 * 1024 + 2 && bytes.back() == '\n' &&
                               bytes.find_first_not_of(bytes[0]) == 64 * 1024;
            if ((outcome != FileReading::Read || !whole) && faults.size() < 5)
                faults.push_back("outcome " + std::to_string(static_cast<int>(outcome)) +
                                 ", size " + std::to_string(bytes.size()));
        }
    });
    int failed = 0;
    for (int i = 1; i <= 100; ++i)
        if (!ReplaceFileWithText(path, document(i))) ++failed;
    saving = false;
    loader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(loads, 0);
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_EQ(test::ReadFile(path), std::string(64 * 1024, 'a' + 100 % 26) + "\r\n");
    EXPECT_EQ(EntryCount(m_folder), 1U);
}

// A hidden file stays hidden when a save replaces it, and a file made by a
// save is an ordinary one.
TEST_F(PlatformWindowsFiles, ReplacementKeepsTheFilesAttributes) {
    const fs::path path = m_folder / "doc.json";
    test::WriteFile(path, "old\n");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(ReplaceFileWithText(path, "new\n"));
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
    EXPECT_EQ(test::ReadFile(path), "new\r\n");

    const fs::path fresh = m_folder / "fresh.json";
    ASSERT_TRUE(ReplaceFileWithText(fresh, "new\n"));
    EXPECT_EQ(GetFileAttributesW(fresh.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
}

}  // namespace
}  // namespace zu::common::platform
