// The operations of a loaded HTML body (CHtmlBodyDocument) that need the engine's helpers and
// the message's parts: element simplification (remove active content, simplify for the editor,
// normalise font elements, flatten SPANs) and the image operations that tie IMG elements to
// the message's saved parts. The plain operations (write back, summaries, collecting images)
// stay with the body document; these run them where they need to.
#pragma once

#include "htmledit/link_markup.h"
#include "platform/mshtml/html_body_document.h"
#include "system/file_info.h"

#include <string>
#include <vector>

// The block marker that operation 1 puts in front of every block.
inline constexpr char16_t kHtmlBlockMarker = u'\u0192';

class CHtmlBodyOperations {
public:
    explicit CHtmlBodyOperations(CHtmlBodyDocument& body) : m_body(body) {}

    // -1 when the body is not loaded; else the number of counted rewrites (0 for the image
    // and summary operations). Writes the body back by the output form as the body document
    // does (not after 13 and 15).
    int RunOperation(const int& operation, const int& outputForm);
    // A new Content-ID without angle brackets: "<random>.<suffix>" with the body's Content-ID
    // suffix, else four numbers joined by "-" and "@localhost".
    void NewContentId(std::u16string& id);

    // The body in the editor's line format: one DIV per line carrying its quote levels,
    // style and font (operation 1, then RebuildLines); forms 2 to 4 add the body start tag
    // and end tag, 3 and 4 the head section. With the body's collect-lines flag set, each
    // line also gets a record in the body's line records. False when operation 1 fails, or
    // when the lines would make more markup than a document takes (each line carries its
    // quotes): the body's text and line records are then left empty.
    bool ConvertToEditorHtml(const int& outputForm);
    // Cuts the text of operation 1 at its block markers and rebuilds each line as text; false
    // (nothing made) when the lines would pass the document's limits.
    bool RebuildLines();

    // The message's saved parts, copied in and out by the caller.
    std::vector<STR_FILE_INFO> m_parts;
    // The folder that holds the message's own files: a local image becomes a part
    // (AddLocalImageParts) only when its file lies inside it; none when empty.
    std::u16string m_partsFolder;

    // The start tag and font of a line or of the RUBY element after a line break.
    struct LineFormat : STR_LINE_FORMAT {
        std::u16string font, fontStyle, fontWeight, fontFamily, textAlign, color, background;
    };
    // The format of the first element of the markup; only the tag name for a start tag
    // without attributes.
    void ParseLineFormat(const std::u16string& html, LineFormat& format);
    // Sets the format's font declarations in the style text; the number set.
    int BuildFontStyle(std::u16string& style, const LineFormat& format);
    void ReadLineTexts(STR_HTML_BLOCK& record);
    // Sets the class (1), id (2) or style text (3) of the first element of a markup text
    // holding ">" and makes the text that element's outer markup.
    void SetMarkupAttribute(std::u16string& html, const int& what, const std::u16string& value);

private:
    int SimplifyElementsByCode(const HtmlTagCode& code);
    int SimplifyElement(STR_HTML_NODE& node, const HtmlTagCode& code);
    void DivPass();
    void RunImageOperation(int operation);

    CHtmlBodyDocument& m_body;
};
