/*
 * Attaches the TNData module once for the suite, then points the shared display preferences at a
 * fixed texture folder for each test. Afterwards the earlier folder is put back, and a scene
 * manager is ended if one exists.
 */
#pragma once

#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/rendering/RenderingStyle.h"
#include "graphics/DataUtil.h"
#include "scene/SceneManager.h"
#include "win/Module.h"

#include <gtest/gtest.h>

/// Rendering styles against a texture folder of the test's own.
class RenderingStyleTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kTextureDir = L"C:\\Textures\\";

    static void SetUpTestSuite() { ASSERT_TRUE(WinAttachModule(GetModuleHandleW(L"TNData.dll"))); }
    void SetUp() override {
        // Must be read before the next statement overwrites it, since TearDown restores from this
        // copy.
        m_savedTextureDir = TNxDisplayPreferences::GetDisplayPreferences()->GetTextureDir();
        TNxDisplayPreferences::GetDisplayPreferences()->SetTextureDir(CString(kTextureDir));
    }
    void TearDown() override {
        TNxDisplayPreferences::GetDisplayPreferences()->SetTextureDir(m_savedTextureDir);
        // Images are loaded into the scene's texture table.
        if (TNxDataUtil::ExistingSceneManager())
            TNxSceneManager::TerminateClass();
    }

private:
    CString m_savedTextureDir;
};
