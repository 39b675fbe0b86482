/*
 * Reads and edits CSS as text. It trims a style's cssText, removes or replaces declarations in an
 * inline style string, and turns a sheet's rules or raw CSS text into STR_STYLE_ITEM lists indexed
 * from 0. It can look an item up by name, and fill a format record from a style's font properties.
 * ParseStyleSheetText splits only on "}", while FilterStyleDeclarations uses a split that knows
 * strings, comments and url(...).
 */
#include "htmledit/style_text.h"

#include "system/text_size.h"
#include "text/nocase.h"
#include "text/split.h"
#include "text/trim.h"

#include <list>

std::u16string GetStyleCssText(const HtmlStylePtr& style)
{
    std::u16string text;
    if (!style || style->GetCssText(text) != S_OK)
        return {};
    return TrimWhiteSpace(text);
}

void FilterStyleDeclarations(std::u16string& style, const std::u16string& name)
{
    // Split as the style parser reads the text: a ";" inside a string, comment or url(...) ends
    // no declaration.
    std::vector<std::u16string> parts = SplitCssDeclarationTexts(style);
    style.clear();
    for (std::u16string& part : parts) {
        TrimLeftWhiteSpace(part);
        if (part.empty())
            continue;
        // With name "font", "color: red; font-size: 9pt" becomes "color: red;".
        if (CompareNoCaseW(LeftW(part, name.size()), name) != 0) {
            style += part;
            style += u";";
        }
    }
}

void SetStyleDeclaration(std::u16string& style, const std::u16string& name, const std::u16string& value)
{
    FilterStyleDeclarations(style, name);
    // Trailing blanks and semicolons go first so the append leaves no ";;": "color: red;" with
    // font-size 9pt becomes "color: red;font-size: 9pt;".
    TrimRightWhiteSpace(style);
    while (!style.empty() && style.back() == u';')
        style.pop_back();
    style += u";" + name + u": " + value + u";";
}

void ReadStyleSheetRules(const HtmlStyleSheetPtr& sheet, std::vector<STR_STYLE_ITEM>& rules)
{
    if (!sheet)
        return;
    // Indexes count the sheet's rules from 0, in the order Rules() gives them.
    int index = 0;
    for (const HtmlStyleRule& rule : sheet->Rules()) {
        STR_STYLE_ITEM item;
        item.index = index++;
        item.name = rule.selectorText;
        item.value = rule.CssText();
        rules.push_back(std::move(item));
    }
}

void ParseStyleSheetText(const std::u16string& css, std::vector<STR_STYLE_ITEM>& rules)
{
    std::list<std::u16string> parts;
    if (SplitToList(css, u"}", parts, false) == 0)
        return;
    // Starting at -1 gives the first kept rule 0; parts without "{" take no index, so "a{x} junk}
    // b{y}" gives a as 0 and b as 1.
    int index = -1;
    for (const std::u16string& part : parts) {
        const size_t brace = part.find(u'{');
        if (brace == std::u16string::npos)
            continue;
        STR_STYLE_ITEM item;
        item.index = ++index;
        item.name = part.substr(0, brace);
        item.value = part.substr(brace + 1);
        TrimWhiteSpace(item.name);
        TrimWhiteSpace(item.value);
        rules.push_back(std::move(item));
    }
}

bool FindStyleItemByName(const std::u16string& name, const std::vector<STR_STYLE_ITEM>& rules, STR_STYLE_ITEM& found)
{
    for (const STR_STYLE_ITEM& item : rules) {
        if (CompareNoCaseW(item.name, name) == 0) {
            found = item;
            return true;
        }
    }
    return false;
}

void ReadElementFontStyle(const HtmlStylePtr& style, STR_HTML_FORMAT& format)
{
    if (!style)
        return;
    std::u16string text;
    HtmlVariant value;
    // These three fields are always overwritten: a property that cannot be read leaves empty text,
    // and the colour then comes from HtmlToColor of empty text.
    format.font = style->GetText(u"font", text) == S_OK ? text : std::u16string();
    format.fontSizeText = style->GetVariant(u"font-size", value) == S_OK ? value.TextMember() : std::u16string();
    format.colour = HtmlToColor(style->GetVariant(u"color", value) == S_OK ? value.TextMember() : std::u16string());
    if (style->GetText(u"font-weight", text) == S_OK) {
        // Only whole values match, case ignored, so "bolder" or "600" leave bold as it was.
        for (const char16_t* bold : {u"bold", u"700", u"800", u"900"}) {
            if (CompareNoCaseW(text, bold) == 0)
                format.bold = kFormatOn;
        }
    }
    if (style->GetText(u"font-style", text) == S_OK &&
        (CompareNoCaseW(text, u"italic") == 0 || CompareNoCaseW(text, u"oblique") == 0))
        format.italic = kFormatOn;
    bool flag = false;
    // Underline and strike-through are set on or off, but only when the style reports the
    // decoration.
    if (style->GetTextDecorationUnderline(flag) == S_OK)
        format.underline = flag ? kFormatOn : kFormatOff;
    if (style->GetTextDecorationLineThrough(flag) == S_OK)
        format.strikeThrough = flag ? kFormatOn : kFormatOff;
}
