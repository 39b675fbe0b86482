#include "controls/window_frame.h"
#include "controls/x11_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

// Sets the frame hints on the window when it is shown on X11.
void UseFrame(QWidget& window, bool (*set)(void*, unsigned long))
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        set(x11->display(), static_cast<unsigned long>(window.winId()));
#else
    (void)window;
    (void)set;
#endif
}

// Sets the border-only frame on each native window its widget gets.
class BorderOnlyFrameKeeper final : public QObject {
public:
    explicit BorderOnlyFrameKeeper(QWidget& window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
        if (window.internalWinId() != 0)
            UseFrame(window, SetBorderOnlyFrame);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::WinIdChange && m_window.internalWinId() != 0)
            UseFrame(m_window, SetBorderOnlyFrame);
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

void UseTitleOnlyFrame(QWidget& window)
{
    UseFrame(window, SetTitleOnlyFrame);
}

void UseBorderOnlyFrame(QWidget& window)
{
    new BorderOnlyFrameKeeper(window);
}
