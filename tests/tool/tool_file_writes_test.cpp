// Every file the tool writes is saved as the library saves documents: whole
// or not at all, with its owner, group and mode, refused when read-only.
#if defined(ZU_TOOL_PATH) && !defined(_WIN32)

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/NumberedText.h"
#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

namespace fs = std::filesystem;

const std::string kDocument = R"({"Version": 1, "f": {"Type": "FLOAT", "Data": 0.5}})";

// Another user's file, in a group of its own: set keeps both and the mode,
// and leaves nothing beside the file.
TEST(ToolFileWrites, KeepOwnerGroupAndModeAndLeaveNothingBeside) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    ScratchDir dir;
    const fs::path file = dir.Write("doc.json", kDocument);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chown(file.c_str(), 1234, 5678), 0);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        const ToolResult result = RunTool({"set", file.string(), "f", "FLOAT", "0.25"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1234U);
        EXPECT_EQ(info.st_gid, 5678U);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"doc.json"});
        EXPECT_EQ(RunTool({"get", file.string(), "f"}).out, "0.25\n");
    }
}

// A read-only file is refused (root too is held to the mode) and stays as
// it was; so does the file a link planted at a name of the tool's former
// partial file points to.
TEST(ToolFileWrites, RefuseReadOnlyFilesAndIgnorePlantedLinks) {
    ScratchDir dir;
    const fs::path file = dir.Write("doc.json", kDocument);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"set", file.string(), "f", "FLOAT", "0.25"},
          std::vector<std::string>{"format", file.string()}}) {
        SCOPED_TRACE(command.front());
        const ToolResult result = RunTool(command);
        EXPECT_EQ(result.exitCode, 2) << result.out;
        EXPECT_NE(result.err.find("cannot write " + file.string()), std::string::npos)
            << result.err;
        EXPECT_EQ(ReadFile(file), kDocument);
    }

    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const fs::path victim = dir.Write("victim.txt", "keep me");
    fs::create_symlink(victim, file.string() + ".zucommon-partial");
    EXPECT_EQ(RunTool({"set", file.string(), "f", "FLOAT", "0.25"}).exitCode, 0);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(RunTool({"get", file.string(), "f"}).out, "0.25\n");
}

// A pipe without a reader is neither read nor waited for: the output
// cannot be written.
TEST(ToolFileWrites, RefuseAPipeWithoutAReaderAtOnce) {
    ScratchDir dir;
    const fs::path file = dir.Write("doc.json", kDocument);
    const fs::path pipe = dir.Path() / "out.json";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const ToolResult result = RunTool({"format", "-o", pipe.string(), file.string()});
    EXPECT_EQ(result.exitCode, 2) << result.out;
    EXPECT_NE(result.err.find("cannot write " + pipe.string()), std::string::npos) << result.err;
}

// Names up to the longest the file system takes, with room for no suffix.
TEST(ToolFileWrites, WriteFilesOfTheLongestNames) {
    ScratchDir dir;
    for (const std::size_t length : {std::size_t{240}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 5, 'n') + ".json";
        const fs::path file = dir.Write(name, kDocument);
        const ToolResult set = RunTool({"set", file.string(), "f", "FLOAT", "0.25"});
        EXPECT_EQ(set.exitCode, 0) << set.err;
        const ToolResult format = RunTool({"format", file.string()});
        EXPECT_EQ(format.exitCode, 0) << format.err;
        EXPECT_EQ(RunTool({"get", file.string(), "f"}).out, "0.25\n");
        EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{name});
        fs::remove(file);
    }
}

// Four sets of one file at once never tear it: whoever reads it meanwhile
// finds a whole, valid document.
TEST(ToolFileWrites, ConcurrentSetsNeverTearTheFile) {
    ScratchDir dir;
    // Long enough that writing it takes a while.
    std::string document = R"({"Version": 1, "f": {"Type": "FLOAT", "Data": 0.5})";
    for (int i = 0; i < 2000; ++i)
        document += Numbered(", \"padding", i) + R"(": {"Type": "INT32", "Data": 7})";
    document += "}";
    const fs::path file = dir.Write("doc.json", document);
    constexpr int kSetters = 4;
    constexpr int kRounds = 6;
    std::atomic<int> running{kSetters};
    std::atomic<int> failedSets{0};
    std::atomic<int> tornReads{0};
    std::string firstTornRead;  // what the first failed read said (one reader writes it)
    std::vector<std::thread> threads;
    for (int setter = 0; setter < kSetters; ++setter) {
        threads.emplace_back([&, setter] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string member = Numbered("m", setter);
                if (RunTool({"set", file.string(), member, "INT32", std::to_string(round)})
                        .exitCode != 0)
                    ++failedSets;
            }
            --running;
        });
    }
    threads.emplace_back([&] {
        while (running > 0) {
            const ToolResult read = RunTool({"validate", file.string()});
            if (read.exitCode != 0 && tornReads++ == 0)
                firstTornRead =
                    "exit " + std::to_string(read.exitCode) + ": " + read.out + read.err;
        }
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failedSets, 0);
    EXPECT_EQ(tornReads, 0) << firstTornRead;
    EXPECT_EQ(RunTool({"validate", file.string()}).exitCode, 0);
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"doc.json"});
}

}  // namespace
}  // namespace zu::common::test

#endif
