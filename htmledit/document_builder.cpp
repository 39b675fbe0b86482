/*
 * Builds the HTML the editor loads, from plain message text or from existing markup.
 * BuildHtmlDocument first normalises its copy of the options: empty text counts as plain, the code
 * page defaults to 65001, and quoting is turned off without both a prefix and a start tag.
 * BuildBodyMarkup then turns plain text into markup by the line mode. When a whole document is
 * asked for, the head, an optional style block and the BODY tag are wrapped around the result.
 * Font faces and attribute values are filtered before they are put inside quoted attribute or CSS
 * text.
 */
#include "htmledit/document_builder.h"

#include "htmledit/fillers.h"
#include "htmledit/font_sizes.h"
#include "htmledit/html_constants.h"
#include "text/escaping.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/split.h"

#include <list>

namespace {

constexpr int kDefaultCodePage = 65001;

// Escapes the characters that could end or break a double-quoted attribute, and drops characters
// below 0x20 such as CR and LF.
std::u16string AttributeText(const std::u16string& value)
{
    std::u16string out;
    for (char16_t c : value) {
        if (c == u'"')
            out += u"&quot;";
        else if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else if (c >= 0x20)
            out += c;
    }
    return out;
}

// Makes the declarations for the BODY STYLE attribute or the FONT wrapper; the result is empty
// when there is no usable face and no positive size, and the callers then add nothing.
std::u16string FontStyle(const STR_HTML_DOC_OPTIONS& document)
{
    std::u16string style;
    const std::u16string face = CleanFontFace(document.fontFace);
    if (!face.empty())
        style += u"font-family:'" + face + u"'; ";
    if (document.fontSize > 0)
        style += u"font-size:" + IntToText(document.fontSize) + u"pt; ";
    return style;
}

} // namespace

std::u16string CleanFontFace(const std::u16string& face)
{
    std::u16string out;
    for (char16_t c : face) {
        // Drops control characters, DEL, quotes, backslash, angle brackets, semicolon, braces and
        // ampersand, any of which could end the quoted font-family or the declaration it sits in.
        if (c < 0x20 || c == 0x7F || std::u16string_view(u"\"'\\<>;{}&").find(c) != std::u16string_view::npos)
            continue;
        out += c;
    }
    return out;
}

void BuildBodyMarkup(STR_HTML_DOC_OPTIONS& document)
{
    // Markup input is returned untouched, tabs included, because the tab replacement at the end
    // runs only for plain text.
    if (!document.plainText)
        return;
    std::u16string& text = document.text;
    const int mode = document.lineMode;
    if (mode == LinesJoinedByBr) {
        // The text is escaped before <BR> is inserted, so the inserted tags themselves are not
        // escaped.
        text = EscapeXmlText(text);
        ReplaceAllW(text, u"\r\n", u"<BR>\r\n");
        const std::u16string style = FontStyle(document);
        if (!style.empty())
            text = u"<FONT style=\"" + style + u"\">" + text + u"</FONT>";
    } else if (text.empty()) {
        // Empty text still gets one block (a space in PRE, a non-breaking space in DIV or P) so
        // the editor has a line. An unknown mode gives only CRLF.
        if (mode == LinePerPre)
            text = u"<PRE> </PRE>";
        else if (mode == LinePerDiv)
            text = u"<DIV>" + std::u16string(htmltext::kNbsp) + u"</DIV>";
        else if (mode == LinePerP)
            text = u"<P>" + std::u16string(htmltext::kNbsp) + u"</P>";
        text += u"\r\n";
    } else {
        std::list<std::u16string> lines;
        SplitToList(text, u"\r\n", lines, true);
        text.clear();
        // With an unknown mode both strings are empty, and the lines come out unwrapped, separated
        // by CRLF only.
        const char16_t* open = mode == LinePerPre ? u"<PRE>" : mode == LinePerDiv ? u"<DIV>" : mode == LinePerP ? u"<P>" : u"";
        const char16_t* close = mode == LinePerPre ? u"</PRE>" : mode == LinePerDiv ? u"</DIV>" : mode == LinePerP ? u"</P>" : u"";
        for (std::u16string line : lines) {
            text += open;
            std::u16string opening;
            std::u16string closing;
            if (document.quoting && !document.quotePrefix.empty()) {
                // The prefixes at the line's start are counted first and cut in one go: cutting
                // them one at a time would move the rest of the line once per level.
                const std::u16string& prefix = document.quotePrefix;
                size_t cut = 0;
                size_t levels = 0;
                // The prefix is never empty here, so each pass advances and the loop ends. E.g.
                // prefix "> " on "> > hi" gives cut 4 and levels 2, so "hi" sits inside two start
                // tags and two blockquote ends.
                while (line.compare(cut, prefix.size(), prefix) == 0) {
                    cut += prefix.size();
                    ++levels;
                }
                line.erase(0, cut);
                opening = RepeatText(document.quoteStartTag, static_cast<int>(levels));
                closing = RepeatText(std::u16string(htmltext::kBlockquoteEnd), static_cast<int>(levels));
            }
            // Message text is escaped in every mode, PRE included: it must never become markup.
            line = EscapeXmlText(line);
            if (opening.empty()) {
                // Only unquoted lines go through FillBlankContent with a non-breaking space;
                // quoted lines go through SetLrmIfEmpty instead, and only for browser versions
                // below 8.
                FillBlankContent(line, std::u16string(htmltext::kNbsp));
            } else {
                if (document.browserVersion < 8)
                    SetLrmIfEmpty(line);
                line = opening + line + closing;
            }
            text += line;
            text += close;
            text += u"\r\n";
        }
    }
    // Tabs become four non-breaking spaces after escaping, so the inserted entities are not
    // escaped again.
    ReplaceAllW(text, u"\t", RepeatText(std::u16string(htmltext::kNbsp), 4));
}

std::u16string BuildHtmlDocument(STR_HTML_DOC_OPTIONS document)
{
    // Empty text is treated as plain so that BuildBodyMarkup makes the one-block empty body.
    if (document.text.empty())
        document.plainText = true;
    if (document.codePage == 0)
        document.codePage = kDefaultCodePage;
    // Quoting needs both a prefix and a start tag; this also keeps the prefix loop in
    // BuildBodyMarkup from seeing an empty prefix.
    if (document.quotePrefix.empty() || document.quoteStartTag.empty())
        document.quoting = false;
    BuildBodyMarkup(document);
    std::u16string result;
    if (document.wholeDocument) {
        // The DOCTYPE is written only when it is asked for and the browser version is above 6.
        if (document.doctype && document.browserVersion > 6)
            result += u"<!DOCTYPE HTML>";
        result += u"<HTML XMLNS:emoji>";
        result += u"<HEAD>";
        result += BuildMetaHeader(document.codePage, document.browserVersion, document.doctype) + u"\r\n";
        if (!document.styleSheetText.empty())
            result += BuildStyleBlock(document.styleSheetText);
        result += u"</HEAD>";
        const std::u16string style = FontStyle(document);
        result += u"<BODY";
        if (!style.empty())
            result += u" STYLE=\"" + style + u"\"";
        if (!document.backgroundColour.empty())
            result += u" bgcolor=\"" + AttributeText(document.backgroundColour) + u"\"";
        result += u">\r\n";
    }
    result += document.text;
    if (document.wholeDocument)
        result += u"</BODY></HTML>\r\n";
    return result;
}

std::u16string BuildStyleBlock(const std::u16string& css)
{
    std::u16string safe = css;
    // Any "</" in the CSS is broken up so the text cannot close the STYLE element early; e.g.
    // "</style>" becomes "<\/style>".
    ReplaceAllW(safe, u"</", u"<\\/");
    return u"<STYLE type=\"text/css\">" + safe + u"</STYLE>";
}

std::u16string BuildEditorStyleSheet(const std::u16string& fontFace, const int& sizeIndex, const int& browserVersion)
{
    std::u16string css = u"body{font-family:'" + CleanFontFace(fontFace) + u"';font-size:" +
                         ConvertFontSizeName(static_cast<short>(sizeIndex), false) + u";word-wrap:break-word;";
    if (browserVersion == 6)
        css += u"overflow-y:scroll;";
    else if (browserVersion == 8)
        css += u"ms-overflow-y:scroll;";
    // Below version 8 the body gets margins. From 8 up it gets zero margin, padding, border-box
    // and a full height instead.
    if (browserVersion < 8)
        css += u"margin-top:2px;margin-bottom:2px;margin-left:4px;margin-right:4px;";
    else
        css += u"margin:0px;box-sizing:border-box;height:100%;padding-top:2px;padding-bottom:2px;padding-left:4px;"
               u"padding-right:4px;";
    css += u"}";
    css += u"div{display:block;}";
    css += u"blockquote.cite{display:block;margin:0px 0px 0px 0px;padding:0px 0px 0px 4px;"
           u"border-style:none none none solid;border-width:0px 0px 0px 3px;border-left-color:rgb(137, 137, 137);}";
    css += u"strong{font-weight:bold;}";
    css += u"em{font-style:italic;}";
    css += u"span{display:inline;}";
    css += u"pre.header{margin:0px 0px 0px 0px;padding:0px 2px 0px 2px;background-color:LightGrey;color:black;";
    // Header PRE text is one size step smaller than the body, but only when the body's size index
    // is above 2.
    if (sizeIndex > 2)
        css += u"font-size:" + ConvertFontSizeName(static_cast<short>(sizeIndex - 1), false) + u";";
    css += u"}";
    return css;
}

int CodePageToScriptId(const int& codePage)
{
    // Code pages not listed return 0, and several single-byte and Unicode pages share script id 3.
    switch (codePage) {
    case 874: return 19;
    case 932: return 24;
    case 936: return 26;
    case 949: return 23;
    case 950: return 25;
    case 1200:
    case 1250:
    case 1252:
    case 1254:
    case 1257:
    case 1258:
    case 20127:
    case 65000:
    case 65001: return 3;
    case 1251: return 6;
    case 1253: return 5;
    case 1255: return 8;
    case 1256: return 9;
    default: return 0;
    }
}
