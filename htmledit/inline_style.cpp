/*
 * Reads, writes and clears single CSS properties of an element's inline style and its runtime
 * style, through the style objects that InlineStyleOf and RuntimeStyleOf return. The getters all
 * go through two helpers that count a property as set only when the style exists, the read returns
 * S_OK and the text is not empty. The setters report success as S_OK from the style.
 * CopyMissingFontProperties fills in only the font properties that the destination lacks, taking
 * them from the source. The runtime background colour functions pass S_FALSE or the style's own
 * HRESULT back to the caller.
 */
#include "htmledit/inline_style.h"

#include "htmledit/font_sizes.h"
#include "htmledit/style_text.h"

namespace {

// The value is cleared first, so a null style or a failed read leaves it empty rather than holding
// an earlier text. False therefore means either "not set" or "not read".
bool ReadText(const HtmlStylePtr& style, const char16_t* property, std::u16string& value)
{
    value.clear();
    return style && style->GetText(property, value) == S_OK && !value.empty();
}

// An empty text member counts as not set, whatever else the variant holds.
bool ReadVariant(const HtmlStylePtr& style, const char16_t* property, HtmlVariant& value)
{
    value = HtmlVariant();
    return style && style->GetVariant(property, value) == S_OK && !value.TextMember().empty();
}

} // namespace

// Each name is passed in its CSS form, for example "font-family", and a false return leaves the
// value empty.
bool GetStyleFont(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"font", v); }
bool GetStyleFontFamily(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"font-family", v); }
bool GetStyleFontWeight(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"font-weight", v); }
bool GetStyleFontStyle(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"font-style", v); }
bool GetStyleFontSize(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"font-size", v); }
bool GetStyleBackground(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"background", v); }
bool GetStyleBackgroundColor(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"background-color", v); }
bool GetStyleColor(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"color", v); }
bool GetStyleBorderLeft(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"border-left", v); }
bool GetStyleBorderTopWidth(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"border-top-width", v); }
bool GetStyleBorderTopColor(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"border-top-color", v); }
bool GetStyleBorderBottomColor(const HtmlStylePtr& s, HtmlVariant& v)
{
    return ReadVariant(s, u"border-bottom-color", v);
}
bool GetStyleBorderStyle(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"border-style", v); }
bool GetStylePaddingLeft(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"padding-left", v); }
bool GetStyleTextAlign(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"text-align", v); }
bool GetStyleTextIndent(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"text-indent", v); }
bool GetStyleDisplay(const HtmlStylePtr& s, std::u16string& v) { return ReadText(s, u"display", v); }
bool GetStyleHeight(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"height", v); }
bool GetStyleWidth(const HtmlStylePtr& s, HtmlVariant& v) { return ReadVariant(s, u"width", v); }

std::u16string GetElementStyleText(const HtmlElementPtr& element)
{
    return GetStyleCssText(InlineStyleOf(element));
}

bool SetElementStyleText(const HtmlElementPtr& element, const std::u16string& text)
{
    HtmlStylePtr style = InlineStyleOf(element);
    return style && style->PutCssText(text) == S_OK;
}

bool SetElementFontFamily(const HtmlElementPtr& element, const std::u16string& text)
{
    HtmlStylePtr style = InlineStyleOf(element);
    return style && style->PutText(u"font-family", text) == S_OK;
}

bool SetElementFontSize(const HtmlElementPtr& element, const std::u16string& text)
{
    HtmlStylePtr style = InlineStyleOf(element);
    return style && style->PutVariant(u"font-size", HtmlVariant::Text(text)) == S_OK;
}

bool SetElementColor(const HtmlElementPtr& element, const std::u16string& text)
{
    HtmlStylePtr style = InlineStyleOf(element);
    return style && style->PutVariant(u"color", HtmlVariant::Text(text)) == S_OK;
}

// For example, 12 with FontSizePoints gives "12pt" and with FontSizePixels gives "12px". With
// FontSizeKeyword the number is taken as a size code, and ConvertFontSizeName's name replaces the
// digits. Any other unit writes the bare digits, such as "12".
bool SetElementFontSizeValue(const HtmlElementPtr& element, const int& number, const int& unit)
{
    const std::string digits = std::to_string(number);
    std::u16string text(digits.begin(), digits.end());
    if (unit == FontSizePoints)
        text += u"pt";
    else if (unit == FontSizePixels)
        text += u"px";
    else if (unit == FontSizeKeyword)
        text = ConvertFontSizeName(static_cast<short>(number), false);
    return SetElementFontSize(element, text);
}

// Returns false only when the element has no inline style. An unknown code clears nothing and
// returns true. The face is cleared with an empty text; the size and colour are cleared with a
// null text variant.
bool ClearElementFontProperty(const HtmlElementPtr& element, const int& code)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    switch (code) {
    case FontPropertyFace: return style->PutText(u"font-family", u"") == S_OK;
    case FontPropertySize: return style->PutVariant(u"font-size", HtmlVariant::NullText()) == S_OK;
    case FontPropertyColour: return style->PutVariant(u"color", HtmlVariant::NullText()) == S_OK;
    default: return true;
    }
}

void CopyMissingFontProperties(const HtmlStylePtr& source, const HtmlStylePtr& destination)
{
    if (!source || !destination)
        return;
    // Both strings are reused for each read, which is possible because ReadText clears them every
    // time.
    std::u16string from;
    std::u16string to;
    if (!GetStyleFont(destination, to) && GetStyleFont(source, from)) {
        // The shorthand resets the font longhands: the destination's own are put back after
        // it, so that they still hold.
        std::vector<CssDeclaration> own;
        for (const CssDeclaration& d : destination->Declarations()) {
            if (d.name == u"font-size" || d.name == u"font-family" || d.name == u"font-weight" ||
                d.name == u"font-style" || d.name == u"font-variant" || d.name == u"line-height")
                own.push_back(d);
        }
        destination->PutText(u"font", from);
        for (const CssDeclaration& d : own)
            destination->PutText(d.name, d.value);
    }
    // The longhands are checked after the shorthand has been applied. A property that the
    // shorthand or the put-back declarations just set therefore counts as the destination's own,
    // and the source's value does not overwrite it.
    HtmlVariant fromSize;
    HtmlVariant toSize;
    if (!GetStyleFontSize(destination, toSize) && GetStyleFontSize(source, fromSize))
        destination->PutVariant(u"font-size", fromSize);
    if (!GetStyleFontFamily(destination, to) && GetStyleFontFamily(source, from))
        destination->PutText(u"font-family", from);
    if (!GetStyleFontWeight(destination, to) && GetStyleFontWeight(source, from))
        destination->PutText(u"font-weight", from);
    if (!GetStyleFontStyle(destination, to) && GetStyleFontStyle(source, from))
        destination->PutText(u"font-style", from);
}

// A null element does nothing. An element without an inline style also does nothing, because
// CopyMissingFontProperties returns early on a null style.
void CopyElementFontStyle(const HtmlElementPtr& source, const HtmlElementPtr& destination)
{
    if (!source || !destination)
        return;
    CopyMissingFontProperties(InlineStyleOf(source), InlineStyleOf(destination));
}

// Returns S_FALSE when there is no runtime style. An empty colour writes a null text, the same
// form ClearElementFontProperty uses to remove a value.
HRESULT SetRuntimeBackgroundColor(const HtmlElementPtr& element, const std::u16string& colour)
{
    HtmlStylePtr style = RuntimeStyleOf(element);
    if (!style)
        return S_FALSE;
    return style->PutVariant(u"background-color", colour.empty() ? HtmlVariant::NullText() : HtmlVariant::Text(colour));
}

// The colour is left unchanged when the read fails or the value is a null text, so a caller should
// set it beforehand. In the null case the result is still S_OK.
HRESULT GetRuntimeBackgroundColor(const HtmlElementPtr& element, std::u16string& colour)
{
    HtmlStylePtr style = RuntimeStyleOf(element);
    if (!style)
        return S_FALSE;
    HtmlVariant value;
    const HRESULT hr = style->GetVariant(u"background-color", value);
    if (hr == S_OK && !value.nullText)
        colour = value.TextMember();
    return hr;
}

// True when the runtime style holds a non-empty background colour. When clear is set, the colour
// is also removed by writing an empty one; the result of that write is ignored, so true is
// returned even if clearing fails.
bool HasRuntimeBackgroundColor(const HtmlElementPtr& element, const bool& clear)
{
    HtmlVariant value;
    if (!GetStyleBackgroundColor(RuntimeStyleOf(element), value))
        return false;
    if (clear)
        SetRuntimeBackgroundColor(element, u"");
    return true;
}
