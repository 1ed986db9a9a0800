#pragma once

// When the environment variable ZU_TEST_DOCUMENT_DIR names a folder, every
// document a test saves through the helpers is also written there, one file
// per document, so that checks outside the tests (the document schema) see
// what the library really writes. Without the variable nothing is written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/FileContent.h"

namespace zu::common::test {

inline void KeepDocument(std::string_view text) {
    const char* folder = std::getenv("ZU_TEST_DOCUMENT_DIR");
    if (folder == nullptr || *folder == '\0' || text.empty()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info == nullptr ? std::string("outside-a-test")
                                       : std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests carry '/' in their names.
    for (char& c : name)
        if (c == '/') c = '_';
    // Tests run one per process under CTest, so a count of this process's
    // documents keeps the names apart.
    static unsigned kept = 0;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    WriteFile(std::filesystem::path(folder) / (name + "-" + std::to_string(++kept) + ".json"), text);
}

}  // namespace zu::common::test
