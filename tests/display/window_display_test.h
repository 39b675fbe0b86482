// A display test of one window of the program, with the settings in an INI file and the
// temporary folder in the test's scratch folder; the window the test made, if any, is deleted
// after it.
#pragma once

#include "display/display_test.h"
#include "engine/prvx_app.h"
#include "support/scratch_folder.h"

#include <QApplication>
#include <QPointer>

#include <filesystem>

template <class Window>
class WindowDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ResetAppState();
        theApp.m_Settings.m_mode = 1;
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
        theApp.m_strTempFolder = m_scratch.Text("temp");
        std::filesystem::create_directories(m_scratch.Native("temp"));
    }
    void TearDown() override
    {
        delete m_window.data();
        QApplication::processEvents();
        ResetAppState();
    }

    ScratchFolder m_scratch;
    QPointer<Window> m_window;
};
