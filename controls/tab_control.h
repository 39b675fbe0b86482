#pragma once
// A tab bar that draws its captions itself: the selected tab's caption centred in the tab in
// one colour and font, the others at the bottom of their tabs in another, an optional icon
// before the caption, on a background of its own colour.

#include "system/text_size.h"

#include <QFont>
#include <QRect>
#include <QTabBar>

#include <optional>

// Where one tab's caption goes.
struct TabCaptionPlace
{
    QRect textRect;
    Qt::Alignment alignment;
    QPoint iconAt; // where the icon's top-left corner goes, when the tab has one
};
// The place of the caption in the tab's rectangle; edge is the width of a raised edge, the
// icon's size is empty without an icon, spaceWidth the width of a blank in the caption's font.
TabCaptionPlace PlaceTabCaption(const QRect& tabRect, bool selected, int edge, const QSize& iconSize, int spaceWidth);
// Captions are cut to this many characters.
inline constexpr int kTabCaptionLength = 62;
// The caption as the tab shows it: cut to the length above before the character that crosses
// it, never inside a surrogate pair or between a letter and its marks.
QString ShownTabCaption(const QString& caption);

class CTabCtrlEx final : public QTabBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTabCtrlEx)

public:
    explicit CTabCtrlEx(QWidget* parent = nullptr);

    // Colours as 0x00BBGGRR values.
    void SetColors(COLORREF selectedText, COLORREF otherText, COLORREF background);
    // The bar's own font, which sizes the tabs, becomes the larger of the two.
    void SetFonts(const QFont& selected, const QFont& other);
    // Both fonts made from the bar's font with these weights (400 normal, 700 bold) and styles;
    // the bolder one sizes the tabs.
    void SetFontStyles(int selectedWeight, bool selectedItalic, bool selectedUnderline, int otherWeight,
                       bool otherItalic, bool otherUnderline);

    COLORREF SelectedTextColor() const { return m_crSelectedText; }
    COLORREF OtherTextColor() const { return m_crOtherText; }
    COLORREF BackgroundColor() const { return m_crBackground; }
    // The caption's place in tab index as it is drawn now.
    TabCaptionPlace CaptionPlace(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int EdgeWidth() const;

    COLORREF m_crSelectedText = 0xFF0000; // blue
    COLORREF m_crOtherText = 0x323232;    // dark grey
    COLORREF m_crBackground;
    std::optional<QFont> m_selectedFont;
    std::optional<QFont> m_otherFont;
};
