#include "controls/window_frame.h"
#include "controls/x11_frame.h"

#include <QGuiApplication>
#include <QWidget>

void UseTitleOnlyFrame(QWidget& window)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        SetTitleOnlyFrame(x11->display(), static_cast<unsigned long>(window.winId()));
#else
    (void)window;
#endif
}
