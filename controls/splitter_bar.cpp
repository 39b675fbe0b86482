/*
 * A bar that takes a placeholder widget's place in a dialog, moves along one axis between two
 * lists of pane widgets, and resizes those panes when a drag ends. A left press works out the
 * allowed range once, from the dialog's client area and the panes' outer edges; during the drag
 * only a rubber band follows the mouse. EndDrag ends every drag, whether through a release, a
 * right press, Escape, a lost mouse grab or deactivation; it moves the bar, refits the panes with
 * LayoutPanes and emits moved. m_rcBar holds the bar's rectangle in dialog coordinates; it is read
 * lazily and then set by ClampAlong and EndDrag.
 */
#include "controls/splitter_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace {

constexpr int kXMinimum = 10; // what a vertical bar keeps on either side unless told otherwise

} // namespace

CSplitterBar::CSplitterBar(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    // A vertical bar moves along x, so it shows the horizontal resize cursor.
    setCursor(orientation == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    // The bar never takes keyboard focus; during a drag, keys reach it only through the
    // application event filter.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

CSplitterBar::~CSplitterBar()
{
    // Deletes a rubber band left by a drag still in progress; EndDrag nulls m_tracker after
    // deleteLater, so the band is never deleted twice.
    delete m_tracker;
}

bool CSplitterBar::SubclassPlaceholder(QWidget* dialog, QWidget* placeholder, int controlId)
{
    if (!dialog || !placeholder) return false;
    m_dialog = dialog;
    m_placeholder = placeholder;
    m_nControlId = controlId;
    // The bar becomes a sibling of the placeholder, so the placeholder's geometry, which is
    // relative to that parent, applies unchanged.
    QWidget* parent = placeholder->parentWidget() ? placeholder->parentWidget() : dialog;
    setParent(parent);
    setGeometry(placeholder->geometry());
    setObjectName(placeholder->objectName());
    placeholder->hide();
    show();
    // Cleared so that the next ReadBarRect reads the new place in dialog coordinates.
    m_rcBar = QRect();
    return true;
}

void CSplitterBar::UnsubclassPlaceholder()
{
    RemoveAllPanes();
    if (m_placeholder) {
        // The placeholder takes the bar's current geometry, so a moved bar's position carries over
        // to it.
        m_placeholder->setGeometry(geometry());
        m_placeholder->show();
    }
    hide();
    m_placeholder = nullptr;
}

void CSplitterBar::SetPaneMinimums(int low, int high)
{
    m_nMinimumLow = low;
    m_nMinimumHigh = high;
}

void CSplitterBar::AddPane(QWidget* pane, bool lowSide)
{
    (lowSide ? m_lowPanes : m_highPanes).emplace_back(pane);
}

void CSplitterBar::RemoveAllPanes()
{
    m_lowPanes.clear();
    m_highPanes.clear();
}

QRect CSplitterBar::RectInDialog(const QWidget* widget) const
{
    // With no dialog, the widget's geometry relative to its own parent is used instead.
    if (!m_dialog || !widget) return widget ? widget->geometry() : QRect();
    return QRect(widget->mapTo(m_dialog, QPoint(0, 0)), widget->size());
}

void CSplitterBar::ReadBarRect()
{
    // Reads the widget only while m_rcBar is empty; once ClampAlong or EndDrag has set it, the
    // cached rectangle is what counts.
    if (m_rcBar.isEmpty()) m_rcBar = RectInDialog(this);
}

void CSplitterBar::ClampAlong(int& position, int thickness, int low, int high)
{
    ReadBarRect();
    // Example: vertical bar, position 5, thickness 4, limits 0 and 200, minimums 10 and 10: the
    // low side has 5 < 10 and the high side has 191 ≥ 10, so position becomes 10. Only m_rcBar
    // changes here; the widget itself is not moved.
    ClampBarPosition(position, thickness, low, high, m_nMinimumLow, m_nMinimumHigh);
    if (m_orientation == Qt::Vertical) {
        m_rcBar.moveLeft(position);
        m_rcBar.setWidth(thickness);
    } else {
        m_rcBar.moveTop(position);
        m_rcBar.setHeight(thickness);
    }
}

void CSplitterBar::LayoutPanes()
{
    ReadBarRect();
    const bool alongX = m_orientation == Qt::Vertical;
    const int barLow = alongX ? m_rcBar.left() : m_rcBar.top();
    const int barHigh = barLow + (alongX ? m_rcBar.width() : m_rcBar.height()); // one past the bar
    auto place = [&](QWidget* pane, bool lowSide) {
        if (!pane) return;
        QRect rect = RectInDialog(pane);
        // Edges one past the pane, as the bar's: a pixel of room on either side of the bar.
        int start = alongX ? rect.left() : rect.top();
        int end = start + (alongX ? rect.width() : rect.height());
        // Example: bar left 100, width 4, so barLow 100 and barHigh 104. A low pane then ends at
        // 99, covering up to 98; a high pane starts at 105.
        if (lowSide)
            end = barLow - 1;
        else
            start = barHigh + 1;
        if (alongX) {
            rect.setLeft(start);
            // A pane whose start lies past its new end collapses to zero size instead of a
            // negative one.
            rect.setWidth(std::max(0, end - start));
        } else {
            rect.setTop(start);
            rect.setHeight(std::max(0, end - start));
        }
        QWidget* parent = pane->parentWidget();
        // The rectangle is in dialog coordinates; a pane inside a nested widget needs it in its
        // parent's coordinates.
        if (parent && m_dialog && parent != m_dialog) rect.moveTopLeft(parent->mapFrom(m_dialog, rect.topLeft()));
        pane->setGeometry(rect);
    };
    for (const QPointer<QWidget>& pane : m_lowPanes) place(pane, true);
    for (const QPointer<QWidget>& pane : m_highPanes) place(pane, false);
    // Repaints the dialog, including the area the panes left.
    if (m_dialog) m_dialog->update();
}

void CSplitterBar::RepaintPanes(bool barToo)
{
    for (const auto* panes : {&m_lowPanes, &m_highPanes})
        for (const QPointer<QWidget>& pane : *panes)
            if (pane) pane->update();
    if (barToo) update();
}

void CSplitterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(m_bHover ? QPalette::Highlight : QPalette::Button));
}

void CSplitterBar::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    QWidget::enterEvent(event);
}

void CSplitterBar::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QWidget::leaveEvent(event);
}

void CSplitterBar::mousePressEvent(QMouseEvent* event)
{
    if (m_tracker) {
        // While a drag runs, presses of any other button are accepted and do nothing.
        if (event->button() == Qt::RightButton) EndDrag(); // the right button ends a drag like a release
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_dialog) return QWidget::mousePressEvent(event);
    QWidget* grabber = QWidget::mouseGrabber();
    // Another widget holds the mouse, so no drag starts.
    if (grabber && grabber != this) return;

    const bool alongX = m_orientation == Qt::Vertical;
    const QRect bar = RectInDialog(this);
    const QRect client = m_dialog->rect();
    std::vector<int> lowEdges, highEdges;
    // Low panes give their low edge and high panes their high edge. Example: client 0 to 400, a
    // low pane at left 20, a high pane ending at 380, minimums 10: the range is 30 to 370.
    for (const QPointer<QWidget>& pane : m_lowPanes)
        if (pane) lowEdges.push_back(alongX ? RectInDialog(pane).left() : RectInDialog(pane).top());
    for (const QPointer<QWidget>& pane : m_highPanes) {
        if (!pane) continue;
        const QRect rect = RectInDialog(pane);
        highEdges.push_back(alongX ? rect.left() + rect.width() : rect.top() + rect.height());
    }
    const std::optional<BarDragRange> range =
        alongX ? DragRangeFor(client.left(), client.left() + client.width(), lowEdges, highEdges, m_nMinimumLow, m_nMinimumHigh)
               : DragRangeFor(client.top(), client.top() + client.height(), lowEdges, highEdges, m_nMinimumLow, m_nMinimumHigh);
    if (!range) return; // the minimums leave no room to move

    m_dragRange = *range;
    m_dragStartRect = bar;
    // The bar itself stays still during a drag, so the difference between later positions in bar
    // coordinates and this grab point is the distance.
    m_nGrab = Along(event->position().toPoint());
    m_nDistance = 0;
    // The band is a child of the dialog, so the bar's dialog rectangle places it directly.
    m_tracker = new QRubberBand(QRubberBand::Rectangle, m_dialog);
    m_tracker->setGeometry(bar);
    m_tracker->show();
    // An application-wide filter, so that Escape reaches eventFilter wherever the focus is;
    // EndDrag removes it.
    qApp->installEventFilter(this);
    event->accept();
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracker) return QWidget::mouseMoveEvent(event);
    const bool alongX = m_orientation == Qt::Vertical;
    const int barLow = alongX ? m_dragStartRect.left() : m_dragStartRect.top();
    const int barHigh = barLow + (alongX ? m_dragStartRect.width() : m_dragStartRect.height());
    // Example: bar 100 to 104, range 30 to 370: the least distance is -70 and the most is 266, so
    // a move of -90 gives -70.
    m_nDistance = ClampDragDistance(Along(event->position().toPoint()) - m_nGrab, barLow, barHigh, m_dragRange);
    m_tracker->setGeometry(m_dragStartRect.translated(alongX ? m_nDistance : 0, alongX ? 0 : m_nDistance));
    event->accept();
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tracker && event->button() == Qt::LeftButton) {
        EndDrag();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool CSplitterBar::eventFilter(QObject* watched, QEvent* event)
{
    // During a drag every key of the program comes here first, wherever the focus is.
    if (m_tracker && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) EndDrag(); // reports the distance so far
        // Swallows every key press in the program while dragging.
        return true; // no other key does anything during a drag
    }
    return QWidget::eventFilter(watched, event);
}

bool CSplitterBar::event(QEvent* event)
{
    // Another window took the mouse, or the window went to the background: the drag ends there.
    if (m_tracker && (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)) EndDrag();
    return QWidget::event(event);
}

void CSplitterBar::EndDrag()
{
    // EndDrag can be reached from several events during one drag; after the first call the null
    // check makes the others do nothing.
    if (!m_tracker) return;
    m_tracker->hide();
    // Deletion is deferred to the event loop because EndDrag can run while the band's dialog is
    // still delivering an event.
    m_tracker->deleteLater();
    m_tracker = nullptr;
    qApp->removeEventFilter(this);
    const int distance = m_nDistance;
    m_nDistance = 0;
    // A drag that ends where it began moves nothing and emits nothing.
    if (distance == 0) return;
    const bool alongX = m_orientation == Qt::Vertical;
    // pos() is in parent coordinates and m_rcBar in dialog coordinates; both shift by the same
    // distance.
    move(pos() + (alongX ? QPoint(distance, 0) : QPoint(0, distance)));
    m_rcBar = m_dragStartRect.translated(alongX ? distance : 0, alongX ? 0 : distance);
    LayoutPanes();
    // Emitted after the panes are refitted, so receivers see the final layout.
    emit moved(distance, m_nControlId);
}

// ----- the two bars -----

CxSplitterWnd::CxSplitterWnd(QWidget* parent) : CSplitterBar(Qt::Vertical, parent) {}

bool CxSplitterWnd::SubclassPlaceholder(QWidget* dialog, QWidget* placeholder, int controlId)
{
    // Set each time a placeholder is taken, replacing any earlier SetPaneMinimums.
    SetPaneMinimums(kXMinimum, kXMinimum);
    return CSplitterBar::SubclassPlaceholder(dialog, placeholder, controlId);
}

bool CxSplitterWnd::AddLeftPane(QWidget* pane)
{
    // Always returns true; a null pane is kept and skipped when the panes are laid out.
    AddPane(pane, true);
    return true;
}

bool CxSplitterWnd::AddRightPane(QWidget* pane)
{
    AddPane(pane, false);
    return true;
}

CySplitterWnd::CySplitterWnd(QWidget* parent) : CSplitterBar(Qt::Horizontal, parent) {}

bool CySplitterWnd::AddTopPane(QWidget* pane)
{
    AddPane(pane, true);
    return true;
}

bool CySplitterWnd::AddBottomPane(QWidget* pane)
{
    AddPane(pane, false);
    return true;
}
