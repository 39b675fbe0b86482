// A label that paints a word-wrapped text with its own font, colours and alignment, optionally
// behind an icon, with a cursor, a tooltip and commands on a click. The main dialog shows its
// scan summary in one.
#pragma once

#include "system/text_size.h"

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QWidget>

#include <optional>
#include <string>

// Where a label draws: the icon's rectangle (empty without an icon), the text's rectangle and
// the vertical offset of the text used for it.
struct LabelLayout
{
    QRect icon;
    QRect text;
    int offset = 0;
};

// The layout inside the rectangle. The icon sits at its offsets from the top left corner and
// the text starts 2 pixels right of it. With automatic centring a font lower than the
// rectangle moves the text down by half the difference less one (0 when that half is 0);
// otherwise the stored offset applies.
LabelLayout ComputeLabelLayout(const QRect& rect, const QSize& iconSize, int iconTop, int iconLeft, int fontHeight,
                               bool autoCentre, int storedOffset);

class CDynamicLabel final : public QWidget
{
    Q_OBJECT

public:
    enum Alignment : uint8_t { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

    explicit CDynamicLabel(QWidget* parent = nullptr);
    ~CDynamicLabel() override;
    Q_DISABLE_COPY_MOVE(CDynamicLabel)

    void SetLabelFontPoints(int points, bool bold, bool italic, bool underline, bool strikeOut, const QString& face);
    // A font whose characters are the given number of pixels high. No repaint.
    void SetLabelFont(int pixels, bool bold, bool italic, bool underline, bool strikeOut, const QString& face);
    // Sets the text; without a font yet, "Tahoma" 13 pixels is made first.
    void SetLabelText(const std::u16string& text, bool repaint);
    const std::u16string& LabelText() const { return m_text; }
    // A fixed vertical text offset; switches automatic centring off.
    void SetTextOffset(int pixels, bool repaint);
    void SetAlignment(Alignment alignment, bool repaint);
    void SetTextColor(COLORREF colour, bool repaint);
    void SetBkColor(COLORREF colour, bool repaint);
    void SetLabelIcon(const QIcon& icon, bool repaint);
    void SetIconOffsets(int top, int left, bool repaint);
    void SetLabelCursor(const std::optional<QCursor>& cursor, bool repaint);
    // Only the first tooltip counts; CR LF break its lines.
    void SetTooltipText(const std::u16string& text);
    // A left press posts the command when click notification is on.
    void SetClickCommand(bool notify, uint32_t commandId);
    // A click (press and release on the label) posts this command when it is not 0.
    void SetNotifyCommand(uint32_t commandId);

    int FontHeight() const { return m_fontHeight; }
    const QFont* LabelFont() const { return m_font ? &*m_font : nullptr; }
    COLORREF BackgroundColour() const { return m_backColour; }
    // The layout of the last paint.
    const LabelLayout& LastLayout() const { return m_layout; }

signals:
    // A command posted to the owner (delivered after the event that caused it).
    void CommandPosted(uint32_t commandId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Post(uint32_t commandId);

    bool m_clickNotify = false;
    uint32_t m_clickCommand = 0;
    int m_fontHeight = 0;
    uint16_t m_iconWidth = 0, m_iconHeight = 0;
    int m_iconTop = 0, m_iconLeft = 0;
    uint32_t m_notifyCommand = 0;
    std::u16string m_text;
    std::optional<QFont> m_font;
    QIcon m_icon;
    std::optional<QCursor> m_cursor;
    Alignment m_alignment = AlignLeft;
    COLORREF m_backColour;
    COLORREF m_textColour = 0;
    bool m_hasTooltip = false;
    int m_textOffset = 0;
    bool m_autoCentre = true;
    LabelLayout m_layout;
};
