// Shows the settings window on a category, with a few sample folders and the results toolbar.
//
//   prvx-settings-demo [CATEGORY] [--toolbar] [--grab OUT.png]
//
// CATEGORY is 0 to 8 (default -1: the last one closed with OK). --toolbar selects the
// "Toolbar" tab of the Results category. The settings go to a scratch settings file, never to
// the user's. With --grab the window is drawn once into the picture file and the program ends.
#include "controls/program_fonts.h"
#include "controls/tab_control.h"
#include "controls/window_services.h"
#include "engine/prvx_app.h"
#include "engine/toolbars.h"
#include "platform/fd_io.h"
#include "text/native_path.h"
#include "settings/form_settings.h"

#include "tools/tool_usage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Builds one folder record for the settings window's folder lists. The path is converted from the
// native narrow form, and the scannable flag is passed through as an integer.
STR_TREE_ITEM Folder(int32_t id, const std::string& path, const char16_t* name, int32_t scannable)
{
    STR_TREE_ITEM folder;
    folder.FolderId = id;
    folder.FullPath = FromNativePath(path);
    folder.Name = name;
    folder.IsScannable = scannable;
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-settings-demo [CATEGORY] [--toolbar] [--grab OUT.png]\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {{"--grab", true}, {"--toolbar"}}))
        return *exit;
    int category = -1;
    bool toolbar = false;
    const char* grabFile = nullptr;
    // Any argument other than the two switches is read with atoi as the category, so a later
    // number overrides an earlier one and a non-numeric argument gives 0. A trailing --grab with
    // no file name after it also falls through to atoi.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc)
            grabFile = argv[++i];
        else if (std::strcmp(argv[i], "--toolbar") == 0)
            toolbar = true;
        else
            category = std::atoi(argv[i]);
    }

    QApplication app(argc, argv);
    InstallWindowServices();
    // mkdtemp replaces the XXXXXX in this writable array with a unique suffix and creates the
    // folder, so the array itself becomes the scratch path.
    char scratch[] = "/tmp/prvx-settings-demo-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = scratch;
    // Every file path is pointed into the scratch folder before ReadSettingsMirror, LoadNameLists
    // and LoadResultsToolbar run, so those calls see only the scratch paths.
    theApp.m_Settings.m_mode = 1;
    theApp.m_Settings.m_productName = u"Parvex";
    theApp.m_Settings.m_iniPath = FromNativePath(folder + "/PRVX.ini");
    theApp.m_strToolbarsFile = FromNativePath(folder + "/Toolbars.xml");
    theApp.m_strConfigFile = FromNativePath(folder + "/PRVX.cfg");
    theApp.m_strHeadersFile = FromNativePath(folder + "/Headers.lst");
    theApp.m_strAttachmentsFile = FromNativePath(folder + "/Attachments.lst");
    theApp.ReadSettingsMirror();
    theApp.LoadNameLists();
    LoadProgramFonts();
    for (const QString& family : QFontDatabase::families())
        theApp.m_FontNames.push_back(family.toStdU16String());
    const std::string store = folder + "/store/";
    theApp.m_strStoreFolder = FromNativePath(store);
    // Four folders with ids 10 to 13 under a store path inside the scratch folder. Only the top
    // "Storage Folders" entry is marked not scannable.
    theApp.m_AllFolders = {Folder(12, store + "Storage Folders/Inbox/Archive", u"Archive", 1),
                           Folder(11, store + "Storage Folders/Inbox", u"Inbox", 1),
                           Folder(13, store + "Storage Folders/Sent Items", u"Sent Items", 1),
                           Folder(10, store + "Storage Folders", u"Storage Folders", 0)};
    // The originals list holds Inbox and Archive, taken by index from the list just built.
    theApp.m_OriginalsFolders = {theApp.m_AllFolders[1], theApp.m_AllFolders[0]};
    LoadResultsToolbar(theApp.m_strToolbarsFile, theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);

    auto* window = new FormSettings(static_cast<int16_t>(category));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Index 1 of the Results category's tabs is the Toolbar tab named in the usage text.
    if (toolbar)
        window->ResultsTabs()->setCurrentIndex(1);
    window->show();
    int result = 0;
    if (grabFile != nullptr) {
        // The 300 ms delay lets the window be shown and laid out before it is drawn. done(0) then
        // closes the window and quit leaves the event loop. result is captured by reference, which
        // stays valid because app.exec has not returned yet.
        QTimer::singleShot(300, window, [window, &result, grabFile] {
            if (!window->grab().save(QString::fromLocal8Bit(grabFile))) {
                std::fprintf(stderr, "cannot write %s\n", grabFile);
                result = 1;
            }
            window->done(0);
            QApplication::quit();
        });
    }
    // Closing the window in any way ends the event loop, and so the program.
    QObject::connect(window, &QDialog::finished, &app, &QApplication::quit);
    const int code = app.exec();
    // The scratch files are removed after the loop has returned, then the folder itself.
    for (const char* name : {"/PRVX.ini", "/PRVX.ini.journal", "/Toolbars.xml", "/PRVX.cfg"})
        ::unlink((folder + name).c_str());
    ::rmdir(folder.c_str());
    // A failed picture write gives 1, which takes precedence over the event loop's exit code.
    return result != 0 ? result : code;
}
