// Context-menu requests of a child control, told apart by how they came: by the mouse (at the
// cursor) or from the keyboard (Shift+F10 or the menu key). Installed as an event filter on a
// control and, for a list or tree, on its viewport; the request goes no further.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

class CContextMenuWatch final : public QObject {
    Q_OBJECT

public:
    // The function gets the cursor's screen position and whether the keyboard asked.
    using Handler = std::function<void(const QPoint& globalPos, bool byKeyboard)>;

    // Watches the widget (and its viewport when it has one) for as long as the widget lives.
    static void Watch(QWidget* widget, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CContextMenuWatch(QObject* parent, Handler handler);

    Handler m_handler;
};
