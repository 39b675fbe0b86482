/*
 * Models a MIME message as the root of its own part tree. It searches and replaces parts
 * depth-first by kind or number, resets what a load filled, and looks up the files the last load
 * saved. TextPartBytes finds where each recorded text span lies, and MakeTextFromParts and
 * MakeTextOfPart turn those views into UTF-16 text.
 */
#include "store/mime_message.h"

#include "text/codepage.h"
#include "text/line_endings.h"

#include <algorithm>

CMimeMessage::CMimeMessage()
{
    // The root takes part number 1, the same value lastPartNumber starts from.
    number = 1;
}

// The search is depth-first in child order, and the part itself is checked before its children.
// The first match is copied into found, and a non-multipart part that does not match ends its
// branch.
bool CMimeMessage::FindPartByKind(const CMimePart& part, MimePartKind kind, CMimePart& found)
{
    if (part.kind == kind)
    {
        found = part;
        return true;
    }
    if (!IsMultipart(part))
        return false;
    for (const CMimePart& child : part.children)
    {
        if (FindPartByKind(child, kind, found))
            return true;
    }
    return false;
}

bool CMimeMessage::ReplacePartByNumber(CMimePart& node, std::int32_t partNumber, const CMimePart& part)
{
    if (node.number == partNumber)
    {
        // A node passed in as its own replacement is not assigned onto itself.
        if (&node != &part)
            node = part;
        return true;
    }
    if (!IsMultipart(node))
        return false;
    for (CMimePart& child : node.children)
    {
        if (ReplacePartByNumber(child, partNumber, part))
            return true;
    }
    return false;
}

void CMimeMessage::Reset(bool keepHeaders)
{
    kind = MimeKindNone;
    codePage = 0;
    disposition = MimeDispositionNone;
    transferEncoding = MimeEncoding8Bit;
    if (!keepHeaders)
    {
        headerMap.clear();
        headerList.clear();
        headerLength = 0;
        rawHeaderBlock_.clear();
    }
    // Even when the headers are kept, the cached code page of the raw header block is dropped, so
    // it is worked out again when next asked for.
    rawHeaderCodePage_.reset();
    children.clear();
    contentType.clear();
    boundary.clear();
    contentId.clear();
    description.clear();
    name.clear();
    fileName.clear();
    madeName = false;
    extension.clear();
    savedPath.clear();
    plainText.clear();
    htmlText.clear();
    plainBytes.clear();
    htmlBytes.clear();
    notificationText.clear();
    attachments.clear();
    embedded.clear();
    styleText.clear();
    remoteImages.clear();
    headerCodePage = 0;
    parsed = false;
    savedContents.clear();
    savedIndex_.clear();
    enclosedPaths_.clear();
    textSpans_.clear();
    imageBytes_.reset();
    imageSpanPending_ = false;
}

bool CMimeMessage::IsEnclosedMessage(const std::u16string& path) const
{
    return std::find(enclosedPaths_.begin(), enclosedPaths_.end(), path) != enclosedPaths_.end();
}

const std::string* CMimeMessage::FindSavedContent(const std::u16string& path) const
{
    const auto found = savedIndex_.find(path);
    // An index entry past the end of savedContents, or one at an entry holding another path, gives
    // null rather than some other file's bytes.
    if (found == savedIndex_.end() || found->second >= savedContents.size() ||
        savedContents[found->second].path != path)
        return nullptr;
    return &savedContents[found->second].bytes;
}

void CMimeMessage::CarryPartChange(CMimePart& part)
{
    // The root is the tree itself, so only another part is copied onto the node with its number. A
    // number absent from the tree changes nothing.
    if (!IsRoot(part))
        ReplacePartByNumber(*this, part.number, part);
}

std::vector<CMimeMessage::TextPartBytesView> CMimeMessage::TextPartBytes(bool html) const
{
    std::vector<TextPartBytesView> parts;
    const std::string_view kept = html ? htmlBytes : plainBytes;
    for (const TextSpan& span : textSpans_)
    {
        if (span.html != html)
            continue;
        // A span in the image reads from the image the message kept, else from the image still
        // being parsed. With neither, it reads an empty view.
        const std::string_view from = !span.inImage    ? kept
                                     : imageBytes_    ? imageBytes_->view()
                                     : parsingImage_ ? parsingImage_->bytes.view()
                                                      : std::string_view();
        // A span starting past its source's end is skipped. Otherwise substr clamps the length:
        // offset 10 and length 20 over 15 bytes gives 5 bytes.
        if (span.offset > from.size())
            continue;
        parts.push_back(TextPartBytesView{from.substr(span.offset, span.length), span.codePage,
                                          span.crLf ? PieceLineEnds::MadeCrLf : PieceLineEnds::AsTheyAre});
    }
    return parts;
}

std::u16string CMimeMessage::MakeTextFromParts(bool html) const
{
    std::u16string text;
    for (const TextPartBytesView& part : TextPartBytes(html))
        text += MakeTextOfPart(part);
    return text;
}

std::u16string CMimeMessage::MakeTextOfPart(const TextPartBytesView& part)
{
    if (part.lineEnds == PieceLineEnds::AsTheyAre)
        return NarrowToWideKeepingBytes(part.bytes, part.codePage, 65001);
    // Only spans marked crLf are copied, so that their line ends can be rewritten. The rest are
    // converted from the view as they stand.
    std::string bytes(part.bytes);
    EndLinesWithCrLf(bytes);
    return NarrowToWideKeepingBytes(bytes, part.codePage, 65001);
}

bool CMimeMessage::HasHtmlBytes() const
{
    // When texts were left unmade, HTML may lie only in the file image, so a nonzero-length HTML
    // span there also counts.
    return !htmlBytes.empty() || std::any_of(textSpans_.begin(), textSpans_.end(), [](const TextSpan& span) {
               return span.html && span.inImage && span.length != 0;
           });
}
