// Shows the compare window on two message files, marked and at the first difference.
//
//   prvx-compare-demo FILE1 FILE2 [--grab OUT.png]
//
// The window's settings go to a scratch settings file, never to the user's. With --grab the
// window is drawn once into the picture file and the program ends.
#include "compare/form_compare_manually.h"
#include "controls/window_services.h"
#include "engine/prvx_app.h"
#include "platform/fd_io.h"
#include "text/native_path.h"

#include "tools/tool_usage.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-compare-demo FILE1 FILE2 [--grab OUT.png]\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {{"--grab", true}}))
        return *exit;
    const char* files[2] = {nullptr, nullptr};
    const char* grabFile = nullptr;
    int fileCount = 0;
    // A third file or any other dash argument sets fileCount to 3, so the check below fails; so
    // does --grab given last, with no file after it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc)
            grabFile = argv[++i];
        else if (fileCount < 2 && argv[i][0] != '-')
            files[fileCount++] = argv[i];
        else
            fileCount = 3;
    }
    if (fileCount != 2)
        return PrintUsage(kUsage, false);

    QApplication app(argc, argv);
    InstallWindowServices();
    // mkdtemp replaces the XXXXXX in place, so scratch then names the new folder; the rmdir at the
    // end uses it.
    char scratch[] = "/tmp/prvx-compare-demo-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = scratch;
    // The settings, the temporary folder and both list files point into the scratch folder before
    // the settings and the name lists are read.
    theApp.m_Settings.m_mode = 1;
    theApp.m_Settings.m_iniPath = FromNativePath(folder + "/PRVX.ini");
    theApp.m_strTempFolder = FromNativePath(folder);
    theApp.m_strHeadersFile = FromNativePath(folder + "/Headers.lst");
    theApp.m_strAttachmentsFile = FromNativePath(folder + "/Attachments.lst");
    theApp.ReadSettingsMirror();
    theApp.LoadNameLists(); // the default header names: the panels show what a scan compares

    // QPointer becomes null if the window is deleted.
    QPointer<FormCompareManually> window = new FormCompareManually();
    window->show();
    for (int i = 0; i < 2; ++i) {
        std::error_code error;
        // With the error_code overload, a failed absolute() returns an empty path instead of
        // throwing, and that empty path goes to the panel.
        const std::u16string path = FromNativePath(std::filesystem::absolute(files[i], error).string());
        if (!window->SetPanelFile(i == 0 ? ComparePanel::First : ComparePanel::Second, path))
            std::fprintf(stderr, "%s was not loaded\n", files[i]);
    }
    window->MarkDifferentLines();
    window->GoToNextDifference();
    std::fprintf(stdout, "%s\n", QString::fromStdU16String(window->StatusText()).toLocal8Bit().constData());

    int result = 0;
    if (grabFile != nullptr) {
        // With window as context, the timer is dropped if the window is deleted first; the close
        // at the end of the lambda sets off lastWindowClosed below.
        QTimer::singleShot(300, window, [&window, &result, grabFile] {
            if (!window->grab().save(QString::fromLocal8Bit(grabFile))) {
                std::fprintf(stderr, "cannot write %s\n", grabFile);
                result = 1;
            }
            window->close();
        });
    }
    // Ends the event loop when the window closes, whether the user closes it or the grab does.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    const int code = app.exec();
    const std::string cleanup = folder + "/PRVX.ini";
    ::unlink(cleanup.c_str());
    ::rmdir(scratch);
    // A failed grab's 1 wins over the event loop's code.
    return result != 0 ? result : code;
}
