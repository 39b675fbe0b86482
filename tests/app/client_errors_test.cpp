// The mail-client launcher's errors in the program: through the real hand-over to the error
// log and the program's message box, on the window thread also when another thread reports.
#include "app/client_errors.h"
#include "engine/error_log.h"
#include "engine/prvx_app.h"
#include "mailclient/client_handover.h"
#include "support/info_box_recorder.h"
#include "support/scratch_folder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

TEST(ClientErrors, TheLaunchersErrorIsLoggedAndShownInTheProgramsBox)
{
    ResetAppState();
    ScratchFolder folder;
    theApp.m_strErrorsFile = folder.Text("Errors.log");
    InfoBoxRecorder boxes;
    SetClientHandOver(nullptr);
    InstallClientErrorSink();
    GetClientHandOver().ShowError(u"Tavrin not found. Please reinstall the application.", u"Signaling Error");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, u"Tavrin not found. Please reinstall the application.");
    EXPECT_EQ(boxes.boxes[0].Caption, u"Signaling Error");
    EXPECT_EQ(boxes.boxes[0].Kind, 0);
    const std::string entry =
        "Error: Tavrin not found. Please reinstall the application.\r\n" + std::string(30, '-') + "\r\n";
    EXPECT_EQ(folder.Read("Errors.log"), entry);

    // From another thread: logged there, the box shown by the window thread.
    std::thread([] { GetClientHandOver().ShowError(u"Importer not found.", u"Signaling Error"); }).join();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (boxes.boxes.size() < 2 && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].Text, u"Importer not found.");
    EXPECT_EQ(folder.Read("Errors.log"), entry + "Error: Importer not found.\r\n" + std::string(30, '-') + "\r\n");
    SetClientErrorSink(nullptr);
    ResetAppState();
}

// A launcher's error that cannot be written to the log (its folder is gone) is told like every
// other lost entry of the log, and its box still shows.
TEST(ClientErrors, AnEntryThatCannotBeWrittenIsToldToTheLogsWatcher)
{
    ResetAppState();
    ScratchFolder folder;
    theApp.m_strErrorsFile = folder.Text("gone/Errors.log");
    std::vector<std::u16string> told;
    SetErrorLogWatcher([&told](const std::u16string& path) { told.push_back(path); });
    InfoBoxRecorder boxes;
    ReportClientError(u"Importer not found.", u"Signaling Error");
    SetErrorLogWatcher(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], theApp.m_strErrorsFile);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, u"Importer not found.");
    ResetAppState();
}
