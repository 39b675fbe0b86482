// A display test with its own platform root and data folder in a scratch folder, where the
// application can be started on a new demo store as start-up does.
#pragma once

#include "app/demo_app_start.h"
#include "controls/open_windows.h"
#include "display/display_test.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>

class DemoStoreDisplayTest : public ::testing::Test {
protected:
    // The application on a new demo store, with its temporary folder. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void StartOnDemoStore()
    {
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native("root")));
        theApp.m_strTempFolder = m_scratch.Text("temp");
        std::filesystem::create_directories(m_scratch.Native("temp"));
    }

    // Closes every window the test left open and resets the application object.
    static void CloseWindowsAndReset()
    {
        for (QWidget* window : OpenWindows())
            window->close();
        QApplication::processEvents();
        ResetAppState();
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
};
