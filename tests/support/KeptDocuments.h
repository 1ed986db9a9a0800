#pragma once

// When the environment variable ZU_TEST_DOCUMENT_DIR names a folder, every
// document a test saves through the helpers is also written there, one file
// per document, so that checks outside the tests (the document schema) see
// what the library really writes. Without the variable nothing is written.
// Only text the library reads back as a valid document is kept: tests that
// write raw values over the header members (any value under "Version") save
// text that is no document, and what the library refuses is covered by the
// schema check's own table of cases.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/FileContent.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {

inline bool IsValidDocument(std::string_view text) {
    const auto factory = CreateCommonObject<abi::IInputArchiveFactory>();
    InterfacePtr<abi::IInputArchive> archive;
    bool valid = false;
    return factory &&
           factory->CreateFromText(text.data(), text.size(), 0, archive.Put()) == STATUS_OK &&
           archive->IsValid(&valid) == STATUS_OK && valid;
}

inline void KeepDocument(std::string_view text) {
    const char* folder = std::getenv("ZU_TEST_DOCUMENT_DIR");
    if (folder == nullptr || *folder == '\0' || text.empty() || !IsValidDocument(text)) return;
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
    WriteFile(std::filesystem::path(folder) / (name + "-" + std::to_string(++kept) + ".json"),
              text);
}

}  // namespace zu::common::test
