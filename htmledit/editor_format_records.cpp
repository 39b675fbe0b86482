// Format records of the editor: the cached format state of the selection, reading and applying
// a format record (a formatting token), and the conversion of CSS font sizes to HTML sizes.
#include "htmledit/html_editor.h"

#include "htmledit/font_info.h"
#include "htmledit/font_sizes.h"
#include "htmledit/inline_style.h"
#include "htmledit/style_text.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_style.h"
#include "system/text_size.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void HtmlEditor::RefreshFormatState(HtmlTextRange* range)
{
    if (m_editMode != 1)
        return;
    // The range may be the selection's own, which the reads below refresh: it stays alive.
    const HtmlTextRangePtr selection = m_selectionRange;
    GetBold(true);
    GetItalic(true);
    GetUnderline(true);
    GetStrikeThrough(true);
    GetSubscript(true);
    GetSuperscript(true);
    std::u16string face;
    if (GetFontName(face, true) == S_OK)
        m_fmtFontName = face;
    int size = 0;
    // The size read here goes to a local that is then dropped; the range checks below look only at
    // m_fmtFontSize.
    GetFontSize(size, true, range);
    int colour = 0;
    if (GetForeColor(colour, true) == S_OK)
        m_fmtForeColor = colour;
    // The queries stop at the first that returns nonzero, so full justification is asked for only
    // when left, center and right all return 0.
    if (GetJustifyLeft(true) == 0 && GetJustifyCenter(true) == 0 && GetJustifyRight(true) == 0)
        GetJustifyFull(true);
    if (m_fmtFontName.empty())
        m_fmtFontName = m_defaultFontName;
    // A cached size outside the levels 1 to 7 is taken from the inline font-size of the first line
    // in the range that has an inline style; without a range this step is skipped.
    if ((m_fmtFontSize < 1 || m_fmtFontSize > 7) && range != nullptr) {
        STR_HTML_FORMAT format;
        ReadDivFontStyle(range, format);
        m_fmtFontSize = CssFontSizeToHtmlSize(format.fontSizeText, true);
    }
    // Still out of range, for example because there was no range, the size falls back to the
    // default level.
    if (m_fmtFontSize < 1 || m_fmtFontSize > 7)
        m_fmtFontSize = m_defaultFontSize;
}

namespace {

// a × b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1 instead of dividing; for example MulDiv(-16, 72, 96) is -1152 / 96 =
    // -12, and MulDiv(-7, 1, 2) is -3.5, which rounds to -4.
    if (c == 0)
        return -1;
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// The CSS font size the element itself sets: a FONT element's size (its style's or its SIZE
// level's), another element's inline style; empty where it sets none.
std::u16string OwnFontSizeText(const HtmlElementPtr& element, const std::vector<int>& pointSizes)
{
    // The tag is compared case-insensitively. A FONT element answers only from its font info and
    // never falls through to the inline-style read below.
    if (EqualsNoCaseW(GetElementTagName(element), u"FONT")) {
        STR_HTML_FONT_INFO info;
        info.pointSizes = pointSizes;
        ReadElementFontInfo(element, info);
        return info.size;
    }
    HtmlVariant value;
    return GetStyleFontSize(InlineStyleOf(element), value) ? value.text : std::u16string();
}

std::int16_t FormatFlag(bool on)
{
    return on ? kFormatOn : kFormatOff;
}

// Ties the command name used with QueryState and Exec, the editor command id used at a caret, and
// the record flag it fills. Reading and applying walk the same six entries in the same order.
struct StyleCommand {
    const char16_t* name;
    int id;
    std::int16_t STR_HTML_FORMAT::*flag;
};

const StyleCommand kStyleCommands[] = {
    {u"Bold", EditCommandBold, &STR_HTML_FORMAT::bold},
    {u"Italic", EditCommandItalic, &STR_HTML_FORMAT::italic},
    {u"Underline", EditCommandUnderline, &STR_HTML_FORMAT::underline},
    {u"StrikeThrough", EditCommandStrikeThrough, &STR_HTML_FORMAT::strikeThrough},
    {u"Subscript", EditCommandSubscript, &STR_HTML_FORMAT::subscript},
    {u"Superscript", EditCommandSuperscript, &STR_HTML_FORMAT::superscript},
};

// Writes "r.g.b" starting from the low byte, so 0x00FF8040 gives "64.128.255"; the high byte
// matters only for the 0xFF000000 value, which gives an empty field.
std::u16string ColourText(std::uint32_t colour)
{
    if (colour == 0xFF000000u)
        return {};
    const std::string text = std::to_string(colour & 0xFF) + "." + std::to_string((colour >> 8) & 0xFF) + "." +
                             std::to_string((colour >> 16) & 0xFF);
    return std::u16string(text.begin(), text.end());
}

} // namespace

// Without a range, works on a duplicate of the refreshed selection, and leaves the record
// untouched when there is none. Font and colour are overwritten only when their query returns
// text, so an empty answer keeps what the caller put in.
void HtmlEditor::ReadRangeFormat(HtmlTextRange* range, STR_HTML_FORMAT& format, bool force)
{
    HtmlTextRangePtr copy;
    if (range == nullptr) {
        RefreshSelectionRange();
        copy = m_selectionRange ? m_selectionRange->Duplicate() : nullptr;
        if (!copy)
            return;
        range = copy.get();
    }
    // A forced read, or a range holding text, queries the live command states; otherwise the
    // cached state below fills the record.
    if (force || GetRangeTextLength(range) > 0) {
        HtmlCommands& commands = m_view->Commands();
        for (const StyleCommand& command : kStyleCommands)
            format.*command.flag = FormatFlag(commands.QueryState(*range, command.name));
        // When the walk up from the range's start finds no sizing element, BODY or DIV, htmlSize
        // keeps the caller's value.
        GetFontSizeAt(range, format.htmlSize, nullptr);
        const std::u16string face = commands.QueryValue(*range, u"FontName");
        if (!face.empty())
            format.font = face;
        const std::u16string colour = commands.QueryValue(*range, u"ForeColor");
        if (!colour.empty())
            format.colour = HtmlToColor(colour);
        return;
    }
    // Outside edit mode 1 the refresh does nothing, so the record gets whatever the cache last
    // held.
    RefreshFormatState(range);
    format.font = m_fmtFontName;
    format.htmlSize = m_fmtFontSize;
    format.colour = static_cast<std::uint32_t>(m_fmtForeColor);
    // The cached states are 1 for on; the record's flags are -1.
    format.bold = FormatFlag(m_fmtBold != 0);
    format.italic = FormatFlag(m_fmtItalic != 0);
    format.underline = FormatFlag(m_fmtUnderline != 0);
    format.strikeThrough = FormatFlag(m_fmtStrikeThrough != 0);
    format.subscript = FormatFlag(m_fmtSubscript != 0);
    format.superscript = FormatFlag(m_fmtSuperscript != 0);
}

// Does nothing outside edit mode 1, without a document, without a selection, or when the selection
// kind is 2. Every change up to Close goes into one undo unit.
void HtmlEditor::ApplyFormattingToken(const STR_HTML_FORMAT& token)
{
    if (m_editMode != 1 || !GetHtmlDocument())
        return;
    RefreshSelectionRange();
    if (!m_selectionRange || m_selectionKind == 2)
        return;
    // Measured once, before any change: under 1 (a caret) the values go through the editor's own
    // setters and commands, otherwise commands run on the selection range.
    const int length = GetRangeTextLength(m_selectionRange.get());
    EditorUndoUnit unit(*this, EditorUndoTitle::ApplyFormattingToken);
    HtmlCommands& commands = m_view->Commands();
    if (!token.font.empty()) {
        if (length < 1) {
            SetFontName(token.font);
        } else {
            const HtmlTextRangePtr range = m_selectionRange;
            commands.Exec(*range, u"FontName", token.font);
        }
    }
    // A record without a size (0) leaves the size as it is, and so does one whose size the
    // selection shows already: writing it again would put the table's size of its level in
    // place of the text's own (48 pixels, read as 7, would become 32 points).
    if (token.htmlSize >= 1 && token.htmlSize <= 7 && !ShowsFontSize(*m_selectionRange, token.htmlSize))
        SetFontSize(token.htmlSize);
    // SetFontSize may reselect text, so the selection is read again. If it is gone, the unit
    // closes and colour and styles are skipped.
    RefreshSelectionRange();
    const HtmlTextRangePtr range = m_selectionRange;
    if (!range) {
        unit.Close();
        return;
    }
    // The colour is written on every call; unlike font and size, no value of it leaves the colour
    // as it was.
    if (length < 1) {
        SetForeColor(static_cast<int>(token.colour));
    } else {
        commands.Exec(*range, u"ForeColor", ColorToHtml(token.colour, true));
    }
    // Exec and the caret command toggle, so each runs only where the state differs from the wanted
    // one. Any flag other than kFormatOff counts as on: bold set to kFormatOn on text that is not
    // bold runs "Bold" once.
    for (const StyleCommand& command : kStyleCommands) {
        const bool wanted = token.*command.flag != kFormatOff;
        if (commands.QueryState(*range, command.name) == wanted)
            continue;
        if (length < 1)
            ExecIfEnabled(command.id, kCommandAvailable, CommandOptionDefault);
        else
            commands.Exec(*range, command.name);
    }
    // The range is reselected before the unit closes, and the change is announced only after it is
    // closed.
    m_view->Selection().SelectText(*range);
    unit.Close();
    NotifyFormatChanged(range.get());
}

// A given element skips the range. Otherwise a duplicate collapsed to its start is used, so the
// caller's range is not moved. The size stays as passed when there is no range and no selection.
void HtmlEditor::GetFontSizeAt(HtmlTextRange* range, int& size, const HtmlElementPtr& element)
{
    HtmlElementPtr current = element;
    if (!current) {
        HtmlTextRangePtr copy;
        if (range != nullptr) {
            copy = range->Duplicate();
        } else {
            RefreshSelectionRange();
            copy = m_selectionRange ? m_selectionRange->Duplicate() : nullptr;
        }
        if (!copy)
            return;
        copy->Collapse(true);
        current = copy->ParentElement();
    }
    // The point table is filled lazily on first use, here and in the conversions below.
    if (m_fontSizePoints.empty())
        InitFontSizePoints(m_fontSizePoints);
    // The nearest element that sets a size gives it (a SPAN's style as well as a FONT's); a
    // line or the body that sets none stands for the default size.
    for (; current; current = current->ParentElement()) {
        const std::u16string text = OwnFontSizeText(current, m_fontSizePoints);
        if (!text.empty()) {
            size = CssFontSizeToHtmlSize(text, true);
            return;
        }
        const std::u16string tag = GetElementTagName(current);
        // For example, text in a B inside a DIV without a size: the B sets none, and the DIV ends
        // the walk with the default size.
        if (EqualsNoCaseW(tag, u"BODY") || EqualsNoCaseW(tag, u"DIV")) {
            size = m_defaultFontSize;
            return;
        }
    }
}

// Sizes are compared as levels, so two different CSS sizes that convert to the same level count as
// equal.
bool HtmlEditor::ShowsFontSize(const HtmlTextRange& range, int level)
{
    int size = 0;
    // The const_cast only fits the signature: GetFontSizeAt works on a duplicate and does not move
    // the range.
    GetFontSizeAt(const_cast<HtmlTextRange*>(&range), size, nullptr);
    if (size != level)
        return false;
    // Past the start, every element that starts within the range and sets a size of its own
    // sets this one (those around the start gave the size read there).
    const HtmlTextRangePtr start = range.Duplicate();
    start->Collapse(true);
    // The start's ancestors are collected first so that the scan below can skip them with a linear
    // search.
    std::vector<HtmlElementPtr> aroundStart;
    for (HtmlElementPtr up = start->ParentElement(); up; up = up->ParentElement())
        aroundStart.push_back(up);
    for (const HtmlElementPtr& element : ElementsOverlappingRange(range, u"*")) {
        if (std::find(aroundStart.begin(), aroundStart.end(), element) != aroundStart.end())
            continue;
        const std::u16string text = OwnFontSizeText(element, m_fontSizePoints);
        // An element with no size of its own is ignored. For a range read as 3, one that converts
        // to 5 makes the answer false.
        if (!text.empty() && CssFontSizeToHtmlSize(text, true) != level)
            return false;
    }
    return true;
}

// Only the first line with an inline style is read and later ones are ignored. If that style has
// no font-size, htmlSize gets the conversion of an empty size, the default level.
void HtmlEditor::ReadDivFontStyle(HtmlTextRange* range, STR_HTML_FORMAT& format)
{
    std::vector<STR_HTML_BLOCK> lines;
    CollectDivElements(lines, 0, range);
    for (const STR_HTML_BLOCK& line : lines) {
        const HtmlStylePtr style = InlineStyleOf(line.element);
        if (!style)
            continue;
        ReadElementFontStyle(style, format);
        format.htmlSize = CssFontSizeToHtmlSize(format.fontSizeText, true);
        break;
    }
    ReleaseBlockList(lines);
}

void HtmlEditor::ApplyBodyBaseStyle(STR_HTML_FORMAT& format)
{
    // The first style sheet's text replaces the body's inline cssText and is then read back.
    // Nothing is done when the text is missing or empty, there is no body, or the write fails.
    std::u16string css;
    if (!GetFirstStyleSheetText(css) || css.empty())
        return;
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlStylePtr style = InlineStyleOf(document ? document->Body() : nullptr);
    if (!style || style->PutCssText(css) != S_OK)
        return;
    ReadElementFontStyle(style, format);
    format.htmlSize = CssFontSizeToHtmlSize(format.fontSizeText, true);
}

// Trims the text, then accepts "px" and "pt" suffixes case-insensitively, percentages and
// font-size keywords. Anything else, empty text included, gives the default level. For example
// "16px" at 96 log pixels becomes 12 points, then the level the point table gives.
int HtmlEditor::CssFontSizeToHtmlSize(const std::u16string& size, bool plusOne)
{
    int result = m_defaultFontSize;
    if (m_fontSizePoints.empty())
        InitFontSizePoints(m_fontSizePoints);
    const std::u16string text = TrimHtmlSpace(size);
    if (EndsWithNoCase(text, u"px")) {
        const int points = PixelsToPoints(TextToInt(text.substr(0, text.size() - 2)));
        result = FontSizeToTextSizeLevel(points, m_fontSizePoints, plusOne);
    } else if (EndsWithNoCase(text, u"pt")) {
        result = FontSizeToTextSizeLevel(TextToInt(text.substr(0, text.size() - 2)), m_fontSizePoints, plusOne);
    } else if (!text.empty() && text.back() == u'%') {
        result = ZoomToTextSizeLevel(static_cast<int>(TextToLong(text.substr(0, text.size() - 1))), plusOne);
    } else if (IsFontSizeKeyword(text)) {
        result = FontSizeKeywordToNumber(text, plusOne);
    }
    return result;
}

int HtmlEditor::PixelsToPoints(int pixels)
{
    // Both signs are rounded the same way as negatives, then made positive: 16 px at 96 gives -12,
    // so 12, and 17 px gives -12.75, so 13. With 0 log pixels, MulDiv's -1 comes out as 1.
    const int value = MulDiv(-std::abs(pixels), 72, GetSystemLogPixels());
    return std::abs(value);
}

int HtmlEditor::PointsToPixels(int points)
{
    // 12 points at 96 log pixels give 16 pixels; 11 points give 14.67, rounded to 15.
    return std::abs(MulDiv(points, GetSystemLogPixels(), 72));
}

HRESULT HtmlEditor::SetComposeSettings(const std::u16string& face, const int& size, std::uint32_t fore,
                                       std::uint32_t back, const bool& bold, const bool& italic,
                                       const bool& underline)
{
    // Outside edit mode 1 this returns S_FALSE without running the command.
    if (m_editMode != 1)
        return S_FALSE;
    // The text is bold, italic and underline as 0 or 1, then the size, fore colour, back colour
    // and face, comma-separated. Bold at size 3, fore 0x00FF0000 and back 0xFF000000 gives
    // "1,0,0,3,0.0.255,," followed by the face.
    const std::string flags = std::to_string(bold ? 1 : 0) + "," + std::to_string(italic ? 1 : 0) + "," +
                              std::to_string(underline ? 1 : 0) + "," + std::to_string(size) + ",";
    const std::u16string text = std::u16string(flags.begin(), flags.end()) + ColourText(fore) + u"," +
                                ColourText(back) + u"," + face;
    return ExecIfEnabledText(EditCommandComposeSettings, &text, kCommandAvailable, CommandOptionDefault);
}
