// Entry point of the display tests: starts the test's own X server, then runs the tests on Qt's
// xcb platform with the program's own start-up filters. When no server can be started, every
// test skips with the reason.
#include "controls/window_services.h"
#include "display/display_test.h"

#include <algorithm>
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

// The screen the run's test filter asks for: the one size every suite it names asks for, else
// 1280 x 1024.
QSize ScreenForFilter(const std::string& filter)
{
    const QSize usual(1280, 1024);
    const std::string positive = filter.substr(0, filter.find('-'));
    QSize wanted;
    size_t start = 0;
    while (start <= positive.size()) {
        const size_t end = std::min(positive.find(':', start), positive.size());
        const std::string pattern = positive.substr(start, end - start);
        const QSize size = SuiteScreenSize(pattern.substr(0, pattern.find('.')));
        if (size.isEmpty() || (!wanted.isEmpty() && size != wanted))
            return usual;
        wanted = size;
        start = end + 1;
    }
    return wanted.isEmpty() ? usual : wanted;
}

} // namespace

QSize SuiteScreenSize(const std::string& suite)
{
    // "...At<width>x<height>"
    const size_t at = suite.rfind("At");
    if (at == std::string::npos)
        return {};
    const std::string size = suite.substr(at + 2);
    const size_t x = size.find('x');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() < 6 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (x == std::string::npos || !digits(size.substr(0, x)) || !digits(size.substr(x + 1)))
        return {};
    return {std::stoi(size.substr(0, x)), std::stoi(size.substr(x + 1))};
}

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
    const QSize screen = ScreenForFilter(::testing::GTEST_FLAG(filter));
    if (!server.Start(screen.width(), screen.height())) {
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
