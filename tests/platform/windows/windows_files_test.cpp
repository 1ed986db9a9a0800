#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsPaths.h"
#include "support/ArchiveTestSupport.h"
#include "support/FileContent.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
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

// The names in a folder given in the extended form, which paths of any
// length take, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder given in the extended form and everything in it.
void RemoveTree(const std::wstring& folder) {
    for (const std::wstring& name : NamesIn(folder)) {
        const std::wstring child = folder + L"\\" + name;
        if ((GetFileAttributesW(child.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveTree(child);
        } else {
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(child.c_str());
        }
    }
    RemoveDirectoryW(folder.c_str());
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

// A save removes the temporary files that saves of the same file left when
// their process was killed, and no others: not those of a save that still
// runs (it holds its file), nor those of other files or of other names.
TEST_F(PlatformWindowsFiles, RemovesStaleTemporaryFilesOfItsOwnNamingOnly) {
    const fs::path path = m_folder / "doc.json";
    test::WriteFile(path, "old\n");
    // New files, and old files moved aside, which beside the file itself are
    // stale too.
    const std::vector<std::wstring> stale = {
        L"doc.json.~0123456789abcdef.tmp", L"doc.json.~fedcba9876543210.tmp",
        L"doc.json.~0123456789abcdef.old", L"doc.json.~fedcba9876543210.old"};
    const std::vector<std::wstring> others = {
        L"doc.json.~0123456789abcdeg.tmp",   // not a number
        L"doc.json.~0123456789abcde.tmp",    // one digit short
        L"doc.json.~0123456789abcdef.tmp2",  // another ending
        L"doc.json.~0123456789abcdef.bak",
        L"other.json.~0123456789abcdef.tmp",
        L"other.json.~0123456789abcdef.old",
        // Held, as a running save holds its files.
        L"doc.json.~00000000000000aa.tmp",
        L"doc.json.~00000000000000bb.old",
    };
    for (const auto& names : {stale, others})
        for (const std::wstring& name : names) test::WriteFile(m_folder / name, "left\n");
    std::vector<HANDLE> running;
    for (const std::wstring& name : {others.end()[-2], others.end()[-1]}) {
        running.push_back(CreateFileW((m_folder / name).c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(running.back(), INVALID_HANDLE_VALUE);
    }
    const bool saved = ReplaceFileWithText(path, "new\n");
    for (HANDLE handle : running) CloseHandle(handle);
    EXPECT_TRUE(saved);
    std::vector<std::wstring> expected = others;
    expected.push_back(L"doc.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(m_folder.native()), expected);
    EXPECT_EQ(test::ReadFile(path), "new\r\n");
}

// A save killed between moving the old file aside and renaming its new file
// into place leaves the old text under a moved-aside name, no file at the
// name, and perhaps its new file. The next load, or save, puts the old file
// back (the copy written last, of several) and proceeds; the save then
// replaces it, attributes and all, and leaves nothing stale.
TEST_F(PlatformWindowsFiles, KilledSaveLeavesTheOldTextAsideForTheNextLoadOrSave) {
    struct Copy {
        const wchar_t* name;
        const char* text;
        int hoursAgo;
    };
    struct Case {
        const char* what;
        bool loadFirst;
        std::vector<Copy> copies;  // the first is the one put back
    };
    const Copy latest{L"doc.json.~fedcba9876543210.old", "old\r\n", 1};
    const Copy earlier{L"doc.json.~0123456789abcdef.old", "older\r\n", 3};
    const Case cases[] = {
        {"one copy, loaded", true, {latest}},
        {"one copy, saved", false, {latest}},
        {"two copies, loaded", true, {latest, earlier}},
        {"two copies, saved", false, {latest, earlier}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& name : NamesIn(m_folder.native()))
            ASSERT_TRUE(DeleteFileW((m_folder / name).c_str()));
        const fs::path path = m_folder / "doc.json";
        const fs::path killedNewFile = m_folder / L"doc.json.~00000000000000aa.tmp";
        test::WriteFile(killedNewFile, "half a docu");
        std::vector<std::wstring> left = {killedNewFile.filename().native()};
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        for (const Copy& copy : c.copies) {
            const fs::path copyPath = m_folder / copy.name;
            test::WriteFile(copyPath, copy.text);
            HANDLE file = CreateFileW(copyPath.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            ULARGE_INTEGER time{};
            time.LowPart = now.dwLowDateTime;
            time.HighPart = now.dwHighDateTime;
            time.QuadPart -= copy.hoursAgo * 36000000000ULL;
            const FILETIME written{time.LowPart, time.HighPart};
            EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
            CloseHandle(file);
            left.push_back(copy.name);
        }
        // The attribute tells which copy the file is made of.
        ASSERT_TRUE(SetFileAttributesW((m_folder / c.copies[0].name).c_str(),
                                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

        if (c.loadFirst) {
            std::string bytes;
            ASSERT_EQ(ReadDocumentFile(path, bytes), FileReading::Read);
            EXPECT_EQ(bytes, c.copies[0].text);
            // A load sweeps nothing away.
            left.erase(std::find(left.begin(), left.end(), c.copies[0].name));
            left.push_back(L"doc.json");
            std::sort(left.begin(), left.end());
            EXPECT_EQ(NamesIn(m_folder.native()), left);
        }
        ASSERT_TRUE(ReplaceFileWithText(path, "new\n"));
        EXPECT_EQ(test::ReadFile(path), "new\r\n");
        EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
        EXPECT_EQ(NamesIn(m_folder.native()), std::vector<std::wstring>{L"doc.json"});
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Parts of a file's security descriptor (`parts`), in the system's text form.
std::wstring SecurityOf(const fs::path& path, SECURITY_INFORMATION parts) {
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), parts, nullptr, 0, &needed);
    std::vector<std::uint64_t> buffer((needed + 7) / 8 + 1);
    auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
    if (!GetFileSecurityW(path.c_str(), parts, descriptor, static_cast<DWORD>(buffer.size() * 8),
                          &needed))
        return L"";
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts,
                                                              &text, nullptr))
        return L"";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// A replaced file keeps the access list it had, not the one a new file in
// its folder gets.
TEST_F(PlatformWindowsFiles, ReplacementKeepsTheAccessList) {
    const fs::path path = m_folder / "doc.json";
    test::WriteFile(path, "old\n");
    const std::wstring owner = SecurityOf(path, OWNER_SECURITY_INFORMATION);  // "O:<owner>"
    ASSERT_EQ(owner.rfind(L"O:", 0), 0U) << owner;
    // Protected from the folder's inheritance: the system and the owner may
    // do anything, everyone else may read and write.
    const std::wstring list = L"D:P(A;;FA;;;SY)(A;;FA;;;" + owner.substr(2) + L")(A;;FRFW;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(list.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    ASSERT_TRUE(set);
    const fs::path fresh = m_folder / "fresh.json";
    ASSERT_TRUE(ReplaceFileWithText(fresh, "new\n"));
    // Some systems keep only what the file's mode can hold.
    const std::wstring before = SecurityOf(path, DACL_SECURITY_INFORMATION);
    if (before == SecurityOf(fresh, DACL_SECURITY_INFORMATION))
        GTEST_SKIP() << "the file system keeps no access list of a file's own";
    ASSERT_TRUE(ReplaceFileWithText(path, "new\n"));
    EXPECT_EQ(SecurityOf(path, DACL_SECURITY_INFORMATION), before);
    EXPECT_EQ(SecurityOf(path, OWNER_SECURITY_INFORMATION), owner);
    EXPECT_EQ(test::ReadFile(path), "new\r\n");
}

// A replaced file keeps its named streams, the mark of a downloaded file
// among them, as they were.
TEST_F(PlatformWindowsFiles, ReplacementKeepsTheNamedStreams) {
    const fs::path path = m_folder / "doc.json";
    test::WriteFile(path, "old\n");
    const fs::path mark = path.native() + L":Zone.Identifier";
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    const fs::path empty = path.native() + L":empty";
    HANDLE stream = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (stream == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "the file system takes no named streams (error " << GetLastError() << ")";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(stream, zone.data(), static_cast<DWORD>(zone.size()), &written, nullptr));
    CloseHandle(stream);
    test::WriteFile(empty, "");
    if (EntryCount(m_folder) != 1U)
        GTEST_SKIP() << "the system made files of the streams' names, not streams";
    ASSERT_TRUE(ReplaceFileWithText(path, "new\n"));
    EXPECT_EQ(test::ReadFile(path), "new\r\n");
    EXPECT_EQ(test::ReadFile(mark), zone);
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(test::ReadFile(empty), "");
    EXPECT_EQ(EntryCount(m_folder), 1U);
}

// Documents save and load at absolute paths of every length the system
// takes, below and beyond the 260 units of the plain form, as new files and
// as replacements, leaving nothing beside them.
TEST_F(PlatformWindowsFiles, SavesAndLoadsDocumentsAtPathsOfAnyLength) {
    const std::wstring top = L"\\\\?\\" + m_folder.native() + L"\\long";
    ASSERT_TRUE(CreateDirectoryW(top.c_str(), nullptr));
    auto archive = test::MakeOutputArchive();
    ASSERT_EQ(archive->Close(), STATUS_OK);
    for (const std::size_t length : {239, 259, 260, 300, 400}) {
        SCOPED_TRACE(length);
        // Folders of 100 units, then a file name that makes up the length.
        std::wstring folder = top.substr(4) + L"\\" + std::to_wstring(length);
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
        while (length - folder.size() > 120) {
            folder += L"\\" + std::wstring(99, L'd');
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
        }
        const std::wstring file =
            folder + L"\\" + std::wstring(length - folder.size() - 6, L'f') + L".json";
        ASSERT_EQ(file.size(), length);
        const std::string utf8 = fs::path(file).string();
        for (int save = 0; save < 2; ++save) {
            ASSERT_EQ(archive->SaveToFile(utf8.data(), utf8.size()), STATUS_OK);
            auto loaded = test::ArchiveFromFile(file);
            ASSERT_TRUE(loaded);
            EXPECT_TRUE(test::IsValid(loaded.Get()));
        }
        EXPECT_EQ(NamesIn(L"\\\\?\\" + folder).size(), 1U);
    }
    RemoveTree(top);
    EXPECT_FALSE(fs::exists(m_folder / "long"));
}

}  // namespace
}  // namespace zu::common::platform
