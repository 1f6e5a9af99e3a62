#pragma once

#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/preferences/TirvanPreferences.h"
#include "wbx/Host.h"
#include "wbx/Registry.h"
#include "wbx/SettingsStore.h"
#include "win/MessageBox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/// Makes preference objects afresh, as the first request of a run does, and looks at their state.
struct TNxPreferencesTestAccess {
    template <class T> static std::unique_ptr<T> Make() { return std::unique_ptr<T>(new T()); }
    template <class T> static bool IsValid(const T& preferences) { return preferences.m_valid; }
};

/// An open key that closes itself.
class TestKey {
public:
    TestKey() = default;
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey() {
        if (m_key)
            WBxPref_Reg::CloseKey(m_key);
    }
    /// The system-preferences key of the current user, created when missing.
    static std::unique_ptr<TestKey> Preferences() {
        auto key = std::make_unique<TestKey>();
        EXPECT_TRUE(WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &key->m_key).IsOk());
        return key;
    }
    /// `path` below `parent`, created when missing.
    static std::unique_ptr<TestKey> Create(HKEY parent, const wchar_t* path) {
        auto key = std::make_unique<TestKey>();
        EXPECT_TRUE(WBxPref_Reg::CreateKey(parent, path, &key->m_key).IsOk());
        return key;
    }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

/// Each test starts from an empty settings file of its own; alerts are collected instead of shown.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("TND_CONFIG_HOME");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::path(home ? home : "/tmp") / "preferences" /
                   (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_file = (m_folder / "settings.xml").string();
        ASSERT_TRUE(WBxSettingsStore::Get().UseFile(m_file).IsOk());
        m_previousHandler = WinSetMessageBoxHandler([this](const WinMessageBoxRequest& request) {
            m_alerts.push_back(request.text);
            return WinDefaultButton(request.type);
        });
        WBxRegister::SetRun(WBxRegister::ERun::kNormal);
    }
    void TearDown() override {
        Mend();
        WBxRegister::SetRun(WBxRegister::ERun::kNormal);
        WinSetMessageBoxHandler(m_previousHandler);
    }

    /// What an installer does: registration writes the display preferences, then the colour-scheme and
    /// navigation preferences are written once.
    void Install() {
        WBxRegister::SetRun(WBxRegister::ERun::kReregister);
        EXPECT_EQ(DllRegisterServer(), S_OK);
        const auto key = TestKey::Preferences();
        EXPECT_TRUE(TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>()->Write(key->Get()).IsOk());
        EXPECT_TRUE(TNxPreferencesTestAccess::Make<TNxTirvanPreferences>()->Write(key->Get()).IsOk());
        WBxRegister::SetRun(WBxRegister::ERun::kNormal);
        m_alerts.clear();
    }

    /// From now on every change that must be saved fails, as on a full disk.
    void Break() { std::filesystem::create_directories(TempPath()); }
    void Mend() { std::filesystem::remove_all(TempPath()); }

    /// A folder of this test's own.
    const std::filesystem::path& Folder() const { return m_folder; }

    /// Whether alert `index` says that `what` could not be read, with the source line and file.
    bool AlertSays(std::size_t index, const std::wstring& what, const std::wstring& file) const {
        if (index >= m_alerts.size())
            return false;
        const std::wstring& text = m_alerts[index];
        const std::wstring start = L"Cannot read " + what + L". Line: ";
        const std::size_t in = text.find(L" in ");
        return text.rfind(start, 0) == 0 && in != std::wstring::npos && in > start.size() &&
               text.find_first_not_of(L"0123456789", start.size()) == in && text.find(file, in) != std::wstring::npos;
    }

    std::vector<std::wstring> m_alerts;

private:
    std::string TempPath() const { return m_file + ".tmp." + std::to_string(::getpid()); }

    std::filesystem::path m_folder;
    std::string m_file;
    WinMessageBoxHandler m_previousHandler;
};
