// The editor's documents written as text: a body made from plain text (one DIV, P or PRE per
// line, or lines joined by BR; quoted lines nested in BLOCKQUOTE elements; blank lines kept
// open with a filler) and, when asked, the whole document around it. Text from a message is
// always escaped, so that it never becomes markup; font faces and colours are cleaned before
// they go into attributes and style text.
#pragma once

#include "platform/mshtml/meta_header.h"

#include <string>

// How plain-text lines become elements.
enum HtmlLineMode : int { LinesJoinedByBr = 0, LinePerDiv = 1, LinePerP = 2, LinePerPre = 3 };

struct STR_HTML_DOC_OPTIONS {
    std::u16string text;                // the body content: plain text or HTML
    bool plainText = true;              // false: the text is HTML and goes in unchanged
    int lineMode = LinePerDiv;
    bool quoting = false;               // leading quote prefixes become BLOCKQUOTE levels
    std::u16string quotePrefix;         // one per level, compared exactly
    std::u16string quoteStartTag;       // written per level, closed with "</BLOCKQUOTE>"
    int codePage = 0;                   // 0: 65001
    std::u16string styleSheetText;      // CSS of a STYLE element in the head
    std::u16string fontFace;
    int fontSize = 14;                  // points; 0 or less: none
    std::u16string backgroundColour;    // the BODY's "bgcolor"
    bool wholeDocument = false;         // false: only the body markup
    bool doctype = false;               // DOCTYPE and compatibility lines (browser version above 6)
    int browserVersion = 6;
};

// Converts the record's plain text into markup in place; nothing when plain text is false.
void BuildBodyMarkup(STR_HTML_DOC_OPTIONS& document);
// The body markup or the whole document of a copy of the record.
std::u16string BuildHtmlDocument(STR_HTML_DOC_OPTIONS document);
// "<STYLE type=\"text/css\">" + css + "</STYLE>"; a "</" in the CSS is written "<\/" so that
// it cannot end the element.
std::u16string BuildStyleBlock(const std::u16string& css);
// The editor's own style sheet.
std::u16string BuildEditorStyleSheet(const std::u16string& fontFace, const int& sizeIndex, const int& browserVersion);
// The script identifier of a code page's script; 0 for any other code page.
int CodePageToScriptId(const int& codePage);
// A font face as it may stand in style text: quotes, backslashes, "<", ">", ";", braces and
// control characters left out.
std::u16string CleanFontFace(const std::u16string& face);
