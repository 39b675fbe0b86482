// Small pieces of markup written as text: a start tag from a line's format, quotations, mail
// links, links and images of local files, and file URLs; and the URL read back out of a
// link's markup. Every text that may come from a message (attribute values, link texts,
// addresses, paths) is escaped as it goes into the markup.
#pragma once

#include <string>

// The start tag and font of one editor line; the start-tag builder reads its first six texts.
struct STR_LINE_FORMAT {
    std::u16string tagName;
    std::u16string align;
    std::u16string className;
    std::u16string id;
    std::u16string style;
    std::u16string title;
    std::u16string fontFace;
    std::u16string fontSize;
    std::u16string fontColour;
    std::u16string href;
};

// Link modes of MakeFileLink and MakeImageTag.
enum HtmlFileLinkMode : int { FileLinkPath = 0, FileLinkUrl = 1, FileLinkFileScheme = 2 };
// Quote kinds of WrapQuote.
enum HtmlQuoteKind : int { QuoteBlock = 2, QuoteInline = 3, QuoteCitation = 4 };

// "<" + tag, then id, class, style, align and title (each when not empty), then ">".
std::u16string BuildStartTag(const STR_LINE_FORMAT& format);
// The markup text in a citation, an inline quotation or a left-bordered blockquote.
std::u16string WrapQuote(const std::u16string& text, int kind);
std::u16string MakeMailtoLink(const std::u16string& text, const std::u16string& address);
// The name (or the address when there is none) linked to the address of a mailbox text.
std::u16string MakeMailtoLinkFromAddress(const std::u16string& mailbox);
// With quoted: "\"file://" + path + "\""; else the path as a file URL with its bytes
// %-escaped ("file:///home/a%20b.txt"), empty for a path that is not absolute.
std::u16string PathToFileUrl(const std::u16string& path, const bool& quoted);
// The %-escapes decoded once, "file://" cut off; a drive path ("/C:/...") loses its leading
// slashes, any other keeps one.
std::u16string FileUrlToPath(const std::u16string& url);
std::u16string MakeFileLink(const std::u16string& path, const int& mode);
std::u16string MakeImageTag(const std::u16string& path, const int& mode);
// The link markup reduced to its URL, lower case.
void ExtractHrefUrl(std::u16string& markup);
// An attribute value in double quotes with "&", "\"", "<" and ">" as entities.
std::u16string QuoteAttributeValue(const std::u16string& value);
