#pragma once

// A fresh folder for each test of files.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace zu::common::test {

// A fresh folder per test, removed afterwards.
class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("zu-test-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                    std::to_string(std::random_device{}()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
};

}  // namespace zu::common::test
