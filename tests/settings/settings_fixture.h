// A private application state for the settings tests: a scratch platform root (registry hives),
// data, configuration and autostart folders of its own, and the settings in the registry.
#pragma once

#include "engine/prvx_app.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class SettingsTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dataHome = std::make_unique<ScopedVariable>("XDG_DATA_HOME", m_scratch.Native("data"));
        m_configHome = std::make_unique<ScopedVariable>("XDG_CONFIG_HOME", m_scratch.Native("config"));
        std::filesystem::create_directories(m_scratch.Native("program"));
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        theApp.m_Settings.m_mode = 0;
        theApp.m_Settings.m_allUsers = 0;
        theApp.m_strProgramFolder = m_scratch.Text("program/");
        theApp.m_strModulePath = m_scratch.Text("program/prvx");
        theApp.m_strConfigFile = m_scratch.Text("program/PRVX.cfg");
        theApp.InitDataPaths();
    }
    void TearDown() override { ResetAppState(); }

    std::u16string Stored(const char16_t* section, const char16_t* name) const
    {
        return theApp.m_Settings.GetString(section, name, u"<missing>");
    }

    ScratchPlatformRoot m_root;
    ScratchFolder m_scratch;
    std::unique_ptr<ScopedVariable> m_dataHome;
    std::unique_ptr<ScopedVariable> m_configHome;
};
