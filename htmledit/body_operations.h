// The operations of a loaded HTML body (CHtmlBodyDocument) that need the engine's helpers and
// the message's parts: element simplification (remove active content, simplify for the editor,
// normalise font elements, flatten SPANs) and the image operations that tie IMG elements to
// the message's saved parts. The plain operations (write back, summaries, collecting images)
// stay with the body document; these run them where they need to.
#pragma once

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

    // The message's saved parts, copied in and out by the caller.
    std::vector<STR_FILE_INFO> m_parts;
    // The folder that holds the message's own files: a local image becomes a part
    // (AddLocalImageParts) only when its file lies inside it; none when empty.
    std::u16string m_partsFolder;

private:
    int SimplifyElementsByCode(const HtmlTagCode& code);
    int SimplifyElement(STR_HTML_NODE& node, const HtmlTagCode& code);
    void DivPass();
    void RunImageOperation(int operation);

    CHtmlBodyDocument& m_body;
};
