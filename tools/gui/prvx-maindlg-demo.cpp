// Opens the main dialog over the store of a platform root after the program's own start-up, for
// a look at it (prvx-demo makes a root with a demo store).
//
//   prvx-maindlg-demo [--root DIR] [--size WxH] [--check-all] [--reduced]
//                     [--grab FILE.png] [--grab-menu FILE.png [--menu N]] [--grab-properties FILE.png]
//                     [--scan [--grab-during FILE.png] [--grab-results FILE.png]
//                      [--results-command ID]... [--results-menu N[.M]]] [--stay]
//
// --root sets the platform root ($PRVX_PLATFORM_ROOT otherwise); --size gives the dialog's
// client size; --check-all checks every folder first; --reduced opens the dialog as it is when
// the store interface cannot be created. With one of the --grab options the dialog (its main
// menu bar's popup N, 0 "S&ession" to 6 "&Help", by default 2 "&Folders", or the properties of the selected folder) is drawn into the picture
// file and the program ends; nothing is written back then. --scan runs a scan of the checked
// folders first, every question answered with its first button (--grab-during draws the dialog
// while the scan runs), and waits for its results worker before the grabs; --grab-results scans in
// the display mode and draws the results window the scan opened (on a real display read back
// from the screen, so that the message preview shows). A scan prints its counts on standard
// output, and --grab-results each duplicate of the results window with its original, as
// prvx-scan prints them ("duplicate path<TAB>original path"); --stay keeps the program
// running after the grabs (for a screenshot of the whole screen); --results-command ID runs a
// command of the results window first (repeatable), --results-menu N[.M] opens its menu N (or
// the submenu at item M of it).
#include "app/app_instance.h"
#include "app/folder_properties.h"
#include "app/folder_tree_view.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "app/main_scan.h"
#include "app/results_hookup.h"
#include "controls/open_windows.h"
#include "engine/prvx_app.h"
#include "platform/fd_io.h"
#include "results/form_results.h"
#include "text/date_types.h"

#include "tools/tool_usage.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The window's picture. The message preview draws on its own surface, which a widget's grab
// leaves blank; on a real display the window is therefore read back from the screen.
QPixmap WindowPicture(QWidget* window)
{
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        window->raise();
        QApplication::processEvents();
        if (QScreen* screen = window->screen()) {
            const QPixmap shown = screen->grabWindow(window->winId());
            if (!shown.isNull())
                return shown;
        }
    }
    return window->grab();
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-maindlg-demo [--root DIR] [--size WxH] [--check-all] [--reduced] "
                              "[--grab FILE.png] [--grab-menu FILE.png [--menu N]] [--grab-properties FILE.png] "
                              "[--scan [--grab-during FILE.png] [--grab-results FILE.png] "
                              "[--results-command ID]... [--results-menu N[.M]]] [--stay]\n";
    if (const std::optional<int> exit =
            UsageExit(argc, argv, kUsage,
                      {{"--root", true}, {"--grab", true}, {"--grab-menu", true}, {"--menu", true},
                       {"--grab-properties", true}, {"--size", true}, {"--scan"}, {"--grab-during", true},
                       {"--grab-results", true}, {"--results-command", true}, {"--results-menu", true}, {"--stay"},
                       {"--check-all"}, {"--reduced"}}))
        return *exit;
    std::string root, grab, grabMenu, grabProperties;
    int width = 0, height = 0;
    int menuIndex = 2; // "&Folders"
    bool checkAll = false, reduced = false, scan = false, stay = false;
    std::string grabDuring, grabResults;
    std::vector<int> resultsCommands;
    int resultsMenu = -1, resultsSubmenu = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--root" && hasValue)
            root = argv[++i];
        else if (arg == "--grab" && hasValue)
            grab = argv[++i];
        else if (arg == "--grab-menu" && hasValue)
            grabMenu = argv[++i];
        else if (arg == "--menu" && hasValue)
            menuIndex = std::atoi(argv[++i]);
        else if (arg == "--grab-properties" && hasValue)
            grabProperties = argv[++i];
        else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "prvx-maindlg-demo: --size wants WxH\n");
                return 2;
            }
        } else if (arg == "--scan")
            scan = true;
        else if (arg == "--grab-during" && hasValue)
            grabDuring = argv[++i];
        else if (arg == "--grab-results" && hasValue) {
            grabResults = argv[++i];
            scan = true;
        }
        else if (arg == "--results-command" && hasValue)
            resultsCommands.push_back(std::atoi(argv[++i]));
        else if (arg == "--results-menu" && hasValue)
        {
            // N, or N.M for the M-th item of menu N (counting separators), a submenu.
            const std::string value = argv[++i];
            resultsMenu = std::atoi(value.c_str());
            if (value.find('.') != std::string::npos)
                resultsSubmenu = std::atoi(value.c_str() + value.find('.') + 1);
        }
        else if (arg == "--stay")
            stay = true;
        else if (arg == "--check-all")
            checkAll = true;
        else if (arg == "--reduced")
            reduced = true;
        else
            return PrintUsage(kUsage, false);
    }
    if (!root.empty())
        setenv("PRVX_PLATFORM_ROOT", root.c_str(), 1);

    // The program's own start-up, so that the dialog compares and scans as the program does.
    ReadLocalTimeZoneOnce();
    QApplication app(argc, argv);
    PrepareApplicationObject();
    if (!StartApplication(theApp.m_MailStore, {})) {
        std::fprintf(stderr, "prvx-maindlg-demo: start-up ended (no usable mail store under the platform root?)\n");
        return 1;
    }
    if (reduced)
        SetStoreNamespaceFactory([](IStoreNamespace** store) {
            *store = nullptr;
            return REGDB_E_CLASSNOTREG;
        });

    FormPrvx dialog;
    HookResultsWindows(dialog);
    if (checkAll)
        dialog.OnCommand(ID_CHECK_ALL);
    dialog.show();
    if (width > 0 && height > 0)
        dialog.resize(width, height + dialog.LayoutArea().top());
    const bool grabbing = !grab.empty() || !grabMenu.empty() || !grabProperties.empty() || !grabDuring.empty() ||
                          !grabResults.empty();
    if (!grabbing)
        return QApplication::exec();

    int result = 0;
    QTimer::singleShot(200, [&] {
        if (scan) {
            SetMainDialogQuestion([](const STR_QUESTION&) { return 1; });
            if (!grabDuring.empty())
                QTimer::singleShot(0, &dialog, [&] {
                    if (!dialog.grab().save(QString::fromStdString(grabDuring)))
                        result = 1;
                });
            if (!grabResults.empty())
                dialog.OnCommand(ID_ACTION_DISPLAY);
            dialog.OnCommand(ID_START_SCAN);
            while (dialog.Scan().IsWorkerRunning())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QApplication::processEvents();
            const STR_SCAN_ITEM& done = theApp.m_CurrentScan;
            std::printf("Messages scanned: %d\nDuplicates: %d\nOriginals: %d\n", done.TotalScanned,
                        done.TotalDuplicates, done.TotalOriginals);
        }
        if (!grab.empty() && !dialog.grab().save(QString::fromStdString(grab)))
            result = 1;
        if (!grabResults.empty()) {
            FormResults* shown = nullptr;
            for (QWidget* window : OpenWindows())
                shown = qobject_cast<FormResults*>(window) != nullptr ? qobject_cast<FormResults*>(window) : shown;
            if (shown == nullptr) {
                std::fprintf(stderr, "prvx-maindlg-demo: the scan opened no results window\n");
                result = 1;
            } else {
                for (const int command : resultsCommands)
                    shown->RunCommand(command);
                int deleted = 0, read = 0;
                for (const STR_FILE_ITEM& row : shown->List().m_Rows) {
                    deleted += row.IsDeleted ? 1 : 0;
                    read += row.IsRead == 1 ? 1 : 0;
                    if (row.IsDuplicate != 0)
                        std::printf("%s\t%s\n", QString::fromStdU16String(row.FilePath.Raw()).toStdString().c_str(),
                                    QString::fromStdU16String(row.OriginalFilePath.Raw()).toStdString().c_str());
                }
                std::fprintf(stderr, "prvx-maindlg-demo: results window: %zu rows, %d deleted, %d read\n",
                             shown->List().m_Rows.size(), deleted, read);
                // The preview needs a moment to draw its page (on a real display the web
                // engine starts first).
                QElapsedTimer waited;
                waited.start();
                const int waitMs = QGuiApplication::platformName() == QStringLiteral("offscreen") ? 3000 : 10000;
                while (waited.elapsed() < waitMs)
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
                const QList<QAction*> menus = shown->menuBar()->actions();
                if (resultsMenu >= 0 && resultsMenu < menus.size() && menus[resultsMenu]->menu() != nullptr) {
                    QMenu* menu = menus[resultsMenu]->menu();
                    const QList<QAction*> items = menu->actions();
                    if (resultsSubmenu >= 0 && resultsSubmenu < items.size() && items[resultsSubmenu]->menu() != nullptr)
                        menu = items[resultsSubmenu]->menu();
                    menu->popup(shown->mapToGlobal(QPoint(10, 0)));
                    QApplication::processEvents();
                    if (!menu->grab().save(QString::fromStdString(grabResults + "-menu.png")))
                        result = 1;
                }
                if (!WindowPicture(shown).save(QString::fromStdString(grabResults)))
                    result = 1;
            }
        }
        const QList<QAction*> popups = dialog.MenuBar()->actions();
        if (!grabMenu.empty() && menuIndex >= 0 && menuIndex < popups.size() && popups[menuIndex]->menu() != nullptr) {
            QMenu* menu = popups[menuIndex]->menu();
            menu->popup(dialog.mapToGlobal(QPoint(40, 20)));
            QApplication::processEvents();
            if (!menu->grab().save(QString::fromStdString(grabMenu)))
                result = 1;
            menu->hide();
        }
        if (!grabProperties.empty()) {
            dialog.m_ShowFolderProperties = [&](FormPropertiesFolder& properties) {
                properties.show();
                QApplication::processEvents();
                if (!properties.grab().save(QString::fromStdString(grabProperties)))
                    result = 1;
            };
            dialog.OnCommand(ID_FOLDER_PROPERTIES);
        }
        if (!stay)
            QApplication::exit(result);
    });
    QApplication::exec();
    CloseResultsWindows();
    return result; // a look only: the dialog is never closed, so nothing is written back
}
