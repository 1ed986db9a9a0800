#include "platform/FilesForTests.h"
#include "platform/Platform.h"
#include "platform/SiblingName.h"
#include "support/FileContent.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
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
using test::EntryNames;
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

// Saves make their new file unnamed (where the file system allows it) or
// named, as chosen, while it lives.
class NewFileWay {
public:
    explicit NewFileWay(bool unnamed) : m_previous(g_unnamedNewFiles.exchange(unnamed)) {}
    NewFileWay(const NewFileWay&) = delete;
    NewFileWay& operator=(const NewFileWay&) = delete;
    ~NewFileWay() { g_unnamedNewFiles = m_previous; }

private:
    bool m_previous;
};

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
    for (const bool unnamed : {false, true}) {
        const NewFileWay way(unnamed);
        for (const mode_t mode :
             {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0200}, mode_t{0}}) {
            const bool existing = mode != 0;
            const mode_t allowed = existing ? mode : newFileMode;
            SCOPED_TRACE(testing::Message()
                         << (unnamed ? "unnamed new file; " : "named new file; ")
                         << (existing ? "existing file, mode " : "new file, mode ") << std::oct
                         << allowed);
            // A busy machine may keep the watcher from looking before the
            // rename: the save is tried again until the watcher has seen a
            // new file.
            int looks = 0;
            for (int attempt = 0; attempt < (unnamed ? 1 : 5) && looks == 0; ++attempt) {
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
                        // An unnamed file gets its name only once the whole
                        // text is in it.
                        if (unnamed) {
                            EXPECT_EQ(static_cast<std::size_t>(info.st_size), text.size())
                                << event->name;
                        }
                    }
                }
                saver.join();
                close(folder);
                close(watch);
                EXPECT_TRUE(saved);
            }
            if (!unnamed) {
                EXPECT_GT(looks, 0) << "no look at the file being written";
            }
            EXPECT_EQ(StatOf(m_path).st_mode & 07777, allowed);
            EXPECT_EQ(ReadFile(m_path), text);
        }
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

// A save removes what earlier saves of the same file left when they were
// killed: regular files of the saves' naming that no save holds locked. It
// leaves alone a temporary file that a running save holds, files of another
// naming or of another file's, and anything that is not a regular file.
TEST_F(FileReplacement, RemovesStaleTemporaryFilesOfItsOwnNaming_LinuxOnly) {
    const auto beside = [&](const std::string& name) { return m_folder / name; };
    const std::string stale = SiblingTemporaryName<char>("doc.json", 0x0123456789abcdefU);
    const std::string held = SiblingTemporaryName<char>("doc.json", 0xfedcba9876543210U);
    const std::string linked = SiblingTemporaryName<char>("doc.json", 0x1111111111111111U);
    const std::string folder = SiblingTemporaryName<char>("doc.json", 0x2222222222222222U);
    const std::string otherFile = SiblingTemporaryName<char>("other.json", 0x0123456789abcdefU);
    const std::vector<std::string> kept = {
        "doc.json",
        "doc.json.~0123456789ABCDEF.tmp",  // not the saves' digits
        "doc.json.~0123.tmp",
        "doc.json.tmp",
        folder,
        held,
        linked,
        otherFile,
    };
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
        const NewFileWay way(unnamed);
        WriteFile(m_path, kPrevious);
        for (const std::string& name : kept)
            if (name != folder && name != linked) WriteFile(beside(name), "left");
        fs::create_directory(beside(folder));
        fs::create_symlink(beside(held), beside(linked));
        WriteFile(beside(stale), "left by a killed save");
        // A save still writing its file holds it locked.
        const int holder = open(beside(held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);

        EXPECT_TRUE(ReplaceFileWithText(m_path, kText));
        close(holder);
        std::vector<std::string> expected = kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(EntryNames(m_folder), expected);
        EXPECT_EQ(ReadFile(m_path), kText);
        for (const std::string& name : kept) fs::remove_all(beside(name));
    }
}

// A save killed at any moment leaves the old text or the new one, whole, and
// the next save leaves nothing else beside the file.
TEST_F(FileReplacement, KilledSavesLeaveAWholeTextAndNothingTheNextSaveKeeps_LinuxOnly) {
    const std::string large(8U << 20, 'n');
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
        const NewFileWay way(unnamed);
        WriteFile(m_path, kPrevious);
        for (int kill = 0; kill < 20; ++kill) {
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                for (;;) ReplaceFileWithText(m_path, large);
            }
            usleep(static_cast<useconds_t>(2000 + 1500 * (kill % 7)));
            ::kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            const std::string seen = ReadFile(m_path);
            EXPECT_TRUE(seen == kPrevious || seen == large) << "a torn text of " << seen.size();
        }
        EXPECT_TRUE(ReplaceFileWithText(m_path, kText));
        EXPECT_EQ(EntryNames(m_folder), std::vector<std::string>{"doc.json"});
        EXPECT_EQ(ReadFile(m_path), kText);
    }
}

// A pipe is written in place only while something reads it: without a
// reader the save fails at once instead of waiting for one.
TEST_F(FileReplacement, WritesAPipeOnlyWhileItHasAReader_LinuxOnly) {
    ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    const int status = ExitStatusInChild([&] {
        alarm(10);  // a save that waits for a reader ends the child
        return ReplaceFileWithText(m_path, kText) ? kSaved : kRefused;
    });
    EXPECT_EQ(status, kRefused);

    std::string received;
    std::thread reader([&] {
        const int pipe = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[256];
        for (ssize_t count; (count = read(pipe, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(count));
        close(pipe);
    });
    // The reader opens the pipe before the save may find it.
    bool saved = false;
    for (int attempt = 0; attempt < 500 && !saved; ++attempt) {
        saved = ReplaceFileWithText(m_path, kText);
        if (!saved) usleep(2000);
    }
    EXPECT_TRUE(saved);
    if (!saved) {
        // Ends the reader's wait for a writer.
        close(open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    reader.join();
    if (saved) {
        EXPECT_EQ(received, kText);
    }
    EXPECT_TRUE(S_ISFIFO(StatOf(m_path).st_mode));
}

// The system resolves the links of the path, as it would for a shell's
// redirection; a name that only looks like the file's is never written.
// Here a link of /proc to a file that no longer has a name: the system
// reaches the nameless file, whose link text names "doc.json (deleted)".
TEST_F(FileReplacement, FollowsLinksAsTheSystemResolvesThem_LinuxOnly) {
    {
        // A short folder, so that the link's text is short too.
        const auto folder = fs::temp_directory_path() / ("zu" + std::to_string(getpid()));
        fs::create_directory(folder);
        const auto path = folder / "f";
        WriteFile(path, kPrevious);
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);
        ASSERT_EQ(unlink(path.c_str()), 0);
        const std::string through = "/proc/self/fd/" + std::to_string(file);
        EXPECT_FALSE(ReplaceFileWithText(through, kText));
        close(file);
        EXPECT_TRUE(EntryNames(folder).empty());
        fs::remove_all(folder);
    }

    // A loop of links is refused; so is a link that the system would not
    // follow for this caller, whatever a reading of its text says.
    const auto loop = m_folder / "loop.json";
    fs::create_symlink(loop, loop);
    EXPECT_FALSE(ReplaceFileWithText(loop, kText));

    // In a sticky folder anyone may write (a shared /tmp), a link that
    // another user planted to root's file: the save writes the file exactly
    // when the system lets root open it through the link
    // (fs.protected_symlinks decides).
    if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to plant another user's link";
    const auto shared = m_folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    WriteFile(m_path, kPrevious);
    const auto planted = shared / "doc.json";
    fs::create_symlink(m_path, planted);
    ASSERT_EQ(lchown(planted.c_str(), kOtherUser, kOtherGroup), 0);
    const int opened = open(planted.c_str(), O_WRONLY | O_CLOEXEC);
    const bool systemFollows = opened >= 0;
    if (opened >= 0) close(opened);
    EXPECT_EQ(ReplaceFileWithText(planted, kText), systemFollows);
    EXPECT_EQ(ReadFile(m_path), systemFollows ? kText : kPrevious);
    EXPECT_TRUE(fs::is_symlink(planted));
}

// A folder the caller may search and write but not list still takes the
// save: the listing of stale files and the folder's flush are left out.
TEST_F(FileReplacement, SavesInAFolderTheCallerMayNotList_LinuxOnly) {
    if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to act as another user";
    const auto folder = m_folder / "unlisted";
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
        const NewFileWay way(unnamed);
        EXPECT_TRUE(SaveAs(kNobodyInOtherGroup, folder / "doc.json", kText));
        EXPECT_EQ(ReadFile(folder / "doc.json"), kText);
        EXPECT_EQ(EntryNames(folder), std::vector<std::string>{"doc.json"});
        fs::remove(folder / "doc.json");
    }
}

// A file system with no room for a new file (no inode left, or no space
// for the text) fails the save and leaves the old text whole: it is never
// written in place, where running out of room would tear it.
TEST_F(FileReplacement, AFullFileSystemFailsTheSaveAndKeepsTheOldText_LinuxOnly) {
    if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to mount a small file system";
    const auto mounted = m_folder / "small";
    fs::create_directory(mounted);
    const std::string previous(48U << 10, 'p');
    const std::string text(96U << 10, 't');
    struct Case {
        const char* what;
        const char* options;
        bool fillInodes;
    };
    const Case cases[] = {
        {"no inode left", "size=1m,nr_inodes=8", true},
        {"no space left", "size=128k,nr_inodes=64", false},
    };
    for (const bool unnamed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed; " : "named; ") << c.what);
            const int status = ExitStatusInChild([&] {
                // In a mount namespace of the child's own, gone with it.
                if (unshare(CLONE_NEWNS) != 0 ||
                    mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("zu-test", mounted.c_str(), "tmpfs", 0, c.options) != 0)
                    return kNoSetUp;
                g_unnamedNewFiles = unnamed;
                const auto path = mounted / "doc.json";
                WriteFile(path, previous);
                if (ReadFile(path) != previous) return 10;
                if (c.fillInodes) {
                    for (int i = 0; i < 64; ++i) WriteFile(mounted / std::to_string(i), "");
                } else {
                    WriteFile(mounted / "filler", std::string(32U << 10, 'f'));
                }
                const bool saved = ReplaceFileWithText(path, text);
                if (ReadFile(path) != previous) return 11;
                for (const std::string& name : EntryNames(mounted))
                    if (name.rfind("doc.json.", 0) == 0) return 12;
                return saved ? kSaved : kRefused;
            });
            if (status == kNoSetUp) GTEST_SKIP() << "cannot mount a file system here";
            EXPECT_EQ(status, kRefused) << "10: not set up, 11: old text lost, 12: file left";
        }
    }
}

}  // namespace
}  // namespace zu::common::platform
