/*
 * A status bar that draws a row of panes kept in m_panes; only the first m_shownPanes are laid
 * out, hit-tested and painted, and AddPane with apply sets that count. LayoutPanes turns pane
 * widths and styles into itemRect from left to right and gives the first stretch pane the room
 * left over. paintEvent draws the borders, and DrawItem draws the background, text, icons or
 * bitmap, and progress frame. One 700 ms timer runs text holds, blinking, progress repaints and
 * key-toggle panes; animation timers map timer ids to pane ids. Presses over panes whose flags
 * allow it become PaneCommandSent signals.
 */
#include "controls/status_bar.h"

#include "controls/key_toggles.h"
#include "controls/program_fonts.h"
#include "controls/system_colours.h"
#include "resources/resource_table.h"
#include "system/gui/bitmaps.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// The period of the shared timer that counts down holds, blinks panes and refreshes progress and
// key-toggle panes.
constexpr int kKeyTimerMs = 700;
constexpr int kLeftMargin = 2;
constexpr int kPaneGap = 2;
constexpr int kPaneRoom = 6;   // a pane's rectangle is its width plus this much
constexpr int kGripWidth = 14;
constexpr int kTopMargin = 2;

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

bool Bordered(const STR_STATUS_PANE& pane)
{
    // Bordered panes lose one pixel on each side for their content.
    return !(pane.style & SBPS_NOBORDERS);
}

} // namespace

CStatusBarEx::CStatusBarEx(QWidget* parent)
    : QWidget(parent), m_barColour(GetSysColor(COLOR_BTNFACE)), m_paneColour(GetSysColor(COLOR_BTNFACE))
{
    // paintEvent fills the whole bar before drawing, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse moves arrive without a pressed button, so each pane's cursor can be applied.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CStatusBarEx::~CStatusBarEx() = default;

const STR_STATUS_PANE* CStatusBarEx::Pane(int index) const
{
    // Out-of-range indexes, including the -1 that FindPaneById returns, give null.
    return index >= 0 && index < PaneCount() ? &m_panes[static_cast<size_t>(index)] : nullptr;
}

int CStatusBarEx::FindPaneById(uint32_t id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int CStatusBarEx::CommandToIndex(uint32_t id) const
{
    const int index = FindPaneById(id);
    // Panes that are added but not yet shown map to -1. Example: with 5 panes and 3 shown, the
    // pane at index 4 gives -1; an unknown id gives -1 as well.
    return index < m_shownPanes ? index : -1;
}

STR_STATUS_PANE* CStatusBarEx::PaneById(uint32_t id)
{
    const int index = FindPaneById(id);
    // Unlike CommandToIndex, this also finds panes that are not shown.
    return index < 0 ? nullptr : &m_panes[static_cast<size_t>(index)];
}

const STR_STATUS_PANE* CStatusBarEx::PaneById(uint32_t id) const
{
    return Pane(FindPaneById(id));
}

QSize CStatusBarEx::sizeHint() const
{
    const QFontMetrics metrics(m_font ? *m_font : font());
    // The height is the font height, at least 16, plus 6.
    return QSize(200, std::max(metrics.height(), 16) + 6);
}

void CStatusBarEx::AddPane(uint32_t id, uint32_t style, uint32_t flags, int16_t width, bool apply)
{
    // A duplicate id is ignored; the first pane added keeps it.
    if (FindPaneById(id) >= 0)
        return;
    {
        STR_STATUS_PANE pane;
        pane.id = id;
        pane.style = style | SBPS_OWNERDRAW;
        pane.flags = flags;
        pane.width = width;
        // A string resource with the same id, if there is one, becomes the pane's first text.
        if (std::optional<std::u16string> text = LoadStringResource(id)) {
            pane.text = *text;
            pane.displayText = *text;
        }
        m_panes.push_back(std::move(pane));
    }
    // Without apply the pane is stored but stays unshown until a later AddPane with apply.
    if (!apply)
        return;
    // Every pane added so far becomes shown.
    m_shownPanes = PaneCount();
    bool keyKinds = false;
    for (STR_STATUS_PANE& pane : m_panes) {
        const uint32_t kind = pane.flags & SBPF_KINDMASK;
        // Panes of the timer-driven kinds get their text set to empty here, and the timer is
        // started to keep them current.
        if (kind >= PaneProgress && kind <= PaneInsert) {
            keyKinds = true;
            SetPaneTextById(pane.id, {});
        }
    }
    if (keyKinds)
        StartKeyTimer();
    LayoutPanes();
    update();
}

void CStatusBarEx::StartKeyTimer()
{
    // Started at most once; later calls leave the running timer alone.
    if (m_keyTimer == 0)
        m_keyTimer = startTimer(kKeyTimerMs);
}

void CStatusBarEx::SetTextFont(int height, bool bold, bool italic, bool underline, bool strikeOut, const QString& face)
{
    if (face.isEmpty())
        m_font = font();
    else
        m_font = MakeProgramFont(height, bold ? 700 : 400, italic, underline, strikeOut, face.left(31));
    // sizeHint depends on m_font, so the layout that holds the bar has to ask again.
    updateGeometry();
    LayoutPanes();
    update();
}

void CStatusBarEx::EnsureFont()
{
    // Text and image changes call this, so a bar that was never given a font gets one on its first
    // change.
    if (!m_font)
        SetTextFont(13, false, false, false, false, QStringLiteral("Tahoma"));
}

void CStatusBarEx::SetPaneText(int index, const std::u16string& text, bool withNextPaint)
{
    if (index < 0 || index >= PaneCount())
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    // A hold of 1 or more blocks changes and drops by one per 700 ms tick; a hold of 3 lasts about
    // 2.1 s. Identical text is skipped.
    if (pane.textHold >= 1 || pane.text == text)
        return;
    // A tip part split from the text becomes the pane's tip, and the rest becomes its text.
    PaneTextSplit split = SplitPaneText(text);
    if (split.tip)
        SetPaneTip(pane.id, *split.tip);
    pane.text = std::move(split.text);
    pane.displayText = pane.text;
    pane.blinkText = false;
    EnsureFont();
    // withNextPaint false repaints at once; true only schedules an update.
    RepaintPane(index, !withNextPaint);
    if (pane.flags & SBPF_FITTOTEXT)
        FitPaneToText(index);
}

void CStatusBarEx::SetPaneTextById(uint32_t id, const std::u16string& text)
{
    SetPaneText(CommandToIndex(id), text);
}

void CStatusBarEx::SetPaneNumber(uint32_t id, int number, const std::u16string& suffix)
{
    const QString digits = QString::number(number);
    // Example: 42 and suffix "%" give "42%".
    SetPaneTextById(id, digits.toStdU16String() + suffix);
}

void CStatusBarEx::SetPaneTip(uint32_t id, const std::u16string& text)
{
    if (STR_STATUS_PANE* pane = PaneById(id))
        pane->tip = text;
}

QString CStatusBarEx::ToolTipAt(const QPoint& point) const
{
    const int index = HitTestPane(point);
    const STR_STATUS_PANE* pane = Pane(index);
    if (!pane)
        return {};
    QString tip = ToQString(pane->tip);
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A text cut to its pane is read whole here.
    const QString text = ToQString(pane->displayText);
    // Example: displayText "Saving file" cut to "Saving…" with tip "Ctrl+S" gives "Saving
    // file\nCtrl+S".
    if (ShownPaneText(index) != text)
        tip = tip.isEmpty() ? text : text + QLatin1Char('\n') + tip;
    return tip;
}

QString CStatusBarEx::ShownPaneText(int index) const
{
    const STR_STATUS_PANE* pane = Pane(index);
    if (!pane)
        return {};
    const QString text = ToQString(pane->displayText);
    // The rectangle the pane's text is drawn in: inside its border, when it has one.
    const QRect rect = Bordered(*pane) ? pane->itemRect.adjusted(1, 1, -1, -1) : pane->itemRect;
    const int textLeft = PaneTextLeft(rect.left(), !pane->icon.isNull(), pane->iconWidth, !pane->secondIcon.isNull(),
                                      pane->secondIconWidth, !pane->bitmap.isNull());
    const int room = rect.left() + rect.width() - textLeft;
    const QFontMetrics metrics(m_font ? *m_font : font());
    // An empty rectangle means the bar is not laid out yet, so the text is returned whole.
    if (rect.isEmpty() || metrics.horizontalAdvance(text) <= room)
        return text;
    // Cut after a word where one fits, so that no word is shown in part.
    const QString ellipsis(QChar(0x2026));
    const int wordsRoom = room - metrics.horizontalAdvance(ellipsis);
    // Scans blanks from the end, so the longest word prefix is tried first. Example: for "one two
    // three", "one two" is tried before "one". A blank at index 0 is never tried.
    for (qsizetype blank = text.lastIndexOf(QLatin1Char(' ')); blank > 0;
         blank = text.lastIndexOf(QLatin1Char(' '), blank - 1)) {
        const QString words = text.left(blank).trimmed();
        if (!words.isEmpty() && metrics.horizontalAdvance(words) <= wordsRoom)
            return words + ellipsis;
    }
    // When no word prefix fits, Qt cuts between characters; the width is kept at 0 or more.
    return metrics.elidedText(text, Qt::ElideRight, std::max(room, 0));
}

void CStatusBarEx::SetPaneCursor(int index, const std::optional<QCursor>& cursor)
{
    if (index < 0 || index >= PaneCount())
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    pane.cursor = cursor;
    // The cursor changes at once only when the mouse is over this pane; otherwise mouseMoveEvent
    // applies it later.
    if (HitTestPane(mapFromGlobal(QCursor::pos())) == index) {
        if (cursor)
            setCursor(*cursor);
        else
            unsetCursor();
    }
}

void CStatusBarEx::SetPaneCursorById(uint32_t id, const std::optional<QCursor>& cursor)
{
    SetPaneCursor(FindPaneById(id), cursor);
}

void CStatusBarEx::SetBkColor(COLORREF colour, bool repaint)
{
    // Panes with their own background keep it; all the others follow m_paneColour.
    m_barColour = colour;
    m_paneColour = colour;
    if (repaint)
        update();
}

void CStatusBarEx::FitPaneToText(int index)
{
    if (!m_font || index < 0 || index >= PaneCount())
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    // After three measurements the extent of the last drawing is used; a hidden bar draws
    // nothing, so there the text is always measured, or its width would stay that of an old text.
    if (pane.measureCount < 3 || !isVisible()) {
        const QFontMetrics metrics(*m_font);
        const QString text = ToQString(pane.displayText);
        pane.extentCx = metrics.horizontalAdvance(text);
        pane.extentCy = metrics.height();
        ++pane.measureCount;
    }
    // The width comes from the measured or cached text extent and the icon width.
    SetPaneWidth(index, FitPaneWidth(pane.extentCx, pane.iconWidth));
}

void CStatusBarEx::FitPaneToTextById(uint32_t id)
{
    FitPaneToText(CommandToIndex(id));
}

void CStatusBarEx::SetPaneWidth(int index, int16_t width)
{
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    // An unchanged width causes no relayout.
    if (pane.width == width)
        return;
    pane.width = width;
    LayoutPanes();
    MoveChildWindows();
    update();
}

uint32_t CStatusBarEx::GetPaneStyleById(uint32_t id) const
{
    const STR_STATUS_PANE* pane = PaneById(id);
    return pane ? pane->style : 0;
}

void CStatusBarEx::SetPaneStyleById(uint32_t id, uint32_t style)
{
    if (STR_STATUS_PANE* pane = PaneById(id)) {
        pane->style = style | SBPS_OWNERDRAW;
        LayoutPanes();
        update();
    }
}

void CStatusBarEx::AddPaneStyle(uint32_t id, uint32_t bits)
{
    const uint32_t style = GetPaneStyleById(id);
    // Only writes when some of the bits are missing.
    if ((style & bits) != bits)
        SetPaneStyleById(id, style | bits);
}

void CStatusBarEx::RemovePaneStyle(uint32_t id, uint32_t bits)
{
    const uint32_t style = GetPaneStyleById(id);
    if (style & bits)
        SetPaneStyleById(id, style & ~bits);
}

void CStatusBarEx::SetPaneTextColor(uint32_t id, uint8_t red, uint8_t green, uint8_t blue, bool repaint)
{
    if (STR_STATUS_PANE* pane = PaneById(id)) {
        pane->textColour = RGB(red, green, blue);
        if (repaint)
            update();
    }
}

void CStatusBarEx::SetPaneBkColor(uint32_t id, int red, int green, int blue, bool repaint)
{
    STR_STATUS_PANE* pane = PaneById(id);
    if (!pane)
        return;
    // Any negative component turns the pane's own background off, and the pane falls back to
    // m_paneColour.
    pane->ownBackground = red >= 0 && green >= 0 && blue >= 0;
    pane->backColour = pane->ownBackground ? RGB(red, green, blue) : 0;
    if (repaint)
        update();
}

void CStatusBarEx::SetPaneIconX(uint32_t id, int16_t x)
{
    SetPaneField(id, &STR_STATUS_PANE::iconX, x);
}

void CStatusBarEx::SetPaneIconY(uint32_t id, int16_t y)
{
    SetPaneField(id, &STR_STATUS_PANE::iconY, y);
}

void CStatusBarEx::SetPaneSecondIconX(uint32_t id, int16_t x)
{
    SetPaneField(id, &STR_STATUS_PANE::secondIconX, x);
}

void CStatusBarEx::SetPaneSecondIconY(uint32_t id, int16_t y)
{
    SetPaneField(id, &STR_STATUS_PANE::secondIconY, y);
}

void CStatusBarEx::SetPaneProgress(uint32_t id, int16_t percent)
{
    SetPaneField(id, &STR_STATUS_PANE::progress, percent);
}

void CStatusBarEx::SetPaneProgressColor(uint32_t id, COLORREF colour)
{
    SetPaneField(id, &STR_STATUS_PANE::progressColour, colour);
}

void CStatusBarEx::SetPaneTextHold(uint32_t id, int32_t ticks)
{
    SetPaneField(id, &STR_STATUS_PANE::textHold, ticks);
}

void CStatusBarEx::SetPaneBlinkText(uint32_t id, bool on)
{
    const int index = CommandToIndex(id);
    if (index < 0)
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    // Only shown panes can blink; while on, the timer alternates displayText with empty.
    pane.blinkText = on;
    if (on) {
        StartKeyTimer();
    } else {
        pane.displayText = pane.text;
        RepaintPane(index, false);
    }
}

void CStatusBarEx::SetPaneBlinkIcon(uint32_t id, bool on)
{
    const int index = CommandToIndex(id);
    if (index < 0)
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    pane.blinkIcon = on;
    if (on) {
        StartKeyTimer();
    } else {
        pane.displayedIcon = pane.icon;
        RepaintPane(index, false);
    }
}

QRect CStatusBarEx::GetPaneScreenRect(uint32_t id) const
{
    const STR_STATUS_PANE* pane = Pane(CommandToIndex(id));
    if (!pane)
        return {};
    // itemRect in screen coordinates; an unknown or unshown pane gives an empty rectangle.
    return QRect(mapToGlobal(pane->itemRect.topLeft()), pane->itemRect.size());
}

void CStatusBarEx::AddPaneAnimationFrame(uint32_t id, const QIcon& frame)
{
    STR_STATUS_PANE* pane = PaneById(id);
    if (!pane)
        return;
    // Timer events skip a pane with animate false, so a new frame pauses the animation until
    // SetPaneAnimation turns it on again.
    pane->animate = false;
    pane->frames.push_back(frame);
    // The icon size follows each frame added, so the last one's size is kept.
    GetIconSize(frame, pane->iconWidth, pane->iconHeight);
}

void CStatusBarEx::StopAnimation(STR_STATUS_PANE& pane)
{
    // Kills every timer mapped to this pane; erase returns the next iterator.
    for (auto it = m_animationTimers.begin(); it != m_animationTimers.end();) {
        if (it->second == pane.id) {
            killTimer(it->first);
            it = m_animationTimers.erase(it);
        } else {
            ++it;
        }
    }
}

void CStatusBarEx::SetPaneAnimation(uint32_t id, bool on, uint32_t intervalMs)
{
    STR_STATUS_PANE* pane = PaneById(id);
    // Unchanged settings do nothing.
    if (!pane || (pane->animate == on && pane->animationInterval == intervalMs))
        return;
    pane->animate = on;
    pane->animationInterval = intervalMs;
    // With no interval or no frames the pane does not animate, even when asked to.
    if (intervalMs == 0 || pane->frames.empty())
        pane->animate = false;
    // Old timers go first, so the code below leaves at most one timer for the pane.
    StopAnimation(*pane);
    if (on) {
        // A pane with id 0 cannot be animated: its ticks would be the 700 ms timer's.
        if (pane->animate && pane->id != 0)
            m_animationTimers[startTimer(static_cast<int>(intervalMs))] = pane->id;
    } else {
        // Turning animation off also clears the icon.
        pane->icon = QIcon();
        pane->displayedIcon = QIcon();
        update();
    }
}

void CStatusBarEx::SetPaneIcon(int index, const QIcon& icon, bool withNextPaint)
{
    if (index < 0 || index >= PaneCount())
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    // An icon with the same cache key is skipped.
    if (pane.textHold >= 1 || pane.icon.cacheKey() == icon.cacheKey())
        return;
    pane.icon = icon;
    pane.iconWidth = 0;
    pane.iconHeight = 0;
    GetIconSize(icon, pane.iconWidth, pane.iconHeight);
    ShowImageChange(index, !withNextPaint);
}

void CStatusBarEx::ShowImageChange(int index, bool now)
{
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    // displayedIcon is what DrawItem paints; a new image also stops the icon blinking.
    pane.displayedIcon = pane.icon;
    pane.blinkIcon = false;
    EnsureFont();
    RepaintPane(index, now);
    if (pane.flags & SBPF_FITTOTEXT)
        FitPaneToText(index);
}

void CStatusBarEx::SetPaneIconById(uint32_t id, const QIcon& icon)
{
    SetPaneIcon(CommandToIndex(id), icon);
}

void CStatusBarEx::SetPaneSecondIcon(uint32_t id, const QIcon& icon)
{
    const int index = CommandToIndex(id);
    if (index < 0)
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    if (pane.textHold >= 1)
        return;
    pane.secondIcon = icon;
    pane.secondIconWidth = 0;
    pane.secondIconHeight = 0;
    GetIconSize(icon, pane.secondIconWidth, pane.secondIconHeight);
    ShowImageChange(index);
}

void CStatusBarEx::SetPaneBitmap(int index, const QImage& bitmap)
{
    if (index < 0 || index >= PaneCount())
        return;
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    if (pane.textHold >= 1)
        return;
    pane.bitmap = bitmap;
    pane.iconWidth = 0;
    pane.iconHeight = 0;
    GetBitmapSize(bitmap, pane.iconWidth, pane.iconHeight);
    ShowImageChange(index);
}

void CStatusBarEx::SetPaneWindow(uint32_t id, QWidget* child)
{
    STR_STATUS_PANE* pane = PaneById(id);
    if (!pane || pane->child == child)
        return;
    pane->child = child;
    // Reparented to the bar so its geometry is in the bar's coordinates; MoveChildWindows sets it
    // 2 px inside the pane.
    if (child && child->parentWidget() != this)
        child->setParent(this);
    MoveChildWindows();
}

void CStatusBarEx::SetPaneFlags(uint32_t id, uint32_t flags)
{
    if (STR_STATUS_PANE* pane = PaneById(id))
        pane->flags = flags;
}

void CStatusBarEx::ModifyPaneFlags(uint32_t id, uint32_t clear, uint32_t set)
{
    if (STR_STATUS_PANE* pane = PaneById(id)) {
        if (clear)
            pane->flags &= ~clear;
        if (set)
            pane->flags |= set;
    }
}

void CStatusBarEx::ShowSizeGrip(bool show)
{
    m_hideSizeGrip = !show;
    LayoutPanes();
    update();
}

int CStatusBarEx::HitTestPane(const QPoint& point) const
{
    // Only shown panes are tested, and the first one that contains the point wins.
    for (int i = 0; i < m_shownPanes; ++i) {
        if (m_panes[static_cast<size_t>(i)].itemRect.contains(point))
            return i;
    }
    return -1;
}

void CStatusBarEx::LayoutPanes()
{
    const int top = kTopMargin;
    const int bottom = height() - 1;
    int fixed = 0;
    for (int i = 0; i < m_shownPanes; ++i) {
        const STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(i)];
        if (!(pane.style & SBPS_STRETCH))
            fixed += pane.width + kPaneRoom;
        // Every shown pane after the first adds a gap, stretched or not.
        fixed += i > 0 ? kPaneGap : 0;
    }
    // Example: width 300, grip shown, pane 0 of width 50 fixed, pane 1 stretching with width 20:
    // fixed is 56 + 2 = 58 and room is 300 - 2 - 14 - 58 = 226. Pane 0 covers x 2 to 58, and pane
    // 1 starts at 60 with width 226, ending at 286 where the grip begins.
    const int room = width() - kLeftMargin - (m_hideSizeGrip ? 0 : kGripWidth) - fixed;
    bool stretched = false;
    int x = kLeftMargin;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        STR_STATUS_PANE& pane = m_panes[i];
        if (static_cast<int>(i) >= m_shownPanes) {
            // Unshown panes get an empty rectangle, so painting and RepaintPane skip them.
            pane.itemRect = QRect();
            continue;
        }
        int paneWidth = pane.width + kPaneRoom;
        // Only the first stretch pane gets the leftover room, and never less than its own width.
        if ((pane.style & SBPS_STRETCH) && !stretched) {
            stretched = true;
            paneWidth = std::max(room, pane.width + kPaneRoom);
        }
        pane.itemRect = QRect(x, top, std::max(paneWidth, 0), std::max(bottom - top, 0));
        x += paneWidth + kPaneGap;
    }
}

void CStatusBarEx::MoveChildWindows()
{
    for (const STR_STATUS_PANE& pane : m_panes) {
        if (pane.child)
            pane.child->setGeometry(pane.itemRect.adjusted(2, 2, -2, -2));
    }
}

void CStatusBarEx::RepaintPane(int index, bool now)
{
    // Panes that are not shown are never repainted.
    if (index < 0 || index >= m_shownPanes)
        return;
    // Only the pane: in a window that holds a web view every paint is composed into a picture of
    // the whole window, so what is painted and how often is what a change costs.
    const QRect& area = m_panes[static_cast<size_t>(index)].itemRect;
    if (area.isEmpty())
        update(); // not laid out yet
    else if (now && isVisible())
        repaint(area);
    else
        update(area);
}

void CStatusBarEx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stretch pane depends on the bar's width, so panes and their children are placed again.
    LayoutPanes();
    MoveChildWindows();
}

bool CStatusBarEx::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // A non-empty tip comes only from a hit pane, so the index is valid here; the
            // rectangle hides the tip once the mouse leaves the pane.
            QToolTip::showText(help->globalPos(), tip, this, m_panes[static_cast<size_t>(HitTestPane(help->pos()))].itemRect);
        }
        return true;
    }
    return QWidget::event(event);
}

void CStatusBarEx::mouseMoveEvent(QMouseEvent* event)
{
    const STR_STATUS_PANE* pane = Pane(HitTestPane(event->position().toPoint()));
    if (pane && pane->cursor)
        setCursor(*pane->cursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CStatusBarEx::ReportMouse(const QPoint& point, uint32_t mouseMessage)
{
    // Without a parent nothing is reported.
    if (!parentWidget())
        return;
    const STR_STATUS_PANE* pane = Pane(HitTestPane(point));
    // The pane's flags decide which mouse messages it reports.
    if (!pane || !PaneReportsMouse(pane->flags, mouseMessage))
        return;
    emit PaneCommandSent(PaneCommand(pane->id, mouseMessage));
}

void CStatusBarEx::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton: ReportMouse(event->position().toPoint(), WM_LBUTTONDOWN); break;
    case Qt::RightButton: ReportMouse(event->position().toPoint(), WM_RBUTTONDOWN); break;
    case Qt::MiddleButton: ReportMouse(event->position().toPoint(), WM_MBUTTONDOWN); break;
    default: break;
    }
    QWidget::mousePressEvent(event);
}

void CStatusBarEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click is reported as a double-click only.
    switch (event->button()) {
    case Qt::LeftButton: ReportMouse(event->position().toPoint(), WM_LBUTTONDBLCLK); break;
    case Qt::RightButton: ReportMouse(event->position().toPoint(), WM_RBUTTONDBLCLK); break;
    case Qt::MiddleButton: ReportMouse(event->position().toPoint(), WM_MBUTTONDBLCLK); break;
    default: break;
    }
    // Not passed on to QWidget, whose default would deliver it as a second press.
    event->accept();
}

void CStatusBarEx::TickKeyTimer()
{
    // The phase flips sign each tick; blinking panes show their content when it is 1, so each
    // state lasts one tick.
    m_blinkPhase = -m_blinkPhase;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        STR_STATUS_PANE& pane = m_panes[i];
        bool changed = false;
        // Counts down the hold that blocks changes to text and images.
        if (pane.textHold > 0)
            --pane.textHold;
        if (pane.blinkText) {
            pane.displayText = m_blinkPhase == 1 ? pane.text : std::u16string();
            changed = true;
        }
        if (pane.blinkIcon) {
            pane.displayedIcon = m_blinkPhase == 1 ? pane.icon : QIcon();
            changed = true;
        }
        const uint32_t kind = pane.flags & SBPF_KINDMASK;
        // Progress panes repaint on every tick whether or not anything changed.
        if (kind == PaneProgress)
            changed = true;
        if (kind >= PaneCapsLock && kind <= PaneInsert) {
            // A key state that cannot be read counts as off and shows no text.
            const std::optional<bool> on = ReadKeyToggle(KeyStateVirtualKey(kind));
            const std::u16string shown = on.value_or(false) ? KeyStateText(kind) : std::u16string();
            // Repaints only when the shown text differs.
            if (shown != pane.displayText) {
                pane.displayText = shown;
                changed = true;
            }
        }
        if (changed)
            RepaintPane(static_cast<int>(i), false);
    }
}

void CStatusBarEx::timerEvent(QTimerEvent* event)
{
    // The shared timer is handled first; any other id is looked up among the animation timers.
    if (event->timerId() == m_keyTimer) {
        TickKeyTimer();
        return;
    }
    const auto timer = m_animationTimers.find(event->timerId());
    if (timer == m_animationTimers.end()) {
        QWidget::timerEvent(event);
        return;
    }
    // AddPane keeps ids unique, so the timer's pane id matches one pane.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        STR_STATUS_PANE& pane = m_panes[i];
        if (pane.id != timer->second || !pane.animate || pane.frames.empty())
            continue;
        ++pane.frame;
        // Wraps to the first frame; with 3 frames the order is 0, 1, 2, 0.
        if (pane.frame >= static_cast<int>(pane.frames.size()))
            pane.frame = 0;
        pane.displayedIcon = pane.frames[static_cast<size_t>(pane.frame)];
        RepaintPane(static_cast<int>(i), false);
    }
}

void CStatusBarEx::DrawPaneProgress(COLORREF colour, int percent, QPainter& painter, int left, int top, int right,
                                    int bottom)
{
    colour = ProgressFillColour(colour);
    const int innerRight = right - 1;
    const int innerBottom = bottom - 1;
    // Antialiasing off keeps the one-pixel frame lines sharp; restore hands the caller back its
    // painter state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor frame = ToQColor(GetSysColor(COLOR_ACTIVEBORDER));
    // Lines end one pixel before their end point.
    painter.fillRect(QRect(QPoint(left, innerBottom), QPoint(right - 1, innerBottom)), frame);
    painter.fillRect(QRect(QPoint(left, top), QPoint(innerRight - 1, top)), frame);
    painter.fillRect(QRect(QPoint(left, top), QPoint(left, innerBottom - 1)), frame);
    painter.fillRect(QRect(QPoint(innerRight, top), QPoint(innerRight, innerBottom - 1)), frame);
    // ProgressFillWidth turns the percentage into pixels between the frame's sides.
    const int fill = ProgressFillWidth(left, right, percent);
    // Fills only a positive width with at least one row inside the frame.
    if (fill > 0 && innerBottom > top + 1)
        painter.fillRect(QRect(left + 1, top + 1, fill, innerBottom - top - 1), ToQColor(colour));
    painter.restore();
}

void CStatusBarEx::DrawItem(QPainter& painter, int index, const QRect& rect)
{
    STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(index)];
    if (m_font)
        painter.setFont(*m_font);
    const int left = rect.left();
    const int top = rect.top();
    const int textLeft = PaneTextLeft(left, !pane.icon.isNull(), pane.iconWidth, !pane.secondIcon.isNull(),
                                      pane.secondIconWidth, !pane.bitmap.isNull());
    painter.fillRect(rect, ToQColor(pane.ownBackground ? pane.backColour : m_paneColour));
    const QFontMetrics metrics(painter.font());
    const QString text = ToQString(pane.displayText);
    // Stores the full text's extent, which FitPaneToText reuses after its third measurement.
    pane.extentCx = metrics.horizontalAdvance(text);
    pane.extentCy = metrics.height();
    // The baseline is top plus the offset plus the ascent, so the text sits where PaneTextOffset
    // centres its height.
    const int offset = PaneTextOffset(rect.height(), pane.extentCy);
    painter.setPen(ToQColor(pane.textColour));
    // What is drawn is the cut text, while the extent above measures the whole text.
    painter.drawText(QPoint(textLeft, top + offset + metrics.ascent()), ShownPaneText(index));
    // Icons take precedence over the bitmap; the second icon is painted first and the main icon
    // over it.
    if (!pane.displayedIcon.isNull() || !pane.secondIcon.isNull()) {
        if (!pane.secondIcon.isNull())
            pane.secondIcon.paint(&painter, QRect(left + pane.secondIconX, top + pane.secondIconY,
                                                  pane.secondIconWidth, pane.secondIconHeight));
        if (!pane.displayedIcon.isNull())
            pane.displayedIcon.paint(&painter,
                                     QRect(left + pane.iconX, top + pane.iconY, pane.iconWidth, pane.iconHeight));
    } else if (!pane.bitmap.isNull()) {
        int x = left + pane.iconX;
        int y = top + pane.iconY;
        // White in the bitmap is passed as the colour to leave undrawn.
        DrawTransparentBitmap(painter, pane.bitmap, x, y, RGB(255, 255, 255));
    }
    // The progress frame is drawn last, over the text, and only when the percentage is positive.
    if ((pane.flags & SBPF_KINDMASK) == PaneProgress && pane.progress > 0)
        DrawPaneProgress(pane.progressColour, pane.progress, painter, left, top, left + rect.width(),
                         top + rect.height());
}

void CStatusBarEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole bar is filled first, as WA_OpaquePaintEvent requires.
    painter.fillRect(rect(), ToQColor(m_barColour));
    const QColor shadow(160, 160, 160);
    const QColor light(255, 255, 255);
    for (int i = 0; i < m_shownPanes; ++i) {
        const STR_STATUS_PANE& pane = m_panes[static_cast<size_t>(i)];
        QRect area = pane.itemRect;
        if (area.isEmpty())
            continue;
        if (Bordered(pane)) {
            // SBPS_POPOUT gives a raised border, light at the top and left; otherwise the pane is
            // sunken.
            const bool raised = (pane.style & SBPS_POPOUT) != 0;
            painter.setPen(raised ? light : shadow);
            painter.drawLine(area.topLeft(), area.topRight());
            painter.drawLine(area.topLeft(), area.bottomLeft());
            painter.setPen(raised ? shadow : light);
            painter.drawLine(area.bottomLeft(), area.bottomRight());
            painter.drawLine(area.topRight(), area.bottomRight());
            // The same inner rectangle ShownPaneText measures against.
            area.adjust(1, 1, -1, -1);
        }
        painter.save();
        // The clip keeps DrawItem inside its pane.
        painter.setClipRect(area);
        DrawItem(painter, i, area);
        painter.restore();
    }
    if (!m_hideSizeGrip) {
        // Three diagonal rows of dots in the lower right corner.
        for (int row = 0; row < 3; ++row) {
            for (int dot = 0; dot <= row; ++dot) {
                // Row 0 is one dot at (width - 4, height - 4) and row 2 is three dots on a
                // diagonal 8 px further in; each dot is a 2 px shadow square with a light pixel at
                // its lower right.
                const int x = width() - 4 - dot * 4;
                const int y = height() - 4 - (row - dot) * 4;
                painter.fillRect(QRect(x - 1, y - 1, 2, 2), shadow);
                painter.fillRect(QRect(x, y, 1, 1), light);
            }
        }
    }
}
