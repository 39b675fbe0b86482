#pragma once
// A test of the program's lists in a data folder of its own: the application object with its
// product name, program folder and temporary folder in a scratch folder, and the data folder
// under XDG_DATA_HOME there ("userdata/Parvex").

#include "engine/prvx_app.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

class ListsAppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        theApp.m_strProgramFolder = m_scratch.Text("program/");
        theApp.m_strConfigFile = m_scratch.Text("program/PRVX.cfg");
        theApp.m_strTempFolder = m_scratch.Text("temp");
        std::filesystem::create_directories(m_scratch.Native("program"));
        std::filesystem::create_directories(m_scratch.Native("temp"));
    }

    ScratchFolder m_scratch;
    ScopedVariable m_data{"XDG_DATA_HOME", m_scratch.Native("userdata")};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_scratch.Native("config")};
};
