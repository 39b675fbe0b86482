// Opens the About box for a look at it.
//
//   prvx-about-demo [--grab FILE.png]
//
// With --grab the box is drawn into the picture file and the program ends.
#include "app/about_box.h"
#include "controls/program_fonts.h"
#include "controls/window_services.h"
#include "engine/prvx_app.h"
#include "platform/fd_io.h"

#include "tools/tool_usage.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-about-demo [--grab FILE.png]\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {{"--grab", true}}))
        return *exit;
    std::string grab;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--grab" && i + 1 < argc) {
            grab = argv[++i];
        } else {
            return PrintUsage(kUsage, false);
        }
    }
    QApplication app(argc, argv);
    InstallWindowServices();
    LoadProgramFonts();
    theApp.InitProgramPaths();
    FormAbout about;
    if (grab.empty()) {
        about.exec();
        return 0;
    }
    about.show();
    int result = 0;
    QTimer::singleShot(200, [&] {
        if (!about.grab().save(QString::fromStdString(grab)))
            result = 1;
        QApplication::exit(result);
    });
    QApplication::exec();
    return result;
}
