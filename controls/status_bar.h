// The status bar at the bottom of the main dialog, the results window and the compare window:
// a strip of panes painted by the bar itself, each with its text, colours, icons or bitmap,
// tooltip, cursor and click report; key-state panes ("CAP", "NUM", "SCR", "OVR") and blinking
// panes follow a 700 ms timer, progress panes show a filled bar, animated panes cycle through
// their frames.
//
// Panes are named by index (position, 0 leftmost) or by id. A pane added without applying is
// held by the bar but shown only after a later AddPane with apply; operations by id find it.
// The bar owns every image and cursor given to it; they are values here, so nothing is ever
// released twice.
#pragma once

#include "controls/status_pane_rules.h"

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct STR_STATUS_PANE
{
    uint32_t id = 0;
    uint32_t style = 0;
    uint32_t flags = 0;
    std::u16string text;
    std::u16string displayText;
    bool blinkText = false;
    bool blinkIcon = false;
    bool animate = false;
    std::vector<QIcon> frames;
    int16_t frame = -1;
    uint32_t animationInterval = 1000;
    std::u16string tip;
    COLORREF textColour = 0;
    COLORREF backColour = 0;
    bool ownBackground = false;
    int16_t width = 0;
    int32_t extentCx = 0, extentCy = 0;
    QRect itemRect;
    int16_t measureCount = 0;
    QIcon icon;
    QIcon displayedIcon;
    uint16_t iconWidth = 0, iconHeight = 0;
    QIcon secondIcon;
    uint16_t secondIconWidth = 0, secondIconHeight = 0;
    QImage bitmap;
    int16_t iconX = 1, iconY = 1;
    int16_t secondIconX = 1, secondIconY = 1;
    int16_t progress = 0;
    COLORREF progressColour = RGB(0, 0, 255);
    QPointer<QWidget> child;
    int32_t textHold = 0;
    std::optional<QCursor> cursor;
};

class CStatusBarEx final : public QWidget
{
    Q_OBJECT

public:
    explicit CStatusBarEx(QWidget* parent = nullptr);
    ~CStatusBarEx() override;
    Q_DISABLE_COPY_MOVE(CStatusBarEx)

    // Adds a pane at the end (nothing when its id is taken). Its first text is the string
    // resource of its id. With apply every pane held so far is shown.
    void AddPane(uint32_t id, uint32_t style, uint32_t flags, int16_t width, bool apply);
    void SetTextFont(int height, bool bold, bool italic, bool underline, bool strikeOut, const QString& face);
    // Sets a pane's text; the part after the first CR LF, when not empty, becomes its tooltip.
    // An unchanged text, or a pane on hold, changes and repaints nothing. The pane is repainted at
    // once, or with the window's next paint (withNextPaint: its caller lets the events through
    // right after, and the pane shows in one paint with whatever else changed).
    void SetPaneText(int index, const std::u16string& text, bool withNextPaint = false);
    void SetPaneTextById(uint32_t id, const std::u16string& text);
    void SetPaneNumber(uint32_t id, int number, const std::u16string& suffix);
    // Sets, changes or (empty text) removes a pane's tooltip.
    void SetPaneTip(uint32_t id, const std::u16string& text);
    void SetPaneCursor(int index, const std::optional<QCursor>& cursor);
    void SetPaneCursorById(uint32_t id, const std::optional<QCursor>& cursor);
    void SetBkColor(COLORREF colour, bool repaint);

    void FitPaneToText(int index);
    void FitPaneToTextById(uint32_t id);
    uint32_t GetPaneStyleById(uint32_t id) const;
    void SetPaneStyleById(uint32_t id, uint32_t style);
    void AddPaneStyle(uint32_t id, uint32_t bits);
    void RemovePaneStyle(uint32_t id, uint32_t bits);
    void SetPaneTextColor(uint32_t id, uint8_t red, uint8_t green, uint8_t blue, bool repaint);
    // Negative components give the pane the bar's pane background again.
    void SetPaneBkColor(uint32_t id, int red, int green, int blue, bool repaint);
    void SetPaneIconX(uint32_t id, int16_t x);
    void SetPaneIconY(uint32_t id, int16_t y);
    void SetPaneSecondIconX(uint32_t id, int16_t x);
    void SetPaneSecondIconY(uint32_t id, int16_t y);
    void SetPaneProgress(uint32_t id, int16_t percent);
    void SetPaneProgressColor(uint32_t id, COLORREF colour);
    // For the given number of 700 ms ticks, text and icon changes are refused.
    void SetPaneTextHold(uint32_t id, int32_t ticks);
    void SetPaneBlinkText(uint32_t id, bool on);
    void SetPaneBlinkIcon(uint32_t id, bool on);
    QRect GetPaneScreenRect(uint32_t id) const;
    void AddPaneAnimationFrame(uint32_t id, const QIcon& frame);
    void SetPaneAnimation(uint32_t id, bool on, uint32_t intervalMs);
    void SetPaneIcon(int index, const QIcon& icon, bool withNextPaint = false);
    void SetPaneIconById(uint32_t id, const QIcon& icon);
    void SetPaneSecondIcon(uint32_t id, const QIcon& icon);
    // A bitmap drawn with white as transparent; its size counts as the icon size.
    void SetPaneBitmap(int index, const QImage& bitmap);
    // Places a child window into the pane (2 pixels inside its rectangle).
    void SetPaneWindow(uint32_t id, QWidget* child);
    void SetPaneFlags(uint32_t id, uint32_t flags);
    void ModifyPaneFlags(uint32_t id, uint32_t clear, uint32_t set);
    void ShowSizeGrip(bool show);
    int FindPaneById(uint32_t id) const;
    // The index of a shown pane with the id; -1 when none.
    int CommandToIndex(uint32_t id) const;

    // What the bar holds, for its owner and for tests.
    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    const STR_STATUS_PANE* Pane(int index) const;
    // The pane under a point of the bar; -1 when none.
    int HitTestPane(const QPoint& point) const;
    // The tooltip shown over a point, lines broken at CR LF; empty when none. Over a pane whose
    // text is cut, the whole text comes first.
    QString ToolTipAt(const QPoint& point) const;
    // What a pane draws of its text in its rectangle: the whole text where it fits; else as many
    // of its words as fit, followed by "…".
    QString ShownPaneText(int index) const;
    const QFont* TextFont() const { return m_font ? &*m_font : nullptr; }
    COLORREF BackgroundColour() const { return m_barColour; }
    // One tick of the 700 ms timer.
    void TickKeyTimer();

    QSize sizeHint() const override;

    // Draws a progress bar inside a 1-pixel frame over the rectangle (left, top, right, bottom).
    static void DrawPaneProgress(COLORREF colour, int percent, QPainter& painter, int left, int top, int right,
                                 int bottom);

signals:
    // A press on a pane that reports presses: the pane id in the low word, the mouse message
    // (0x201 left, 0x203 left double, 0x204 right, 0x206 right double, 0x207 middle, 0x209
    // middle double) in the high word. Delivered at once, before the press ends.
    void PaneCommandSent(uint32_t wParam);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The pane of the id in the pane list, shown or not; null when none.
    STR_STATUS_PANE* PaneById(uint32_t id);
    const STR_STATUS_PANE* PaneById(uint32_t id) const;
    void EnsureFont();
    void LayoutPanes();
    // Repaints the pane, and nothing else of the bar: at once, or with the next paint.
    void RepaintPane(int index, bool now);
    void SetPaneWidth(int index, int16_t width);
    void MoveChildWindows();
    void ReportMouse(const QPoint& point, uint32_t mouseMessage);
    void DrawItem(QPainter& painter, int index, const QRect& rect);
    void StartKeyTimer();
    void StopAnimation(STR_STATUS_PANE& pane);
    // After a new icon, second icon or bitmap: shown steadily, drawn at once, fitted when asked.
    void ShowImageChange(int index, bool now = true);
    template <typename T>
    void SetPaneField(uint32_t id, T STR_STATUS_PANE::*field, T value)
    {
        if (STR_STATUS_PANE* pane = PaneById(id))
            pane->*field = value;
    }

    std::vector<STR_STATUS_PANE> m_panes;
    int m_shownPanes = 0; // panes known to the bar's layout (those applied)
    bool m_hideSizeGrip = true;
    std::optional<QFont> m_font;
    int m_blinkPhase = 1;
    COLORREF m_barColour;
    COLORREF m_paneColour;
    int m_keyTimer = 0;
    std::map<int, uint32_t> m_animationTimers; // timer id -> pane id
};
