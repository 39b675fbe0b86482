#include "controls/key_toggles.h"
#include "controls/key_toggles_x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <string>

namespace {

// Counts the presses of Insert that reach this program, once per event.
class InsertTracker final : public QObject
{
public:
    bool on = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && event != m_last) {
            m_last = event;
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Insert && !key->isAutoRepeat())
                on = !on;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QEvent* m_last = nullptr;
};

InsertTracker* Tracker()
{
    static QPointer<InsertTracker> tracker;
    if (!tracker && QCoreApplication::instance()) {
        tracker = new InsertTracker;
        tracker->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(tracker);
    }
    return tracker;
}

KeyToggleReader& Reader()
{
    static KeyToggleReader reader;
    return reader;
}

} // namespace

static std::optional<bool> DefaultToggle(uint16_t virtualKey)
{
    if (virtualKey == VK_INSERT) {
        InsertTracker* tracker = Tracker();
        return tracker ? std::optional<bool>(tracker->on) : std::nullopt;
    }
    const char* name = virtualKey == VK_CAPITAL ? "Caps Lock"
                       : virtualKey == VK_NUMLOCK ? "Num Lock"
                       : virtualKey == VK_SCROLL  ? "Scroll Lock"
                                                  : nullptr;
    if (!name || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return ReadXIndicator(x11->display(), name);
#endif
    return std::nullopt;
}

std::optional<bool> ReadKeyToggle(uint16_t virtualKey)
{
    if (Reader())
        return Reader()(virtualKey);
    return DefaultToggle(virtualKey);
}

void SetKeyToggleReader(KeyToggleReader reader)
{
    Reader() = std::move(reader);
}
