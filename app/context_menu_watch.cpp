/*
 * Turns context-menu requests on watched widgets into calls of a handler, with a screen position
 * and whether the keyboard asked, and opens the main dialog's popup menus for the filter list and
 * the caption. CContextMenuWatch::Watch attaches one filter object, owned by the widget, to the
 * widget and its viewport. The two FormPrvx Show methods take the same arguments a handler gets,
 * and both open their menu through OpenPopup.
 */
#include "app/context_menu_watch.h"

#include "app/form_prvx.h"
#include "engine/prvx_app.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <QWidget>

#include <utility>

CContextMenuWatch::CContextMenuWatch(QObject* parent, Handler handler) : QObject(parent), m_handler(std::move(handler))
{
}

void CContextMenuWatch::Watch(QWidget* widget, Handler handler)
{
    if (widget == nullptr)
        return;
    // Parented to the widget, the watch is deleted with it, so no caller keeps or frees it.
    auto* watch = new CContextMenuWatch(widget, std::move(handler));
    widget->setContextMenuPolicy(Qt::DefaultContextMenu);
    widget->installEventFilter(watch);
    // A scroll area's mouse events arrive on its viewport, not on the area itself, so the viewport
    // gets the same filter.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(watch);
}

bool CContextMenuWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Shift+F10 asks for the menu as the menu key does; the platform makes no request of it.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any other key, or F10 with Ctrl or Alt added, passes on; the keypad flag is masked out
        // so that only Shift counts.
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return QObject::eventFilter(watched, event);
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // The menu is asked for at the widget's top-left corner on screen, or at (0, 0) when the
        // watched object is no widget.
        if (m_handler)
            m_handler(widget != nullptr ? widget->mapToGlobal(QPoint(0, 0)) : QPoint(), true);
        event->accept();
        return true;
    }
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    const auto* request = static_cast<QContextMenuEvent*>(event);
    if (m_handler)
        m_handler(request->globalPos(), request->reason() == QContextMenuEvent::Keyboard);
    event->accept();
    return true;
}

// --- The main dialog's context menus ---------------------------------------------------------

void FormPrvx::OpenPopup(QMenu* menu, const QPoint& globalPos)
{
    if (menu == nullptr)
        return;
    // A set m_OpenPopup takes the place of exec, which would run its own event loop until the menu
    // closes.
    if (m_OpenPopup)
        m_OpenPopup(menu, globalPos);
    else
        menu->exec(globalPos);
}

void FormPrvx::ShowFilterContextMenu(const QPoint& globalPos, bool byKeyboard)
{
    if (theApp.m_bScanning)
        return;
    if (!byKeyboard) {
        OpenPopup(m_menuFilterSelection, globalPos);
        return;
    }
    // From the keyboard: at the top-left corner of the first selected row, and only with one.
    const int count = m_lstFilters->topLevelItemCount();
    for (int row = 0; row < count; ++row) {
        QTreeWidgetItem* item = m_lstFilters->topLevelItem(row);
        if (!item->isSelected())
            continue;
        const QRect bounds = m_lstFilters->visualItemRect(item);
        OpenPopup(m_menuFilterSelection, m_lstFilters->viewport()->mapToGlobal(bounds.topLeft()));
        return;
    }
}

void FormPrvx::ShowSummaryContextMenu(const QPoint& globalPos, bool byKeyboard)
{
    // The right mouse button on the caption; the caption takes no keyboard focus.
    if (theApp.m_bScanning || byKeyboard)
        return;
    OpenPopup(m_menuSummary, globalPos);
}
