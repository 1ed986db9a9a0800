#pragma once

// Runs the zucommon tool as a child process and collects what it printed.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileContent.h"

namespace zu::common::test {

struct ToolResult {
    int exitCode = -1;  // -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs program with the given arguments (UTF-8), in dir (the current directory when
// empty), and waits for it to end.
ToolResult RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& dir = {});

// Runs the tool built alongside the tests, as RunProgram does.
ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::filesystem::path& dir = {});

// Expects a stream of the tool to stay empty when expected is "", and to
// contain expected otherwise.
inline void ExpectStream(const std::string& stream, const char* expected) {
    if (*expected == '\0')
        EXPECT_EQ(stream, "");
    else
        EXPECT_NE(stream.find(expected), std::string::npos) << stream;
}

// A fresh directory below the system's temporary directory, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes text to name inside the directory and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path m_path;
};

}  // namespace zu::common::test
