#include "platform/Platform.h"
#include "support/ArchiveTestSupport.h"
#include "support/TemporaryFolder.h"
#include "zu/common/api/IInputArchiveDiagnostics.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zu::common::platform {
namespace {

using PlatformDocumentFileLinux = test::TemporaryFolder;

// Why the archive made from the file at path is not valid.
std::string RefusalOf(const std::filesystem::path& path) {
    InterfacePtr<abi::IInputArchive> archive = test::ArchiveFromFile(path);
    auto* diagnostics = archive.Query<abi::IInputArchiveDiagnostics>();
    if (diagnostics == nullptr) return "no diagnostics";
    DocumentProblem problem = DOCUMENT_ACCEPTED;
    EXPECT_EQ(diagnostics->GetProblem(&problem), STATUS_OK);
    EXPECT_EQ(problem, DOCUMENT_UNREADABLE);
    const char* text = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(diagnostics->GetProblemMessage(&text, &length), STATUS_OK);
    return std::string(text, length);
}

// Nothing that is not a regular file is read: a pipe without a writer would
// block the read, a device such as /dev/zero never ends.
TEST_F(PlatformDocumentFileLinux, RefusesPipesAndDevicesWithoutWaiting) {
    const auto fifo = m_folder / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto link = m_folder / "zero.json";
    std::filesystem::create_symlink("/dev/zero", link);
    for (const std::filesystem::path& path :
         {fifo, std::filesystem::path("/dev/zero"), std::filesystem::path("/dev/null"), link}) {
        SCOPED_TRACE(path.string());
        std::string bytes = "stale";
        EXPECT_EQ(ReadDocumentFile(path, bytes), FileReading::NotAFile);
        EXPECT_EQ(bytes, "");
    }
}

// A file whose size the system does not know beforehand (here one of
// /proc's, which report 0) is held to the limit while it is read.
TEST(PlatformDocumentFileLinuxSystem, HoldsFilesOfUnknownSizeToTheLimit) {
    std::string bytes;
    ASSERT_EQ(ReadDocumentFile("/proc/self/status", bytes), FileReading::Read);
    EXPECT_NE(bytes.find("Pid:"), std::string::npos);
    EXPECT_EQ(ReadDocumentFile("/proc/self/status", bytes, 10), FileReading::TooLarge);
}

// The archive says why: a file above 1 GiB (here a sparse one, which takes no
// room) is refused before a byte of it is read.
TEST_F(PlatformDocumentFileLinux, TheArchiveRefusesAFileAboveTheLimitAndAPipe) {
    const auto large = m_folder / "large.json";
    {
        const int file = open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(ftruncate(file, static_cast<off_t>(kMaxDocumentFileBytes + 1)), 0);
        close(file);
    }
    EXPECT_EQ(RefusalOf(large), "the file is larger than 1 GiB");
    const auto fifo = m_folder / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(RefusalOf(fifo), "the file is not a regular file");
}

}  // namespace
}  // namespace zu::common::platform
