/*
 * Attaches a child object to the window that watches its events and asks the X11 helper for a
 * border-only frame on the window's current native window and on each new one. Because the object
 * is the window's child, it lives as long as the window does.
 */
#include "controls/window_frame.h"
#include "controls/x11_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

// Sets the border-only frame on each native window its widget gets.
class BorderOnlyFrameKeeper final : public QObject {
public:
    BorderOnlyFrameKeeper(QWidget& window, bool resizable) : QObject(&window), m_window(window), m_resizable(resizable)
    {
        window.installEventFilter(this);
        if (window.internalWinId() != 0)
            Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::WinIdChange && m_window.internalWinId() != 0)
            Apply();
        // Returns false so that every event still reaches the window.
        return false;
    }

private:
    void Apply() const
    {
        // Checked at run time too: a build with xcb support can run on another platform.
        if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
#if QT_CONFIG(xcb)
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            SetBorderOnlyFrame(x11->display(), static_cast<unsigned long>(m_window.internalWinId()), m_resizable);
#endif
    }

    QWidget& m_window;
    bool m_resizable;
};

} // namespace

void UseBorderOnlyFrame(QWidget& window, bool resizable)
{
    // No delete is needed, because the window owns the keeper as its child.
    new BorderOnlyFrameKeeper(window, resizable);
}
