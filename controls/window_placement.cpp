#include "controls/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>

namespace {

// Beyond every screen: a damaged store's corners and sizes are cut to this before any sum, so no
// sum can overflow.
constexpr int64_t kFar = int64_t{1} << 24;

int64_t Bounded(int64_t value, int64_t low, int64_t high)
{
    return std::clamp(value, low, high);
}

// The room inside AREA for a client area whose frame has the margins FRAME; at least 1 x 1.
QSize ClientRoom(const QRect& area, const QMargins& frame)
{
    return {std::max(1, area.width() - frame.left() - frame.right()),
            std::max(1, area.height() - frame.top() - frame.bottom())};
}

// How much of the frame [left, left + width) x [top, top + height) lies in AREA.
int64_t Overlap(int64_t left, int64_t top, int64_t width, int64_t height, const QRect& area)
{
    const int64_t across = std::min<int64_t>(left + width, int64_t{area.left()} + area.width()) -
                           std::max<int64_t>(left, area.left());
    const int64_t down = std::min<int64_t>(top + height, int64_t{area.top()} + area.height()) -
                         std::max<int64_t>(top, area.top());
    return across > 0 && down > 0 ? across * down : 0;
}

// START moved no further than needed for [START, START + SIZE) to lie in [LOW, LOW + ROOM);
// LOW where SIZE is larger than ROOM.
int64_t Inside(int64_t start, int64_t size, int64_t low, int64_t room)
{
    return std::max(low, std::min(start, low + room - size));
}

// The index of the area a window stored at STORED with the margins FRAME opens on.
int AreaOf(const STR_WINDOW_PLACE& stored, const QMargins& frame, const QList<QRect>& areas, int preferred)
{
    const int64_t width = Bounded(stored.Width, 0, kFar) + frame.left() + frame.right();
    const int64_t height = Bounded(stored.Height, 0, kFar) + frame.top() + frame.bottom();
    int best = -1;
    int64_t most = 0;
    for (int i = 0; i < areas.size(); ++i) {
        const int64_t overlap =
            Overlap(Bounded(stored.Left, -kFar, kFar), Bounded(stored.Top, -kFar, kFar), width, height, areas[i]);
        if (overlap > most) {
            most = overlap;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    return preferred >= 0 && preferred < areas.size() ? preferred : 0;
}

QList<QRect> WorkAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

int IndexOfScreen(const QScreen* screen)
{
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const int index = static_cast<int>(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
    return std::max(index, 0);
}

bool InNormalState(const QWidget& window)
{
    return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Keeps the place a window was given until its frame is known and settled: the window manager
// frames a window when it maps it, and gives it another frame when it leaves the maximised state,
// both after the place was set; each time the frame changes, the place is fitted again with it.
// A size someone else gives the window (the user, the program) ends the watch, and so does a
// moment with the same frame once the window is on the screen.
class CWorkAreaFit final : public QObject {
public:
    explicit CWorkAreaFit(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(QStringLiteral("workAreaFit"));
        m_settle.setSingleShot(true);
        m_settle.setInterval(kSettleMs);
        connect(&m_settle, &QTimer::timeout, this, [this] { m_settled = true; });
        window.installEventFilter(this);
    }
    Q_DISABLE_COPY_MOVE(CWorkAreaFit)

    static CWorkAreaFit* Of(const QWidget& window)
    {
        return window.findChild<CWorkAreaFit*>(QStringLiteral("workAreaFit"), Qt::FindDirectChildrenOnly);
    }

    const QSize& Minimum() const { return m_minimum; }

    void Place(const STR_WINDOW_PLACE& stored, const QSize& minimum, const QScreen* preferred)
    {
        m_stored = stored;
        m_minimum = minimum;
        m_preferred = preferred;
        m_applied = false;
        m_settled = false;
        Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && !m_settled && !m_scheduled) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Paint:
            case QEvent::WindowStateChange:
                // Looked at once the event is handled: never a move inside the window's own paint.
                m_scheduled = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_scheduled = false;
                        if (!m_settled)
                            Apply();
                    },
                    Qt::QueuedConnection);
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // How long a frame must stay as it is, once the window is on the screen, for the place to hold.
    static constexpr int kSettleMs = 1000;

    bool Exposed() const { return m_window.windowHandle() != nullptr && m_window.windowHandle()->isExposed(); }

    // The window's frame as it will be on the screen: the real one once the window is on the
    // screen (none without a window manager), the allowance before.
    QMargins Frame() const { return Exposed() ? FrameMargins(m_window) : kFrameAllowance; }

    void Apply()
    {
        const QMargins frame = Frame();
        if (m_applied && frame == m_frame) {
            // A size given since by someone else, the user or the program, is theirs to keep.
            if (InNormalState(m_window) && m_window.size() != m_size)
                m_settled = true;
            else if (Exposed() && !m_settle.isActive())
                m_settle.start();
            return;
        }
        // A maximised or minimised window is fitted when it comes back to its normal state.
        if (m_applied && !InNormalState(m_window))
            return;
        const QList<QRect> areas = WorkAreas();
        if (areas.isEmpty())
            return;
        const int preferred = IndexOfScreen(m_preferred);
        const int index = AreaOf(m_stored, frame, areas, preferred);
        const STR_WINDOW_PLACE place = FitToWorkArea(m_stored, m_minimum, frame, {areas[index]}, 0);
        m_window.setMinimumSize(MinimumForWorkArea(m_minimum, frame, areas[index]));
        m_window.move(place.Left, place.Top);
        m_window.resize(place.Width, place.Height);
        m_size = m_window.size();
        m_frame = frame;
        m_applied = true;
        if (Exposed())
            m_settle.start();
    }

    QWidget& m_window;
    STR_WINDOW_PLACE m_stored;
    QSize m_minimum;
    QPointer<const QScreen> m_preferred;
    QMargins m_frame;
    QSize m_size;
    QTimer m_settle;
    bool m_applied = false;
    bool m_settled = false;
    bool m_scheduled = false;
};

} // namespace

STR_WINDOW_PLACE FitToWorkArea(const STR_WINDOW_PLACE& stored, const QSize& minimum, const QMargins& frame,
                               const QList<QRect>& areas, int preferred)
{
    if (areas.isEmpty())
        return stored;
    const QRect& area = areas[AreaOf(stored, frame, areas, preferred)];
    const QSize room = ClientRoom(area, frame);
    const QSize least = minimum.expandedTo(QSize(0, 0)).boundedTo(room);
    const int64_t width = Bounded(stored.Width, least.width(), room.width());
    const int64_t height = Bounded(stored.Height, least.height(), room.height());
    const int64_t left = Inside(Bounded(stored.Left, -kFar, kFar), width + frame.left() + frame.right(), area.left(),
                                area.width());
    const int64_t top = Inside(Bounded(stored.Top, -kFar, kFar), height + frame.top() + frame.bottom(), area.top(),
                               area.height());
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};
}

QSize MinimumForWorkArea(const QSize& minimum, const QMargins& frame, const QRect& area)
{
    return minimum.expandedTo(QSize(0, 0)).boundedTo(ClientRoom(area, frame));
}

QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void PlaceOnWorkArea(QWidget& window, const STR_WINDOW_PLACE& stored, const QSize& minimum, const QScreen* preferred)
{
    CWorkAreaFit* fit = CWorkAreaFit::Of(window);
    if (fit == nullptr)
        fit = new CWorkAreaFit(window);
    // The window's largest size holds as well.
    STR_WINDOW_PLACE place = stored;
    place.Width = std::min(place.Width, window.maximumWidth());
    place.Height = std::min(place.Height, window.maximumHeight());
    fit->Place(place, minimum, preferred);
}

void PlaceCentred(QWidget& window, const QSize& size, const QSize& minimum, const QWidget* over)
{
    if (over == nullptr || !over->isVisible())
        over = QApplication::activeWindow();
    QRect around;
    const QScreen* screen = nullptr;
    if (over != nullptr && over->isVisible()) {
        around = over->window()->frameGeometry();
        screen = over->screen();
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        around = primary->availableGeometry();
    }
    const QPoint centre = around.center();
    const QMargins frame = kFrameAllowance;
    PlaceOnWorkArea(window,
                    {centre.x() - (size.width() + frame.left() + frame.right()) / 2,
                     centre.y() - (size.height() + frame.top() + frame.bottom()) / 2, size.width(), size.height()},
                    minimum, screen);
}

void StackOnWorkArea(QWidget& window)
{
    window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const CWorkAreaFit* fit = CWorkAreaFit::Of(window);
    PlaceOnWorkArea(window, {area.left(), area.top(), area.width(), area.height()},
                    fit != nullptr ? fit->Minimum() : window.minimumSize(), screen);
}
