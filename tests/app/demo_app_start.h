// Starts the application object on a new demo store under ROOT, as start-up does up to the
// main dialog: program and data paths, the settings mirror, the scanning speed and the store's
// folder table. Call through ASSERT_NO_FATAL_FAILURE.
#pragma once

#include "engine/prvx_app.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>

inline void StartAppOnDemoStore(const std::string& root)
{
    ResetAppState();
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root}, output), 0) << output;
    theApp.InitProgramPaths();
    theApp.ReadBootstrapValues(false);
    theApp.InitDataPaths();
    theApp.ReadSettingsMirror();
    theApp.ApplyScanningSpeed();
    theApp.m_MailStore.ReadDatabase(0);
    ASSERT_FALSE(theApp.m_MailStore.m_folders.empty());
}
