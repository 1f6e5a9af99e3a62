#pragma once

#include "wbx/SettingsStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

/// Gives each test a settings file of its own in the tests' settings folder, empty at the start, and
/// puts the process's usual file back afterwards.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::path(WBxSettingsStore::DefaultFolder()) / "cases" /
                   (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(WBxSettingsStore::Get().UseFile(SettingsPath()).IsOk());
    }
    void TearDown() override {
        WBxSettingsStore::Get().UseFile(WBxSettingsStore::DefaultFolder() + "/" + WBxSettingsStore::kFileName);
    }

    std::string SettingsPath() const { return (m_folder / "settings.xml").string(); }
    std::filesystem::path Folder() const { return m_folder; }

    static std::string Contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    /// Makes the settings folder impossible to write into, whoever runs the tests: it becomes a file.
    void BlockTheFolder() {
        std::filesystem::rename(m_folder, m_folder.string() + ".moved");
        Put(m_folder, "not a folder");
    }
    void UnblockTheFolder() {
        std::filesystem::remove(m_folder);
        std::filesystem::rename(m_folder.string() + ".moved", m_folder);
    }

private:
    std::filesystem::path m_folder;
};
