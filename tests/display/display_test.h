// Display tests: windows shown on the real xcb platform of the test's own X server, the screen
// read back and keys pressed through X (display/x_server.h). Every test starts with
// PRVX_REQUIRE_DISPLAY(), which skips it, with the reason, only when no X server could be
// started at all.
#pragma once

#include "display/x_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <ostream>
#include <set>
#include <string>

// Rectangles in failure messages as "x,y width x height".
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

// Set by the test program's main.
bool DisplayUp();
const std::string& DisplaySkipReason();

// The screen size a test suite asks for by its name: a suite named "...At<width>x<height>"
// (WindowsInsideTheScreenAt800x480) wants a screen of that size; an empty size for every other.
// A test process whose test filter names only suites of one such size starts its X server at that
// size (ctest runs every test on its own, so always); every other process starts it at
// 1280 x 1024.
QSize SuiteScreenSize(const std::string& suite);

// Skips a test of a suite that asks for a screen size the test's X server does not have (the
// suite was run together with others): it must run on its own.
#define PRVX_REQUIRE_SUITE_SCREEN()                                                                                    \
    do {                                                                                                               \
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();        \
        const QSize wanted = SuiteScreenSize(suite);                                                                   \
        if (!wanted.isEmpty() && QGuiApplication::primaryScreen()->size() != wanted)                                   \
            GTEST_SKIP() << "the suite needs a screen of " << wanted.width() << " x " << wanted.height()               \
                         << ": run it on its own (--gtest_filter=" << suite << ".*)";                                  \
    } while (0)

#define PRVX_REQUIRE_DISPLAY()                                                                                         \
    do {                                                                                                               \
        if (!DisplayUp())                                                                                              \
            GTEST_SKIP() << DisplaySkipReason();                                                                       \
    } while (0)

// Runs the event loop until CONDITION holds or MS milliseconds have passed; whether it held.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(10);
    }
    return true;
}

// A user reads a window before answering it, and the program takes no press made in the moment
// a window came up (controls/press_gate.h): waits until more than the double-click interval has
// passed since SHOWN was started (when the test showed the window or first saw it shown).
inline void WaitAsAUserReads(const QElapsedTimer& shown)
{
    WaitFor([&] { return shown.elapsed() > QApplication::doubleClickInterval() + 100; }, 10000);
}

inline QImage ToImage(const ScreenPixels& pixels)
{
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    for (int row = 0; row < pixels.height; ++row)
        for (int column = 0; column < pixels.width; ++column)
            image.setPixel(column, row, pixels.rgb[static_cast<size_t>(row) * pixels.width + column]);
    return image;
}

// The part of RECT on the screen, as the server shows it.
inline QImage ScreenArea(const QRect& rect)
{
    const QRect area = rect.intersected(QGuiApplication::primaryScreen()->geometry());
    return ToImage(ReadRootArea(area.x(), area.y(), area.width(), area.height()));
}

// The part of RECT once its pixels stop changing (a loaded machine draws late; ten seconds at
// most).
inline QImage SettledScreenArea(const QRect& rect)
{
    QImage last = ScreenArea(rect);
    WaitFor(
        [&] {
            WaitFor([] { return false; }, 300);
            const QImage now = ScreenArea(rect);
            const bool still = now == last;
            last = now;
            return still;
        },
        10000);
    return last;
}

// The part of RECT in a whole-screen picture taken with `xwd -root`; null with ERROR set when
// xwd cannot take one.
inline QImage ScreenAreaByXwd(const QRect& rect, std::string& error)
{
    const QRect area = rect.intersected(QGuiApplication::primaryScreen()->geometry());
    const ScreenPixels pixels = ReadRootAreaWithXwd(area.x(), area.y(), area.width(), area.height(), error);
    return pixels.width == 0 ? QImage() : ToImage(pixels);
}

inline int DistinctColours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            colours.insert(image.pixel(column, row));
    return static_cast<int>(colours.size());
}

// Pixels darker than mid grey: the strokes of black text on a light window.
inline int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            dark += qGray(image.pixel(column, row)) < 96;
    return dark;
}

// Counts the paint events of a window and of the widgets in it while it lives.
class WindowPaints final : public QObject {
public:
    explicit WindowPaints(QWidget& window) : m_window(window) { QApplication::instance()->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &m_window)
            ++m_count;
        return false;
    }

private:
    QWidget& m_window;
    int m_count = 0;
};

// Shows WINDOW, makes it the active window and waits until the server has mapped it and the
// window has drawn itself.
inline ::testing::AssertionResult ShowOnScreen(QWidget& window)
{
    // Generous limits: a loaded machine runs many tests beside this one.
    constexpr int kLimitMs = 20000;
    WindowPaints paints(window);
    const bool shownBefore = window.isVisible() && window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, kLimitMs))
        return ::testing::AssertionFailure() << "the window was never exposed";
    // Ask again now and then: a window closed just before (a box over this one) can hand the
    // focus back to its own owner after our first request.
    QElapsedTimer asked;
    const auto activate = [&] {
        window.activateWindow();
        window.raise();
        asked.start();
    };
    activate();
    if (!WaitFor(
            [&] {
                if (QApplication::activeWindow() == &window)
                    return true;
                if (asked.elapsed() > 500)
                    activate();
                return false;
            },
            kLimitMs))
        return ::testing::AssertionFailure() << "the window never became active";
    // The window draws itself when it is exposed (one shown before draws again now); Qt hands
    // each paint to the server as it ends. Then the server's copy gets a moment: under load it
    // can lag.
    if (shownBefore)
        window.repaint();
    if (!WaitFor([&] { return paints.Count() > 0; }, kLimitMs))
        return ::testing::AssertionFailure() << "the window never drew itself";
    WaitFor([] { return false; }, 150);
    return ::testing::AssertionSuccess();
}

// Shows WINDOW at 640 x 480 with CONTENT (a widget made in it) filling it, as ShowOnScreen does.
inline ::testing::AssertionResult ShowFilledWith(QWidget& window, QWidget* content)
{
    window.resize(640, 480);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return ShowOnScreen(window);
}

// The rectangle of a widget on the screen.
inline QRect ScreenRect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The outermost window over a window's middle as the server shows it: under a window manager,
// the window's frame.
inline QRect ServerFrame(const QWidget& window)
{
    const QRect client = ScreenRect(window);
    const ScreenWindow frame = TopWindowAt(client.center().x(), client.center().y());
    return QRect(frame.x, frame.y, frame.width, frame.height);
}
