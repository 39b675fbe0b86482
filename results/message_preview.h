// What the preview shows of a message file: one HTML page made by our MIME reader (the HTML
// body with the style sheets of its head, or the plain body in a PRE block), with every "cid:"
// image pointing at the part it names, and a short block of header lines (with the attachments
// listed) that the window draws itself above the page, out of the reach of anything the message
// holds. The message's markup is parsed once into a document of our HTML layer, which is then
// made into the page in place and written once; the view is given exactly that markup, so the
// element lists read from the document describe what is shown.
//
// Making a page reads only its own message and keeps no state between calls: pages are made on
// a thread of their own, away from the window.
#pragma once

#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_records.h"

#include <QByteArray>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PreviewResource
{
    std::string mimeType;
    QByteArray bytes; // shared, never copied on the way to the view
};

struct PreviewPage
{
    HtmlDocumentPtr document; // never null once built
    // The document's markup as the view is given it (UTF-8); empty until written.
    QByteArray markup;
    // Parts the page refers to by relative address: the message's parts ("part/1", ...) and
    // the long "data:" images taken out of its markup ("part/d1", ...).
    std::map<std::string, PreviewResource> resources;
    // The message's header lines as label and value ("From:", ...): plain text, never markup,
    // each value one line (see PreviewHeaderValue).
    std::vector<std::pair<std::u16string, std::u16string>> headerLines;
    // The document's links, when they were read with the page, and whether it holds an image
    // (its image records are read only when asked for).
    std::optional<std::vector<STR_HTML_NODE>> links;
    std::optional<bool> hasImages;
};

// An empty page (what "about:blank" shows).
PreviewPage MakeEmptyPreviewPage();
// A page holding the given markup as it stands (a body set by the program, or a document).
PreviewPage MakeHtmlPreviewPage(const std::u16string& html);
// A page of the program's own around the body markup it sets (a placeholder, a summary): the
// page's policy in its head, the markup as the body's content. None when the markup cannot be
// used (over the document's limits).
std::optional<PreviewPage> MakeBodyPreviewPage(const std::u16string& bodyHtml);
// Reads the message file and builds its page, markup and links included; a file that
// cannot be read gives a page that says so, never an error of the view. The message's parts are
// read into memory: nothing is written to the temporary folder. A long base64 "data:" image
// (kPreviewLeastTakenDataUrl characters and more) is taken out of the markup before it is
// parsed, and where the page loads it as an image it becomes one of the page's parts, so that
// neither our parser nor the view's goes through its text; elsewhere it stays as written.
// When cancelled turns true the work stops at its next step and the page is left incomplete
// (it is not to be shown).
inline constexpr size_t kPreviewLeastTakenDataUrl = 2048;
PreviewPage MakeMessagePreviewPage(const std::u16string& path, const std::u16string& tempFolder,
                                   const std::atomic<bool>* cancelled = nullptr);

// A header value as one line of plain text: every character that would break the line (line
// and paragraph separators, NEL, vertical tab, form feed, CR, LF and the other controls)
// becomes a blank (a run of blanks is one), and every character that changes the order or direction in which text is
// shown (bidirectional embeddings, overrides, isolates and marks) is left out; a value longer
// than kPreviewHeaderMostUnits is cut and ends with "…".
inline constexpr size_t kPreviewHeaderMostUnits = 500;
std::u16string PreviewHeaderValue(const std::u16string& value);

// The markup of the page's document (UTF-16).
std::u16string PreviewPageMarkup(const PreviewPage& page);
// Writes the page's markup for the view (page.markup) from its document.
void WritePreviewPageMarkup(PreviewPage& page);
