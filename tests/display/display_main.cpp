// Entry point of the display tests: starts the test's own X server, then runs the tests on Qt's
// xcb platform with the program's own start-up filters. When no server can be started, every
// test skips with the reason.
#include "controls/window_services.h"
#include "display/display_test.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool g_up = false;
std::string g_reason;

bool OnlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

bool DisplayUp()
{
    return g_up;
}

const std::string& DisplaySkipReason()
{
    return g_reason;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (OnlyListing(argc, argv))
        return RUN_ALL_TESTS();
    XServer server;
    if (!server.Start(1280, 1024)) {
        g_reason = "no X server: " + server.Error();
        return RUN_ALL_TESTS();
    }
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        g_reason = "Qt did not start on the xcb platform";
        return RUN_ALL_TESTS();
    }
    InstallWindowServices();
    g_up = true;
    const int result = RUN_ALL_TESTS();
    // The tests are over and reported. The teardown of the application object and its web
    // engine has been seen to hang past the run's limit on a loaded machine after every test
    // had passed; no test here looks at it. The X server is ended (killed if it does not end
    // within seconds), then the process.
    std::fflush(nullptr);
    server.Stop();
    std::_Exit(result);
}
