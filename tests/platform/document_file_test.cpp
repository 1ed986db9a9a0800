#include "platform/Platform.h"
#include "support/FileContent.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zu::common::platform {
namespace {

using test::WriteFile;
using PlatformDocumentFile = test::TemporaryFolder;

// Every byte arrives as it is in the file: line ends, zero bytes and bytes
// after the first JSON value alike.
TEST_F(PlatformDocumentFile, ReadsEveryByteOfARegularFile) {
    const std::string content("{\"Version\": 1}\r\n\0 after\n", 25);
    const auto path = m_folder / "doc.json";
    WriteFile(path, content);
    std::string bytes = "stale";
    ASSERT_EQ(ReadDocumentFile(path, bytes), FileReading::Read);
    EXPECT_EQ(bytes, content);

    WriteFile(path, "");
    ASSERT_EQ(ReadDocumentFile(path, bytes), FileReading::Read);
    EXPECT_EQ(bytes, "");
}

TEST_F(PlatformDocumentFile, RefusesWhatIsNotAFileAndLeavesNoBytes) {
    struct Case {
        const char* what;
        std::filesystem::path path;
        FileReading expected;
    };
    const Case cases[] = {
        {"missing", m_folder / "missing.json", FileReading::Missing},
        {"in a missing folder", m_folder / "missing" / "doc.json", FileReading::Missing},
        {"a folder", m_folder, FileReading::Directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = "stale";
        EXPECT_EQ(ReadDocumentFile(c.path, bytes), c.expected);
        EXPECT_EQ(bytes, "");
    }
}

// The limit holds to the byte: a file of exactly the limit is read, one
// byte more is refused.
TEST_F(PlatformDocumentFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
    const auto path = m_folder / "doc.json";
    const std::string content(100000, 'x');
    WriteFile(path, content);
    std::string bytes;
    EXPECT_EQ(ReadDocumentFile(path, bytes, content.size()), FileReading::Read);
    EXPECT_EQ(bytes, content);
    EXPECT_EQ(ReadDocumentFile(path, bytes, content.size() - 1), FileReading::TooLarge);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(ReadDocumentFile(path, bytes, 0), FileReading::TooLarge);
}

}  // namespace
}  // namespace zu::common::platform
