#pragma once

#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "scene/SceneManager.h"
#include "win/Module.h"

#include <gtest/gtest.h>

/// Starts the library once and gives every test healthy driver settings; each test ends the graphics
/// system again, so that the next one starts from nothing.
class GraphicsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(WinAttachModule(GetModuleHandleW(L"TNData.dll"))); }
    void SetUp() override {
        // A test of another fixture may have left the graphics system running.
        TNxSceneManager::TerminateClass();
        QGxDriverSettings::ResetToDefaults();
        SetVXRSupport(2);
        ResetVXRSupport();
    }
    void TearDown() override {
        TNxSceneManager::TerminateClass();
        for (const wchar_t* kind : {L"D3D10", L"D3D11"})
            QGxFactoryFactory::SetKindFails(kind, false);
        QGxDriverSettings::ResetToDefaults();
    }
};
