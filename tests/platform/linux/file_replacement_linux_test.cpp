#include "platform/Platform.h"
#include "support/FileContent.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace zu::common::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 5678;
constexpr gid_t kStrangersGroup = 4321;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

const std::string kPrevious = "the previous text, longer than the new one\n";
const std::string kText = "{\n    \"Format\": \"new\"\n}\n";

struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::vector<std::string> EntryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Who saves: this process, or a child that becomes another user.
struct Caller {
    const char* name;
    bool switchUser;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

const Caller kRoot{"root", false, 0, 0, {}};
// The owner of kNobody's files, also a member of kOtherGroup.
const Caller kNobodyInOtherGroup{
    "nobody, member of the other group", true, kNobody, kNoGroup, {kNoGroup, kOtherGroup}};

// The exit status of `action` (0 to 255) run in a child process; -1 when the
// child did not exit.
template <typename Action>
int ExitStatusInChild(Action action) {
    // The child must not write this process's buffered output a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(action());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

constexpr int kSaved = 0;
constexpr int kRefused = 1;
constexpr int kNoSetUp = 2;

// Saves as `caller` and reports what the save returned.
bool SaveAs(const Caller& caller, const fs::path& path, const std::string& text) {
    if (!caller.switchUser) return ReplaceFileWithText(path, text);
    const int status = ExitStatusInChild([&] {
        if (setgroups(caller.groups.size(), caller.groups.data()) != 0 || setgid(caller.gid) != 0 ||
            setuid(caller.uid) != 0)
            return kNoSetUp;
        return ReplaceFileWithText(path, text) ? kSaved : kRefused;
    });
    EXPECT_NE(status, kNoSetUp) << "the child could not become " << caller.name;
    EXPECT_NE(status, -1) << "the child ended abnormally";
    return status == kSaved;
}

class FileReplacement : public test::TemporaryFolder {
protected:
    void SetUp() override {
        TemporaryFolder::SetUp();
        m_path = m_folder / "doc.json";
    }
    // Owners other than this process can be set only by root.
    bool SkipUnlessRoot() const { return geteuid() != 0; }
    // A file as another user left it.
    void MakeFile(uid_t uid, gid_t gid, mode_t mode, const std::string& content = kPrevious) {
        WriteFile(m_path, content);
        ASSERT_EQ(chown(m_path.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(m_path.c_str(), mode), 0);
    }
    fs::path m_path;
};

TEST_F(FileReplacement, KeepsOwnerGroupAndModeOfAnotherUsersFile_LinuxOnly) {
    if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to give files to other users";
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    for (const Case& c : {Case{kOtherUser, kOtherGroup, 0644}, Case{kOtherUser, 0, 0600},
                          Case{0, kOtherGroup, 0660}, Case{kOtherUser, kOtherGroup, 02664},
                          Case{kOtherUser, kOtherGroup, 0200}}) {
        SCOPED_TRACE(testing::Message() << c.uid << ":" << c.gid << " mode " << std::oct << c.mode);
        MakeFile(c.uid, c.gid, c.mode);
        const ino_t before = StatOf(m_path).st_ino;
        ASSERT_TRUE(ReplaceFileWithText(m_path, kText));
        const struct stat after = StatOf(m_path);
        EXPECT_EQ(after.st_uid, c.uid);
        EXPECT_EQ(after.st_gid, c.gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_NE(after.st_ino, before) << "replaced, not written in place";
        EXPECT_EQ(ReadFile(m_path), kText);
        EXPECT_EQ(EntryNames(m_folder), std::vector<std::string>{"doc.json"});
    }
}

// A user who may write another user's file, but may not give a new file to
// that user or may not make one in its folder, writes it in place; a group
// the user belongs to can be kept.
TEST_F(FileReplacement, WritesInPlaceWhenANewFileCannotTakeItsPlace_LinuxOnly) {
    if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to act as other users";
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        mode_t folderMode;
        bool inPlace;
    };
    for (const Case& c :
         {Case{kOtherUser, kOtherGroup, 0664, 0777, true},
          Case{kOtherUser, kStrangersGroup, 0646, 0777, true}, Case{0, 0, 0666, 0755, true},
          Case{kNobody, kOtherGroup, 0640, 0777, false},
          Case{kNobody, kNoGroup, 0600, 0777, false}}) {
        SCOPED_TRACE(testing::Message() << c.uid << ":" << c.gid << " mode " << std::oct << c.mode
                                        << " in a folder of mode " << c.folderMode);
        ASSERT_EQ(chmod(m_folder.c_str(), c.folderMode), 0);
        MakeFile(c.uid, c.gid, c.mode);
        const ino_t before = StatOf(m_path).st_ino;
        ASSERT_TRUE(SaveAs(kNobodyInOtherGroup, m_path, kText));
        const struct stat after = StatOf(m_path);
        EXPECT_EQ(after.st_uid, c.uid);
        EXPECT_EQ(after.st_gid, c.gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino == before, c.inPlace);
        EXPECT_EQ(ReadFile(m_path), kText);
        EXPECT_EQ(EntryNames(m_folder), std::vector<std::string>{"doc.json"});
    }
}

// A file is written only when its mode lets the caller write it, as a shell's
// redirection decides for ordinary users; root, whom the system lets write
// anything, is refused a file that nobody may write.
TEST_F(FileReplacement, RefusesAFileItsModeDoesNotLetTheCallerWrite_LinuxOnly) {
    if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to act as other users";
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
    const Caller nobodyAlone{"nobody", true, kNobody, kNoGroup, {kNoGroup}};
    struct Case {
        const Caller& caller;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool saved;
    };
    const Case cases[] = {
        {kRoot, 0, 0, 0444, false},
        {kRoot, kOtherUser, kOtherGroup, 0400, false},
        {kRoot, kOtherUser, kOtherGroup, 0044, false},
        {kRoot, 0, 0, 0644, true},
        {kRoot, kOtherUser, kOtherGroup, 0002, true},
        {nobodyAlone, kNobody, kNoGroup, 0444, false},
        {nobodyAlone, kNobody, kNoGroup, 0466, false},
        {nobodyAlone, kNobody, kNoGroup, 0644, true},
        {nobodyAlone, kOtherUser, kOtherGroup, 0664, false},
        {nobodyAlone, kOtherUser, kOtherGroup, 0646, true},
        {kNobodyInOtherGroup, kOtherUser, kOtherGroup, 0646, false},
        {kNobodyInOtherGroup, kOtherUser, kOtherGroup, 0664, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caller.name << " saving " << c.uid << ":" << c.gid
                                        << " mode " << std::oct << c.mode);
        MakeFile(c.uid, c.gid, c.mode);
        EXPECT_EQ(SaveAs(c.caller, m_path, kText), c.saved);
        EXPECT_EQ(ReadFile(m_path), c.saved ? kText : kPrevious);
        EXPECT_EQ(StatOf(m_path).st_mode & 07777, c.mode);
        EXPECT_EQ(EntryNames(m_folder), std::vector<std::string>{"doc.json"});
    }
}

TEST_F(FileReplacement, ThroughALinkWritesTheFileLinkedToAndMakesAMissingOne_LinuxOnly) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        const char* existing;                                    // a file there before, or null
        const char* written;                                     // the file saved, or null
    };
    const std::string absoluteTarget = (m_folder / "absolute.json").string();
    const Case cases[] = {
        {"relative link to a missing file", {{"link", "target.json"}}, nullptr, "target.json"},
        {"absolute link to a missing file", {{"link", absoluteTarget}}, nullptr, "absolute.json"},
        {"link into a subfolder", {{"link", "sub/target.json"}}, nullptr, "sub/target.json"},
        {"chain of links to a missing file",
         {{"link", "middle"}, {"middle", "sub/../end.json"}},
         nullptr,
         "end.json"},
        {"link to an existing file", {{"link", "target.json"}}, "target.json", "target.json"},
        {"link into a missing folder", {{"link", "missing/target.json"}}, nullptr, nullptr},
        {"link to itself", {{"link", "link"}}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "sub");
        for (const auto& [name, target] : c.links) fs::create_symlink(target, m_folder / name);
        if (c.existing != nullptr) WriteFile(m_folder / c.existing, kPrevious);
        const auto before = EntryNames(m_folder);
        const auto subBefore = EntryNames(m_folder / "sub");

        EXPECT_EQ(ReplaceFileWithText(m_folder / "link", kText), c.written != nullptr);
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(m_folder / link.first));
        if (c.written != nullptr) {
            EXPECT_EQ(ReadFile(m_folder / c.written), kText);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_folder / c.written)));
        } else {
            EXPECT_EQ(EntryNames(m_folder), before);
            EXPECT_EQ(EntryNames(m_folder / "sub"), subBefore);
        }
    }
}

// Every file the save makes in the folder, from the moment it exists, lets no
// one read the text whom the target would not let read it.
TEST_F(FileReplacement, NewTextNeverSitsInAFileWiderThanTheTarget_LinuxOnly) {
    // Large enough that writing it outlasts the look at each new file.
    std::string text;
    while (text.size() < (16U << 20)) text += "    \"member\": 12345678901234567890,\n";
    const mode_t newFileMode = 0666 & ~CurrentUmask();
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0200}, mode_t{0}}) {
        const bool existing = mode != 0;
        const mode_t allowed = existing ? mode : newFileMode;
        SCOPED_TRACE(testing::Message() << (existing ? "existing file, mode " : "new file, mode ")
                                        << std::oct << allowed);
        // A busy machine may keep the watcher from looking before the rename:
        // the save is tried again until the watcher has seen a new file.
        int looks = 0;
        for (int attempt = 0; attempt < 5 && looks == 0; ++attempt) {
            fs::remove(m_path);
            if (existing) {
                WriteFile(m_path, kPrevious);
                ASSERT_EQ(chmod(m_path.c_str(), mode), 0);
            }
            const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, m_folder.c_str(), IN_CREATE | IN_MODIFY), 0);
            const int folder = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);

            std::atomic<bool> done{false};
            bool saved = false;
            std::thread saver([&] {
                saved = ReplaceFileWithText(m_path, text);
                done = true;
            });
            alignas(inotify_event) char events[4096];
            for (bool last = false; !last;) {
                last = done.load();
                pollfd ready{watch, POLLIN, 0};
                poll(&ready, 1, 20);
                const ssize_t length = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->len == 0 || std::string(event->name) == "doc.json") continue;
                    struct stat info {};
                    if (fstatat(folder, event->name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                    ++looks;
                    EXPECT_EQ(info.st_mode & 07777 & ~allowed, 0U)
                        << event->name << " has mode " << std::oct << (info.st_mode & 07777);
                }
            }
            saver.join();
            close(folder);
            close(watch);
            EXPECT_TRUE(saved);
        }
        EXPECT_GT(looks, 0) << "no look at the file being written";
        EXPECT_EQ(StatOf(m_path).st_mode & 07777, allowed);
        EXPECT_EQ(ReadFile(m_path), text);
    }
}

// Readers see one whole text, never a mix, while several savers replace it.
TEST_F(FileReplacement, ConcurrentSavesAndReadsSeeWholeTexts_LinuxOnly) {
    constexpr int kSavers = 3;
    std::vector<std::string> texts;
    for (int i = 0; i <= kSavers; ++i) texts.emplace_back(256U << 10, static_cast<char>('a' + i));
    WriteFile(m_path, texts[kSavers]);
    std::atomic<int> running{kSavers};
    std::atomic<int> failedSaves{0};
    std::atomic<int> tornReads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSavers; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 40; ++round)
                if (!ReplaceFileWithText(m_path, texts[i])) ++failedSaves;
            --running;
        });
    }
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            while (running > 0) {
                const std::string seen = ReadFile(m_path);
                if (std::find(texts.begin(), texts.end(), seen) == texts.end()) ++tornReads;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(tornReads, 0);
    EXPECT_EQ(EntryNames(m_folder), std::vector<std::string>{"doc.json"});
}

// A write the system cuts short (here a file size limit) fails the save and
// leaves the file as it was, with no temporary file beside it.
TEST_F(FileReplacement, AWriteCutShortLeavesThePreviousTextAndNoTemporaryFile_LinuxOnly) {
    const std::string text(64U << 10, 'x');
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        fs::remove(m_path);
        if (existing) WriteFile(m_path, kPrevious);
        const int status = ExitStatusInChild([&] {
            const rlimit limit{4096, 4096};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return kNoSetUp;
            return ReplaceFileWithText(m_path, text) ? kSaved : kRefused;
        });
        EXPECT_EQ(status, kRefused);
        if (existing) {
            EXPECT_EQ(ReadFile(m_path), kPrevious);
            EXPECT_EQ(EntryNames(m_folder), std::vector<std::string>{"doc.json"});
        } else {
            EXPECT_TRUE(EntryNames(m_folder).empty());
        }
    }
}

}  // namespace
}  // namespace zu::common::platform
