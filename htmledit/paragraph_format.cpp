/*
 * Reads and writes an element's paragraph formatting through its inline style object. Each setter
 * fetches the style with InlineStyleOf, returns false when there is none, and writes or clears CSS
 * properties. Each reader turns property text back into numbers or codes. Alignment keywords map
 * to codes 1 to 4 through AlignKeywordToCode, and pixel measures are parsed by PixelText or
 * EndsWithNoCase. A value is cleared either by writing a null variant or through
 * RemoveDeclarations, which rewrites the whole css text; no state is kept between calls.
 */
#include "htmledit/paragraph_format.h"

#include "htmledit/inline_style.h"
#include "htmledit/style_text.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/split.h"
#include "text/trim.h"

#include <list>
#include <string>
#include <vector>

namespace {

// Widens the ASCII digits of std::to_string one by one, so -12 becomes u"-12".
std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A pixel measure's number: lower case, trailing "p" and "x" removed, read with its size.
int PixelText(std::u16string text)
{
    // Any run of trailing "p" and "x" letters goes, so "12PX" and "12pxp" both give "12"; other
    // units such as "em" stay on the text that reaches TextToInt.
    text = ToLowerW(text);
    while (!text.empty() && (text.back() == u'p' || text.back() == u'x'))
        text.pop_back();
    // An empty text, as from "px" alone, reads 0 without calling TextToInt.
    return text.empty() ? 0 : TextToInt(text, true);
}

// Returns 0 when the element has no inline style or the property cannot be read; otherwise the
// property's text goes through PixelText.
int ReadPixels(const HtmlElementPtr& element, const char16_t* property)
{
    HtmlStylePtr style = InlineStyleOf(element);
    HtmlVariant value;
    if (!style || style->GetVariant(property, value) != S_OK)
        return 0;
    return PixelText(value.TextMember());
}

// Case-blind suffix test; rest is written only on a match, so "12PX" with "px" gives "12" while
// "12em" leaves rest as it was.
bool EndsWithNoCase(const std::u16string& text, const std::u16string& suffix, std::u16string& rest)
{
    if (text.size() < suffix.size() || CompareNoCaseW(RightW(text, suffix.size()), suffix) != 0)
        return false;
    rest = text.substr(0, text.size() - suffix.size());
    return true;
}

// Sides 0, 5 and 7 have no single name and give null, which callers turn into 0 or false.
const char16_t* SideName(int side)
{
    switch (side) {
    case BorderLeft: return u"left";
    case BorderRight: return u"right";
    case BorderTop: return u"top";
    case BorderBottom: return u"bottom";
    default: return nullptr;
    }
}

// Passes the style's whole css text through FilterStyleDeclarations with the prefix and writes the
// result back as the complete css text, so the prefix covers every declaration that starts with it
// in one step.
void RemoveDeclarations(const HtmlStylePtr& style, const std::u16string& prefix)
{
    std::u16string css = GetStyleCssText(style);
    FilterStyleDeclarations(css, prefix);
    style->PutCssText(css);
}

} // namespace

int AlignKeywordToCode(const std::u16string& text)
{
    // The index plus one is the code, so the list's order must stay left, center, right, justify
    // to match codes 1 to 4; an empty or unknown word gives AlignNone.
    static const char16_t* const kKeywords[] = {u"left", u"center", u"right", u"justify"};
    for (int i = 0; i < 4; ++i) {
        if (CompareNoCaseW(text, kKeywords[i]) == 0)
            return i + 1;
    }
    return AlignNone;
}

void ParseRgbColor(const std::u16string& text, int& red, int& green, int& blue)
{
    std::u16string copy = text;
    // Only the text between the first "(" and the next ")" is split, so "rgb(10,20,30)" gives the
    // parts "10", "20" and "30"; without brackets the whole text is split.
    const size_t open = copy.find(u'(');
    if (open != std::u16string::npos)
        copy.erase(0, open + 1);
    const size_t close = copy.find(u')');
    if (close != std::u16string::npos)
        copy.resize(close);
    const std::vector<std::u16string> parts = SplitToVector(copy, u",", false);
    // With fewer than three parts the outputs keep their earlier values; a fourth part is ignored.
    if (parts.size() < 3)
        return;
    red = TextToInt(parts[0]);
    green = TextToInt(parts[1]);
    blue = TextToInt(parts[2]);
}

int GetElementTextAlignCode(const HtmlElementPtr& element, const bool& clear)
{
    HtmlStylePtr style = InlineStyleOf(element);
    std::u16string align;
    // An element with no text-align reads as 0.
    if (!GetStyleTextAlign(style, align))
        return AlignNone;
    int code = AlignKeywordToCode(align);
    // Justify counts as no alignment here and so is never cleared; only codes 1 to 3 are removed
    // when clear is set. For example, "center" returns 2 and leaves text-align empty.
    if (code == AlignJustify)
        code = AlignNone;
    if (code != AlignNone && clear)
        style->PutText(u"text-align", u"");
    return code;
}

bool SetElementTextAlign(const HtmlElementPtr& element, const int& code)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    static const char16_t* const kKeywords[] = {u"left", u"center", u"right", u"justify"};
    // Codes outside 1 to 4 write an empty text-align, which clears it.
    style->PutText(u"text-align", code >= AlignLeft && code <= AlignJustify ? kKeywords[code - 1] : u"");
    // Justify also sets the word spacing rule and a left-aligned last line; any other code clears
    // both, so switching away from justify leaves neither behind.
    if (code == AlignJustify) {
        style->PutText(u"text-justify", u"inter-word");
        style->PutText(u"text-align-last", u"left");
    } else {
        style->PutText(u"text-justify", u"");
        style->PutText(u"text-align-last", u"");
    }
    return true;
}

int GetElementIndent(const HtmlElementPtr& element)
{
    return ReadPixels(element, u"margin-left");
}

bool SetElementIndent(const HtmlElementPtr& element, const int& pixels)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    // A null variant drops the margin, so 0 leaves no "0px" behind; 24 writes "24px".
    style->PutVariant(u"margin-left", pixels == 0 ? HtmlVariant::Null() : HtmlVariant::Text(Decimal(pixels) + u"px"));
    return true;
}

bool SetElementWidth(const HtmlElementPtr& element, const int& percent)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    // Width is expressed as a right margin: 80 percent gives "20%". A percent of 0 gives 100, and
    // -5 gives 105, which is reset to 0; both end as no margin, as does 100 percent.
    int margin = 100 - percent;
    if (margin < 0 || margin > 100)
        margin = 0;
    style->PutVariant(u"margin-right", margin == 0 || margin == 100 ? HtmlVariant::Null()
                                                                    : HtmlVariant::Text(Decimal(margin) + u"%"));
    return true;
}

bool SetElementLineSpacing(const HtmlElementPtr& element, const int& pixels)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    style->PutVariant(u"line-height", pixels == 0 ? HtmlVariant::NullText() : HtmlVariant::Text(Decimal(pixels) + u"px"));
    return true;
}

int GetElementBorderWidth(const HtmlElementPtr& element, const int& side)
{
    // Sides without a single name read 0 without touching the style.
    const char16_t* name = SideName(side);
    if (name == nullptr)
        return 0;
    return ReadPixels(element, (u"border-" + std::u16string(name) + u"-width").c_str());
}

bool SetElementBorder(const HtmlElementPtr& element, const STR_HTML_BORDER& border, const int& side, const int& width)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    // All values are built before the side is examined; for side 7 each recursive call rebuilds
    // them from the same record and width.
    const bool draw = width > 0;
    const HtmlVariant widthValue = draw ? HtmlVariant::Text(Decimal(width) + u"px") : HtmlVariant::Null();
    const HtmlVariant lineStyle = HtmlVariant::Text(border.lineStyle == LineDashed   ? u"dashed"
                                                    : border.lineStyle == LineDotted ? u"dotted"
                                                                                     : u"solid");
    const HtmlVariant colour = draw ? HtmlVariant::Text(u"rgb(" + Decimal(border.red) + u"," + Decimal(border.green) +
                                                        u"," + Decimal(border.blue) + u")")
                                    : HtmlVariant::Null();
    const HtmlVariant padding = draw ? HtmlVariant::Text(u"1px") : HtmlVariant::Null();
    // Side 0, or all sides with nothing to draw, clears the padding shorthand and every
    // declaration beginning with "border".
    if (side == BorderNone || (side == BorderAll && !draw)) {
        style->PutText(u"padding", u"");
        RemoveDeclarations(style, u"border");
        return true;
    }
    if (side == BorderAll) {
        // Each of sides 1 to 4 is written by a recursive call, so all four get the same width,
        // colour and line style.
        for (int each = BorderLeft; each <= BorderBottom; ++each)
            SetElementBorder(element, border, each, width);
        return true;
    }
    const char16_t* name = SideName(side);
    // Side 5 and any other unnamed side end here with false, nothing having been written.
    if (name == nullptr)
        return false;
    const std::u16string prefix = u"border-" + std::u16string(name);
    // Drawing a side adds 1px of padding on it, and removing the side nulls that padding. For
    // example, top with width 2 and red 255 writes padding-top 1px, border-top-color rgb(255,0,0),
    // border-top-width 2px and border-top-style solid.
    style->PutVariant(u"padding-" + std::u16string(name), padding);
    if (draw) {
        style->PutVariant(prefix + u"-color", colour);
        style->PutVariant(prefix + u"-width", widthValue);
        style->PutText(prefix + u"-style", lineStyle.text);
    } else {
        // Without a width, the side's declarations go through RemoveDeclarations rather than being
        // nulled one by one.
        RemoveDeclarations(style, prefix);
    }
    return true;
}

bool SetElementOutline(const HtmlElementPtr& element, const std::u16string& text)
{
    HtmlStylePtr style = InlineStyleOf(element);
    // True only when the style exists and the write returns S_OK.
    return style && style->PutText(u"outline", text) == S_OK;
}

void ReadHorizontalRuleStyle(const HtmlElementPtr& element, STR_HTML_RULE& rule)
{
    HtmlStylePtr style = InlineStyleOf(element);
    // Every field whose property is absent keeps its value, so an unstyled line leaves the
    // record's defaults.
    if (!style)
        return;
    HtmlVariant value;
    std::u16string text;
    std::u16string number;
    // Height sets thickness only when given in pixels, and width sets the percent only when it
    // ends in "%"; a width of "50px" is ignored.
    if (GetStyleHeight(style, value) && EndsWithNoCase(value.text, u"px", number))
        rule.thickness = TextToInt(number);
    if (GetStyleWidth(style, value) && EndsWithNoCase(value.text, u"%", number))
        rule.width = TextToInt(number);
    if (GetStyleTextAlign(style, text))
        rule.alignment = AlignKeywordToCode(text);
    // The background colour fills the line colour first; a top border colour read below overwrites
    // it.
    if (GetStyleBackgroundColor(style, value))
        ParseRgbColor(value.text, rule.lineRed, rule.lineGreen, rule.lineBlue);
    if (GetStyleBorderStyle(style, text)) {
        // Only the three exact border-style texts count as borders; for example, "solid none
        // dotted" sets LineDotted. Any other text resets the flag to 0, though a top or bottom
        // border colour or a top border width read later sets it back to 1.
        rule.drawnWithBorders = 1;
        if (CompareNoCaseW(text, u"solid none dashed") == 0)
            rule.lowerStyle = LineDashed;
        else if (CompareNoCaseW(text, u"solid none dotted") == 0)
            rule.lowerStyle = LineDotted;
        else if (CompareNoCaseW(text, u"solid none solid") == 0)
            rule.lowerStyle = LineSolid;
        else
            rule.drawnWithBorders = 0;
    }
    if (GetStyleBorderTopColor(style, value)) {
        rule.drawnWithBorders = 1;
        ParseRgbColor(value.text, rule.lineRed, rule.lineGreen, rule.lineBlue);
    }
    // The bottom border colour is the only source of the lower colour fields.
    if (GetStyleBorderBottomColor(style, value)) {
        rule.drawnWithBorders = 1;
        ParseRgbColor(value.text, rule.lowerRed, rule.lowerGreen, rule.lowerBlue);
    }
    // A top border width in pixels overrides the thickness taken from the height.
    if (GetStyleBorderTopWidth(style, value)) {
        rule.drawnWithBorders = 1;
        if (EndsWithNoCase(value.text, u"px", number))
            rule.thickness = TextToInt(number);
    }
}

bool ReadElementFormat(const HtmlElementPtr& element, STR_HTML_FORMAT& format)
{
    if (!element)
        return false;
    // An absent "align" reads as no alignment.
    std::u16string align;
    element->GetAttribute(u"align", align);
    format.alignment = AlignKeywordToCode(align);
    // Justify from the attribute is stored as no alignment, as in GetElementTextAlignCode.
    if (format.alignment == AlignJustify)
        format.alignment = AlignNone;
    // An empty class name keeps the format's earlier class name, while the style text is always
    // replaced.
    const std::u16string className = GetElementClassName(element);
    if (!className.empty())
        format.className = className;
    HtmlStylePtr style = InlineStyleOf(element);
    format.styleText = GetStyleCssText(style);
    ReadElementFontStyle(style, format);
    // Returns true for every non-null element, whether or not it has an inline style.
    return true;
}
