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
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PreviewResource
{
    std::string mimeType;
    QByteArray bytes; // shared, never copied on the way to the view
};

// A span of a text: [start, end) in UTF-16 units.
struct PreviewTextSpan
{
    size_t start = 0;
    size_t end = 0;
    bool operator==(const PreviewTextSpan&) const = default;
};

struct PreviewPage
{
    HtmlDocumentPtr document; // never null once built
    // The document's markup as the view is given it (UTF-8); empty until written.
    QByteArray markup;
    // Parts the page refers to by relative address: the message's parts ("part/1", ...) and
    // the long "data:" images taken out of its markup ("part/d1", ...).
    std::map<std::string, PreviewResource> resources;
    // The message's header lines as label and value ("From:", "Sender:", "Reply-To:", "To:",
    // "Cc:", "Date:", "Subject:" and "Attachments:", those the message has; each attachment's name
    // on a line of its own, the lines after the first without a label): plain text, never markup,
    // each value one line (see PreviewHeaderValue and PreviewAddressValue).
    std::vector<std::pair<std::u16string, std::u16string>> headerLines;
    // For each header line, where the addresses stand in its value (none but in the lines of
    // address fields): the block may shorten the text around them, never them.
    std::vector<std::vector<PreviewTextSpan>> headerAddresses;
    // For each header line, where the separators of its list stand (the "," and ";" between
    // mailboxes, the ":" of a group): drawn where they are written, outside every name.
    std::vector<std::vector<PreviewTextSpan>> headerSeparators;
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
// A body over the limits of our documents (see IsHtmlMarkupOverLimits) is not shown: the page
// holds the header lines and a line saying that the message is too large to preview, with the
// file's size.
// Every address field has its line, in the file's order, up to kPreviewMostLinesOfAField lines
// of one label; a label with more fields has one line more, "… N more", N the fields left out.
// The attachments are listed the same way, one name a line.
// When cancelled turns true the work stops at its next step and the page is left incomplete
// (it is not to be shown).
inline constexpr size_t kPreviewLeastTakenDataUrl = 2048;
inline constexpr size_t kPreviewMostLinesOfAField = 4;
PreviewPage MakeMessagePreviewPage(const std::u16string& path, const std::u16string& tempFolder,
                                   const std::atomic<bool>* cancelled = nullptr);

// Whether our parser refuses the markup for its size before it reads it: more bytes in UTF-8 (as
// it is handed the markup, a lone surrogate as U+FFFD) than kMaxInputBytes, or more tags than it
// takes (see IsHtmlMarkupOverLimits).
bool IsPreviewMarkupTooLarge(std::u16string_view markup);

// The page of a plain-text body: the text in a PRE block inside the program's page. A page our
// parser cannot take for its size (64 MiB of UTF-8 markup, or its tags) holds instead the line
// tooLargeLine gives; one it cannot make for another reason says that the body cannot be shown.
PreviewPage MakePlainTextPreviewPage(const std::u16string& text, const std::function<std::u16string()>& tooLargeLine);

// A header value as one line of plain text: every character that would break the line (line
// and paragraph separators, NEL, vertical tab, form feed, CR, LF and the other controls) and
// every other space (category Zs) becomes a blank, a run of blanks is one and none stands at
// either end; every character that draws nothing is left out (the format characters, among
// them those that change the order or direction of text, the zero-width ones and the tags;
// the Hangul fillers, the variation selectors, the combining grapheme joiner and the blank
// Braille pattern), so that no run of them can push the rest of a value out of sight; the
// object replacement character and the noncharacters, which a label draws with another width
// than its font measures, become U+FFFD. A value longer than kPreviewHeaderMostUnits is cut and
// ends with "…".
inline constexpr size_t kPreviewHeaderMostUnits = 500;
std::u16string PreviewHeaderValue(const std::u16string& value);

// The value of an address field (From, To, Cc, ...) as its header line shows it, from the raw
// value (unfolded or not, encoded words not decoded), with where its addresses stand. The value
// is read as a mail reader reads it (see ReadAddressField): each mailbox's address is shown as
// the addr-spec read ("<local@domain>" where it was written in angle brackets), never as the
// text it was written with; the comments written among its tokens follow it, and names,
// comments and separators stand around it as the value writes them. Encoded words are decoded
// only among the words of names, never inside quoted strings or comments; a display name that
// decodes to "Name <someone@example.com>" is a name. Names and the rest are made one line as
// PreviewHeaderValue makes a value, each cut after kPreviewHeaderMostUnits; in an address every
// character that would not show as itself (one that draws nothing, a control, a space other
// than the blank) is written out as "\u200B" is, and an address longer than kPreviewHeaderMostUnits
// loses units in its middle (its domain stays). Past kPreviewAddressLineMostUnits the line ends
// with "…".
inline constexpr size_t kPreviewAddressLineMostUnits = 8 * kPreviewHeaderMostUnits;
// With separators, where the list's separators stand in the value (one unit each).
std::u16string PreviewAddressValue(const std::string& raw, std::vector<PreviewTextSpan>& addresses, int rawCodePage = 0,
                                   std::vector<PreviewTextSpan>* separators = nullptr);

// The value as a header line of the given width shows it, measure giving the width of a text.
// A value wider than the line is shortened: first the text between its addresses (each piece
// keeps its start and ends with "…", a long name giving up more than a short one); when the
// addresses alone are too wide, they stand alone, as many as fit and then "…"; an address
// wider than the whole line keeps its start and its end. A value without addresses is cut at
// the end. With fitted, where the addresses stand in the line shown; with separators (where the
// list's separators stand in the value) and fittedSeparators, where those kept stand in it.
std::u16string FitHeaderValue(const std::u16string& value, const std::vector<PreviewTextSpan>& addresses, int width,
                              const std::function<int(const std::u16string&)>& measure,
                              std::vector<PreviewTextSpan>* fitted = nullptr,
                              const std::vector<PreviewTextSpan>* separators = nullptr,
                              std::vector<PreviewTextSpan>* fittedSeparators = nullptr);

// The line as a label draws it: from left to right as a whole, each address from left to right
// and kept apart from the text around it (a name in Hebrew or Arabic neither turns the line nor
// reorders an address), each name between the list's separators and the addresses in its own
// direction, the separators where they are written outside every name: a right-to-left name is
// drawn beside its own address and after the separator before it. The marks that do so draw
// nothing and take no width.
std::u16string HeaderValueForDrawing(const std::u16string& text, const std::vector<PreviewTextSpan>& addresses,
                                     const std::vector<PreviewTextSpan>& separators = {});
// The text without those marks (what a copy of the line holds).
std::u16string WithoutDirectionMarks(std::u16string text);

// The markup of the page's document (UTF-16).
std::u16string PreviewPageMarkup(const PreviewPage& page);
// Writes the page's markup for the view (page.markup) from its document, whose form controls
// are made inert first (see MakeFormControlsInert).
void WritePreviewPageMarkup(PreviewPage& page);
