#include "store/mime_message.h"
#include "text/block_file_reader.h"

#include "store/mime_base64.h"
#include "store/mime_syntax.h"

#include "platform/mshtml/html_body_document.h"
#include "platform/mshtml/html_parser.h"
#include "text/native_path.h"
#include "system/content_type.h"
#include "system/exclusive_file.h"
#include "system/file_info.h"
#include "system/file_names.h"
#include "system/file_tests.h"
#include "system/file_times.h"
#include "system/path_text.h"
#include "system/procquery.h"
#include "text/charsets.h"
#include "text/codepage.h"
#include "text/decoded_pieces.h"
#include "text/encoded_words.h"
#include "text/escaping.h"
#include "text/regex_search.h"
#include "text/line_endings.h"
#include "text/nocase.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string_view>
#include <unistd.h>

namespace {

struct KindName
{
    std::string_view type;
    MimePartKind kind;
};

constexpr KindName kExactKinds[] = {
    {"text/plain", MimeKindPlainText},        {"text/html", MimeKindHtml},
    {"multipart/alternative", MimeKindAlternative}, {"multipart/mixed", MimeKindMixed},
    {"multipart/related", MimeKindRelated},   {"multipart/report", MimeKindReport},
};

constexpr KindName kContainedKinds[] = {
    {"multipart", MimeKindMultipart},
    {"message/rfc822", MimeKindMessage},
    {"message/disposition-notification", MimeKindNotification},
    {"message/delivery-status", MimeKindPlainText},
};

bool EqualsFoldingAZ(std::string_view first, std::string_view second)
{
    if (first.size() != second.size())
        return false;
    const auto fold = [](char c) { return LowerAscii(c); };
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        if (fold(first[i]) != fold(second[i]))
            return false;
    }
    return true;
}

// Whether the text holds the part, folding A-Z on both sides as FindNoCaseA does, in place.
bool ContainsNoCase(std::string_view text, std::string_view part)
{
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
    {
        if (EqualsFoldingAZ(text.substr(at, part.size()), part))
            return true;
    }
    return false;
}

MimePartKind KindOfType(std::string_view type)
{
    for (const KindName& entry : kExactKinds)
    {
        if (EqualsFoldingAZ(type, entry.type))
            return entry.kind;
    }
    for (const KindName& entry : kContainedKinds)
    {
        if (ContainsNoCase(type, entry.type))
            return entry.kind;
    }
    return MimeKindFile;
}

bool WritesNoFiles(MimeLoadMode mode)
{
    return mode == MimeLoadConvertHtml || mode == MimeLoadPathsOnly || mode == MimeLoadPathsOnlyToo ||
           mode == MimeLoadPathsPostParse;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Creates or truncates the file and writes the bytes; never follows a link at the path.
bool WriteWholeFile(const std::u16string& path, const std::string& bytes)
{
    const std::string native = ToNativePath(path);
    if (native.empty())
        return false;
    const int fd = OpenRegularFileForWriting(native, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
        {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

// KnownCharsetCodePageA, remembering the last answer on the thread: a scan meets the same few
// charsets message after message.
int CharsetCodePage(const std::string& charset)
{
    constexpr std::size_t kLongestKept = 64;
    struct Last
    {
        std::string charset;
        int codePage = 0;
        bool known = false;
    };
    thread_local Last last;
    if (last.known && last.charset == charset)
        return last.codePage;
    const int codePage = KnownCharsetCodePageA(charset);
    if (charset.size() <= kLongestKept)
    {
        last.charset = charset;
        last.codePage = codePage;
        last.known = true;
    }
    return codePage;
}

// The fields a part's analysis reads, by their keys in the header map.
constexpr CMimeHeaderMap::Key kContentTypeKey("content-type");
constexpr CMimeHeaderMap::Key kTransferEncodingKey("content-transfer-encoding");
constexpr CMimeHeaderMap::Key kContentIdKey("content-id");
constexpr CMimeHeaderMap::Key kDispositionKey("content-disposition");
constexpr CMimeHeaderMap::Key kDescriptionKey("content-description");

const std::string* FieldValue(const CMimePart& part, const CMimeHeaderMap::Key& key)
{
    const auto it = part.headerMap.find(key);
    return it == part.headerMap.end() ? nullptr : &it->second.value;
}

// A saved part must stay directly inside the folder it was meant for.
bool IsDirectlyInside(const std::u16string& path, const std::u16string& folder)
{
    std::u16string base = folder;
    while (base.size() > 1 && base.back() == u'/')
        base.pop_back();
    if (base.empty())
        return false;
    if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 || path[base.size()] != u'/')
        return false;
    const std::u16string rest = path.substr(base.size() + 1);
    return rest.find(u'/') == std::u16string::npos && rest != u"." && rest != u"..";
}

} // namespace

void CMimeMessage::NumberPart(CMimePart& part)
{
    if (part.number == 1)
        return;
    if (lastPartNumber < INT32_MAX)
        ++lastPartNumber;
    part.number = lastPartNumber;
}

void CMimeMessage::AnalyzePartHeaders(CMimePart& part)
{
    if (part.number == 0)
        NumberPart(part);

    if (const std::string* found = FieldValue(part, kContentTypeKey))
    {
        part.contentType = *found;
        const MimeFieldValue type = ReadMimeFieldValue(*found, MimeFieldKind::ContentType);
        // A value that names no type is read as none at all: text/plain (RFC 2045 section 5.2).
        part.kind = type.type.empty() ? MimeKindPlainText : KindOfType(type.type);
        if (IsMultipart(part))
        {
            const std::string* boundary = type.Parameter("boundary");
            part.boundary = boundary != nullptr ? *boundary : std::string();
        }
        else if (part.kind == MimeKindPlainText || part.kind == MimeKindHtml)
        {
            // A charset's name holds no blank and no "(": a comment glued to it is no part of it.
            const std::string* given = type.Parameter("charset");
            const std::string charset = given != nullptr ? given->substr(0, given->find_first_of(" \t(")) : std::string();
            // A charset that no table and no converter knows ("unknown-8bit", a misspelt name)
            // names none: the text's charset is found from its bytes.
            if (!charset.empty())
            {
                part.codePage = CharsetCodePage(charset);
                if (headerCodePage == 0)
                    headerCodePage = part.codePage;
            }
        }
        if (part.kind == MimeKindFile)
            TakeNameParameter(part, type);
        else if (part.kind == MimeKindMessage)
            part.name = "message";
    }
    if (const std::string* found = FieldValue(part, kTransferEncodingKey))
        part.transferEncoding = ReadTransferEncoding(*found);
    if (const std::string* found = FieldValue(part, kContentIdKey))
        part.contentId = *found;
    if (const std::string* found = FieldValue(part, kDispositionKey))
    {
        const MimeFieldValue disposition = ReadMimeFieldValue(*found, MimeFieldKind::ContentDisposition);
        if (EqualsFoldingAZ(disposition.type, "attachment"))
            part.disposition = MimeDispositionAttachment;
        else if (EqualsFoldingAZ(disposition.type, "inline"))
            part.disposition = MimeDispositionInline;
        else
            part.disposition = MimeDispositionNone;
        const MimeParameter* fileName = disposition.Find("filename");
        part.fileName = fileName != nullptr ? fileName->value : std::string();
        if (part.name.empty() && fileName != nullptr)
            part.extendedName = fileName->extended;
    }
    if (const std::string* found = FieldValue(part, kDescriptionKey))
        part.description = *found;
    if (FieldValue(part, kContentTypeKey) == nullptr)
    {
        // The part keeps the kind its place gives it (see FinishPart): text/plain in US-ASCII, or
        // an enclosed message. The root's is settled with its body (a root without any field
        // is a text).
        if (part.kind == MimeKindNone && part.headerMap.empty())
            part.kind = MimeKindPlainText;
        if (part.kind == MimeKindPlainText && !IsRoot(part))
            part.codePage = kCodePageUsAscii;
        else if (part.kind == MimeKindMessage)
            part.name = "message";
    }
}

void CMimeMessage::TakeNameParameter(CMimePart& part, const MimeFieldValue& type)
{
    const MimeParameter* name = type.Find("name");
    part.name = name != nullptr ? name->value : std::string();
    part.extendedName = name != nullptr && name->extended;
}

void CMimeMessage::TakeNameParameter(CMimePart& part)
{
    TakeNameParameter(part, ReadMimeFieldValue(part.contentType, MimeFieldKind::ContentType));
    if (part.name.empty() && !part.fileName.empty())
    {
        const std::string* disposition = FindFieldValue(part, "content-disposition");
        if (disposition != nullptr)
        {
            const MimeFieldValue read = ReadMimeFieldValue(*disposition, MimeFieldKind::ContentDisposition);
            const MimeParameter* fileName = read.Find("filename");
            part.extendedName = fileName != nullptr && fileName->extended;
        }
    }
}

// The text of a part's name as the parameter holds it: its RFC 2047 words decoded, the rest read
// as UTF-8 where it is well-formed UTF-8 (an RFC 2231 value comes so), else in the message's
// charset as raw header bytes are read (encoded_words.h).
std::u16string CMimeMessage::PartNameText(const std::string& given) const
{
    std::u16string text;
    DecodeHeaderValue(given, text, headerCodePage);
    return text;
}

bool CMimeMessage::IsMultipart(const CMimePart& part)
{
    return part.kind >= MimeKindAlternative && part.kind <= MimeKindMultipart;
}

bool CMimeMessage::IsTextBody(const CMimePart& part)
{
    return (part.kind == MimeKindPlainText || part.kind == MimeKindHtml) &&
           part.disposition != MimeDispositionAttachment;
}

bool CMimeMessage::IsAttachment(const CMimePart& part)
{
    if (part.kind != MimeKindFile)
        return false;
    switch (part.disposition)
    {
    case MimeDispositionAttachment:
        return !part.name.empty() || !part.fileName.empty();
    case MimeDispositionInline:
        return false;
    default:
        return !part.name.empty();
    }
}

bool CMimeMessage::IsEmbedded(const CMimePart& part)
{
    if (part.kind != MimeKindFile)
        return false;
    switch (part.disposition)
    {
    case MimeDispositionAttachment:
        return false;
    case MimeDispositionInline:
        return !part.name.empty() || !part.fileName.empty();
    default:
        return !part.name.empty();
    }
}

std::string CMimeMessage::GetKindTypeName(const CMimePart& part)
{
    switch (part.kind)
    {
    case MimeKindPlainText:
        return "text/plain";
    case MimeKindHtml:
        return "text/html";
    case MimeKindAlternative:
        return "multipart/alternative";
    case MimeKindMixed:
        return "multipart/mixed";
    case MimeKindRelated:
        return "multipart/related";
    case MimeKindReport:
        return "multipart/report";
    default:
        return GetContentTypeFromExtension(part.extension);
    }
}

std::string CMimeMessage::BuildContentType(const CMimePart& part)
{
    if (IsTextBody(part))
    {
        std::string charset;
        std::string description;
        std::uint8_t gdiCharset = 0;
        DescribeCodePageA(part.codePage, charset, description, gdiCharset);
        return GetKindTypeName(part) + "; charset=" + Quoted(charset);
    }
    if (IsMultipart(part))
        return GetKindTypeName(part) + "; boundary=" + Quoted(part.boundary);
    if (IsAttachment(part) || IsEmbedded(part))
        return GetKindTypeName(part) + "; name=" + Quoted(part.name);
    return {};
}

void CMimeMessage::WriteBytesToFile(const std::u16string& path, const std::string& bytes)
{
    WriteWholeFile(path, bytes);
}

bool CMimeMessage::IsContentIdInHtml(const std::string& id)
{
    if (id.empty() || (LeftTextsUnmade() ? !HasHtmlBytes() : htmlText.empty()))
        return false;
    if (!imagesCollected)
        CollectHtmlImages();
    // The ids are compared as CompareWithEncodedText compares them (read as UTF-8, each byte that
    // is no UTF-8 a unit of its own, A-Z folded), through a set of the images' ids made once.
    if (htmlImageIds_.empty())
    {
        for (const STR_HTML_IMAGE& image : htmlImages)
            htmlImageIds_.insert(ToLowerW(image.contentId));
    }
    return htmlImageIds_.contains(ToLowerW(NarrowToWideKeepingBytes(id, 65001, 65001)));
}

void CMimeMessage::CollectHtmlImages()
{
    htmlImageIds_.clear();
    imagesCollected = true;
    // Markup over the document's limits is refused by the document, which then has no images:
    // it is not copied into one to find that out. Of a text left unmade only the ids are
    // wanted (the key's reading): they are read from the parts' bytes, without a document.
    if (LeftTextsUnmade())
    {
        CollectHtmlImageIdsFromParts();
        return;
    }
    if (IsHtmlMarkupOverLimits(std::u16string_view(htmlText)))
        return;
    // The image records are moved out of the document, not copied.
    CHtmlBodyDocument document;
    document.Load(htmlText, false);
    document.m_htmlText.clear();
    document.m_htmlText.shrink_to_fit();
    document.RunOperation(CollectImagesOnly, WholeDocument);
    for (STR_HTML_IMAGE& image : document.m_images)
        image.element.reset();
    if (htmlImages.empty())
    {
        htmlImages = std::move(document.m_images);
    }
    else
    {
        htmlImages.reserve(htmlImages.size() + document.m_images.size());
        std::move(document.m_images.begin(), document.m_images.end(), std::back_inserter(htmlImages));
    }
    document.m_images.clear();
    document.Close();
}

namespace {

// UTF-8 made from consecutive pieces of UTF-16 text, the same bytes as the text joined and
// encoded whole: a high surrogate that ends a piece waits for the next one.
class CUtf8FromPieces
{
public:
    explicit CUtf8FromPieces(std::string& out) : m_out(out) {}

    void Add(std::u16string_view piece)
    {
        if (piece.empty())
            return;
        std::u16string joined;
        if (m_held != 0)
        {
            joined.reserve(piece.size() + 1);
            joined.push_back(m_held);
            joined.append(piece);
            piece = joined;
            m_held = 0;
        }
        if (piece.back() >= 0xD800 && piece.back() <= 0xDBFF)
        {
            m_held = piece.back();
            piece.remove_suffix(1);
        }
        Encode(piece);
    }
    void Finish()
    {
        if (m_held != 0)
            Encode(std::u16string_view(&m_held, 1));
        m_held = 0;
    }
    bool Failed() const { return m_failed; }

private:
    void Encode(std::u16string_view piece)
    {
        if (piece.empty() || m_failed)
            return;
        if (!EncodeCodePage(65001, piece, m_bytes))
        {
            m_failed = true;
            return;
        }
        m_out += m_bytes;
    }

    std::string& m_out;
    std::string m_bytes;
    char16_t m_held = 0;
    bool m_failed = false;
};

} // namespace

void CMimeMessage::CollectHtmlImageIdsFromParts()
{
    // Markup over the document's limits has no images: it is counted piece by piece, never made.
    const std::vector<TextPartBytesView> parts = TextPartBytes(true);
    HtmlMarkupLimitCount count;
    bool counted = true;
    for (const TextPartBytesView& part : parts)
        counted = counted && DecodeInPieces(part.bytes, part.codePage, 65001, part.lineEnds,
                                            [&count](std::u16string_view piece) { count.Add(piece); });
    if (!counted)
    {
        count = HtmlMarkupLimitCount();
        count.Add(std::u16string_view(MakeTextFromParts(true)));
    }
    if (count.Over())
        return;
    for (const STR_HTML_IMAGE& image : htmlImages)
        htmlImageIds_.insert(ToLowerW(image.contentId));
    // Only the images' sources are read, from the parser's tree: no document and no image
    // records are built, and the markup is made as UTF-8 straight from the parts' bytes.
    const auto makeMarkup = [this, &parts](std::string& utf8) {
        utf8.clear();
        CUtf8FromPieces pieces(utf8);
        for (const TextPartBytesView& part : parts)
        {
            if (DecodeInPieces(part.bytes, part.codePage, 65001, part.lineEnds,
                               [&pieces](std::u16string_view piece) { pieces.Add(piece); }))
                continue;
            // A part that cannot be read in pieces: the whole text is made and encoded instead.
            utf8.clear();
            CUtf8FromPieces whole(utf8);
            whole.Add(std::u16string_view(MakeTextFromParts(true)));
            whole.Finish();
            return !whole.Failed();
        }
        pieces.Finish();
        return !pieces.Failed();
    };
    // The sources are tested as the parser's tree holds them (UTF-8): only a Content-ID is
    // decoded and kept, and it goes into the set once the tree is gone.
    std::vector<std::u16string> ids;
    ReadHtmlImageSources(makeMarkup, [&ids](std::string_view source) {
        // As the image records take it: without the spaces at its ends, ASCII lower case, double
        // quotes removed, the id after "cid:" with its escapes undone. Case and quotes touch ASCII
        // only, so they act on the UTF-8 bytes as on the text.
        source = WithoutUrlEndSpacesA(source);
        static constexpr std::string_view kCid = "cid:";
        std::size_t at = 0;
        for (std::size_t matched = 0; matched < kCid.size(); ++at)
        {
            if (at >= source.size())
                return;
            if (source[at] == '"')
                continue;
            if (LowerAscii(source[at]) != kCid[matched++])
                return;
        }
        std::u16string url;
        if (!DecodeCodePage(kCodePageUtf8, source.substr(at), url))
            return; // an id that cannot be read names no part
        url.erase(std::remove(url.begin(), url.end(), u'"'), url.end());
        // The URL names the Content-ID with its %-escapes (RFC 2392).
        std::u16string id = ContentIdOfCidUrl(url);
        for (char16_t& c : id)
            c = LowerAscii(c);
        ids.push_back(std::move(id));
    });
    htmlImageIds_.reserve(htmlImageIds_.size() + ids.size());
    for (std::u16string& id : ids)
        htmlImageIds_.insert(std::move(id));
}

namespace {

// Whether a text part's code page is to be found from its bytes: it names none that is valid,
// or it names US-ASCII but holds 8-bit bytes (the label most often left on text that is not).
bool FindsCodePage(int codePage, std::string_view bytes)
{
    if (!IsValidCodePage(codePage))
        return true;
    return codePage == kCodePageUsAscii &&
           std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

bool CMimeMessage::KeepTextInImage(CMimePart& part, std::string_view bytes, std::size_t offset)
{
    // A transfer encoding to decode needs the bytes copied; line ends are made CR LF as the
    // bytes are read. The code page of a part that names none is found from its bytes with
    // their line ends made CR LF: with an LF to change, they are copied for that as well.
    if (!textsInImage_ || !IsTextBody(part) || part.transferEncoding == MimeEncodingQuotedPrintable ||
        part.transferEncoding == MimeEncodingBase64)
        return false;
    bool crLf = false;
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos && !crLf; at = bytes.find('\n', at + 1))
        crLf = at == 0 || bytes[at - 1] != '\r';
    if (FindsCodePage(part.codePage, bytes))
    {
        if (crLf)
            return false;
        part.codePage = DetectCodePage(bytes, false);
    }
    // UTF-16 and UTF-32 bodies are read as UTF-8 text (HandleTextBody).
    if (IsWideUnicodeCodePage(part.codePage))
        return false;
    imageSpan_ = TextSpan{part.number, part.kind == MimeKindHtml, offset, bytes.size(), part.codePage, true, crLf};
    imageSpanPending_ = true;
    return true;
}

// A text part's body: the transfer encoding undone, the code page of a part that names none
// found from those bytes, then every line ended with CR LF (an LF alone becomes CR LF; a CR
// alone is a character of the text, as the bytes carried it), the same text whichever encoding
// carried it.
void CMimeMessage::HandleTextBody(CMimePart& part, std::string& body)
{
    if (imageSpanPending_)
    {
        imageSpanPending_ = false;
        textSpans_.push_back(imageSpan_);
        return;
    }
    bool decoded = false;
    if (part.transferEncoding == MimeEncodingQuotedPrintable)
    {
        body = DecodeQuotedPrintableBody(body);
        decoded = true;
    }
    else if (part.transferEncoding == MimeEncodingBase64)
    {
        std::string bytes;
        // A body of white space alone holds no data: it decodes to nothing.
        const bool blank = body.find_first_not_of(" \t\r\n") == std::string::npos;
        if (DecodeBase64Body(body, bytes) > 0 || blank)
        {
            body.swap(bytes);
            decoded = true;
            // Plain lines after the data follow the decoded text.
            if (!base64Footer_.empty())
            {
                if (!body.empty() && body.back() != '\n')
                    body += "\r\n";
                body += base64Footer_;
            }
        }
        else
            body += base64Footer_;
    }
    if (part.transferEncoding == MimeEncodingBase64 && !decoded)
    {
        // Kept as it stands, encoded.
        if (!IsValidCodePage(part.codePage))
            part.codePage = defaultCodePage;
    }
    else
    {
        // A UTF-16 or UTF-32 text holds its line ends in units of two or four bytes: its lines are
        // ended as it is read (WideUnicodeTextToKeptBytes: UTF-8, or its own form where a unit
        // does not decode).
        bool ended = false;
        if (FindsCodePage(part.codePage, body))
        {
            std::string asWritten = MayBeWideUnicodeText(body) ? body : std::string();
            EndLinesWithCrLf(body);
            ended = true;
            part.codePage = DetectCodePage(body, false);
            if (IsWideUnicodeCodePage(part.codePage) && !asWritten.empty())
            {
                body.swap(asWritten);
                ended = false;
            }
        }
        if (IsWideUnicodeCodePage(part.codePage))
        {
            std::string kept;
            part.codePage = WideUnicodeTextToKeptBytes(body, part.codePage, kept);
            body.swap(kept);
            ended = true;
        }
        if (!ended)
            EndLinesWithCrLf(body);
        if (decoded)
        {
            part.transferEncoding = part.codePage == kCodePageUsAscii ? MimeEncoding7Bit : MimeEncoding8Bit;
            StoreHeader(part, "Content-Transfer-Encoding", "8bit", false);
        }
    }
    const bool html = part.kind == MimeKindHtml;
    textSpans_.push_back(TextSpan{part.number, html, (html ? htmlBytes : plainBytes).size(), body.size(), part.codePage});
    if (LeftTextsUnmade())
    {
        std::string& kept = html ? htmlBytes : plainBytes;
        if (kept.empty())
            kept.swap(body);
        else
            kept += body;
        return;
    }
    // The first text of a kind is moved in rather than appended to an empty string; the body
    // is not needed after it. No byte is lost on the way: a byte that does not decode in the
    // part's code page is a character of its own, and so is a NUL.
    std::u16string text = NarrowToWideKeepingBytes(body, part.codePage, 65001);
    std::string& bytes = html ? htmlBytes : plainBytes;
    std::u16string& texts = html ? htmlText : plainText;
    if (bytes.empty())
        bytes.swap(body);
    else
        bytes += body;
    if (texts.empty())
        texts.swap(text);
    else
        texts += text;
}

// Writes a part's file; with kMimeReadKeepSavedContents the bytes written are kept as well
// (taken from bytes, which the caller no longer needs); with kMimeReadPartsInMemory they are
// only kept.
bool CMimeMessage::WritePartFile(const std::u16string& path, std::string& bytes)
{
    const bool inMemory = (options_ & kMimeReadPartsInMemory) != 0;
    if (!inMemory && !WriteNewFileExclusive(path, bytes))
        return false;
    if (inMemory || (options_ & kMimeReadKeepSavedContents) != 0)
    {
        savedIndex_.insert_or_assign(path, savedContents.size());
        savedContents.push_back(SavedContent{path, std::move(bytes)});
    }
    return true;
}

// A saved part's path: numbered past the names this load gave out when files are written;
// a load that keeps its parts in memory numbers them past its own names alone, so that what
// others left in the folder never changes the names it reads.
std::u16string CMimeMessage::NewPartPath(const std::u16string& folder, const std::u16string& name,
                                         const std::u16string& extension)
{
    if (WritesNoFiles(loadMode))
        return BuildFilePath(folder, name, extension, true, true, false);
    return partNames_.Next(folder, name, extension, (options_ & kMimeReadPartsInMemory) == 0);
}

void CMimeMessage::FillPartRecord(STR_FILE_INFO& record, const std::u16string& path, bool smallIcon) const
{
    if ((options_ & kMimeReadPlainRecords) == 0)
    {
        FillFileInformation(record, path, smallIcon, false);
        return;
    }
    if (record.filled != 0)
        return;
    if (!path.empty())
    {
        record.path = path;
        record.fileName = GetFileNameFromPath(path, true);
        if (record.partName.empty())
            record.partName = record.fileName;
        record.folder = GetParentFolder(path, true);
        const std::string* bytes = FindSavedContent(path);
        if (bytes != nullptr || FileExists(path))
        {
            record.exists = 1;
            record.size = static_cast<std::int32_t>(
                bytes != nullptr ? static_cast<std::uint32_t>(bytes->size()) : GetFileSizeLow(path));
        }
    }
    record.flags[0] = 0;
    record.flags[1] = 0;
    record.filled = 1;
}

bool CMimeMessage::SaveMessagePart(CMimePart& part, std::string& body, const std::u16string& tempFolder)
{
    part.extension = u"eml";
    part.savedPath = NewPartPath(tempFolder, u"Message", u"eml");
    enclosedPaths_.push_back(part.savedPath);
    bool written = true;
    if (!WritesNoFiles(loadMode))
    {
        // A message sent as binary is the bytes sent (its parts may be binary files); any other
        // is lines, ended by CR LF.
        if (part.transferEncoding != MimeEncodingBinary)
            EndLinesWithCrLf(body);
        written = IsDirectlyInside(part.savedPath, tempFolder) && WritePartFile(part.savedPath, body);
    }
    STR_FILE_INFO record;
    record.external = 0;
    // The name the message gives the enclosed message, if any (else the saved file's name).
    record.contentType = part.contentType;
    const MimeFieldValue type = ReadMimeFieldValue(part.contentType, MimeFieldKind::ContentType);
    const std::string* typeName = type.Parameter("name");
    const std::string& given = typeName != nullptr && !typeName->empty() ? *typeName : part.fileName;
    if (!given.empty())
        record.partName = PartNameText(given);
    else
        record.madeName = 1;
    if (!part.fileName.empty())
        record.dispositionName = PartNameText(part.fileName);
    FindHeaderValue(part, "Content-Disposition", record.contentDisposition, false);
    FillPartRecord(record, part.savedPath, loadMode == MimeLoadDisplay);
    attachments.push_back(record);
    return written;
}

bool CMimeMessage::SaveFilePart(CMimePart& part, std::string& body, const std::u16string& tempFolder)
{
    if (loadMode == MimeLoadMessageParts)
        return true;

    // One reading of the name whatever the transfer encoding and the mode.
    std::u16string displayName = PartNameText(part.name.empty() ? part.fileName : part.name);
    part.extension = GetFileExtension(displayName);

    STR_FILE_INFO record;
    record.external = 0;
    record.partName = displayName;
    record.madeName = part.madeName ? 1 : 0;
    if (!part.fileName.empty())
        record.dispositionName = part.name.empty() ? displayName : PartNameText(part.fileName);
    record.contentType = part.contentType;
    displayName = GetFileNameFromPath(displayName, false);
    if (!part.contentId.empty())
    {
        for (const char c : part.contentId)
        {
            if (c != '<' && c != '>')
                record.contentId.push_back(c);
        }
    }
    FindHeaderValue(part, "Content-Disposition", record.contentDisposition, false);

    if (HasHtmlBytes() && part.disposition != MimeDispositionAttachment)
        part.disposition = IsContentIdInHtml(record.contentId) ? MimeDispositionInline : MimeDispositionAttachment;

    const std::u16string folder = loadMode == MimeLoadDisplay ? GetTempFolder() : tempFolder;
    part.savedPath = NewPartPath(folder, displayName, part.extension);
    bool written = true;
    if (!WritesNoFiles(loadMode))
    {
        written = IsDirectlyInside(part.savedPath, folder);
        if (written && part.transferEncoding == MimeEncodingBase64)
        {
            std::string decoded;
            DecodeBase64Body(base64Body_.empty() ? std::string_view(body) : base64Body_, decoded);
            written = WritePartFile(part.savedPath, decoded);
        }
        else if (written)
        {
            // The line break before a boundary line was left with that line (WithoutBoundaryBreak).
            // A body sent as binary is the bytes sent; any other is lines, ended by CR LF.
            if (part.transferEncoding != MimeEncodingBinary)
                EndLinesWithCrLf(body);
            // A quoted-printable file is saved as the file it carries, as a Base64 one is; the
            // part then says Base64, the encoding it is written back in.
            if (part.transferEncoding == MimeEncodingQuotedPrintable)
            {
                body = DecodeQuotedPrintableBody(body);
                part.transferEncoding = MimeEncodingBase64;
                StoreHeader(part, "Content-Transfer-Encoding", "base64", false);
            }
            written = WritePartFile(part.savedPath, body);
        }
    }
    if (IsAttachment(part))
    {
        FillPartRecord(record, part.savedPath, loadMode == MimeLoadDisplay);
        attachments.push_back(std::move(record));
    }
    else if (IsEmbedded(part))
    {
        FillPartRecord(record, part.savedPath, false);
        embedded.push_back(std::move(record));
    }
    return written;
}

// A part without a name is neither attachment nor embedded file. A message that is shown
// still needs such a part when its HTML refers to it by Content-ID (an inline image): it is
// kept under a made name, "part<number>.<subtype>".
void CMimeMessage::NameNamelessInlineImage(CMimePart& part)
{
    if (loadMode != MimeLoadDisplay || !part.name.empty() || !part.fileName.empty() || part.contentId.empty() ||
        part.disposition == MimeDispositionAttachment)
        return;
    std::string id;
    for (const char c : part.contentId)
    {
        if (c != '<' && c != '>')
            id.push_back(c);
    }
    if (!IsContentIdInHtml(id))
        return;
    part.name = MadePartName(part);
    part.madeName = true;
}

// "part<number>.<subtype>" for a part without a name ("dat" for a subtype that is no plain short word).
std::string CMimeMessage::MadePartName(const CMimePart& part)
{
    const std::string type = ReadMimeFieldValue(part.contentType, MimeFieldKind::ContentType).type;
    const std::size_t slash = type.find('/');
    std::string extension = slash == std::string::npos ? std::string() : ToLowerA(type.substr(slash + 1));
    if (extension.empty() || extension.size() > 8 ||
        !std::all_of(extension.begin(), extension.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        extension = "dat";
    return "part" + std::to_string(part.number) + "." + extension;
}

// The duplicate search compares every byte a message carries: a file part that would be
// neither attachment nor embedded file (it has no name, or only a file name that its
// disposition does not take) is kept as an attachment for it, under its file name or a made
// one, so that two messages that differ only in such a part are not taken for copies of each
// other.
void CMimeMessage::NameUnsavedScanPart(CMimePart& part)
{
    if (loadMode != MimeLoadScan)
        return;
    if (part.kind != MimeKindFile || IsAttachment(part) || IsEmbedded(part))
        return;
    part.madeName = part.fileName.empty();
    part.name = part.madeName ? MadePartName(part) : part.fileName;
}

bool CMimeMessage::HandlePartBody(CMimePart& part, std::string& body, const std::u16string& tempFolder)
{
    bool saved = true;
    if (part.kind == MimeKindMessage)
        saved = SaveMessagePart(part, body, tempFolder);
    else if (part.kind == MimeKindNotification)
    {
        notificationText = body;
        // The duplicate search compares the report (whose recipient, what was done) as a part.
        if (loadMode == MimeLoadScan)
        {
            part.kind = MimeKindFile;
            part.madeName = part.fileName.empty();
            part.name = part.madeName ? MadePartName(part) : part.fileName;
            saved = SaveFilePart(part, body, tempFolder);
        }
    }
    else if (IsTextBody(part))
        HandleTextBody(part, body);
    else if (part.kind == MimeKindFile)
    {
        NameNamelessInlineImage(part);
        NameUnsavedScanPart(part);
        if (IsAttachment(part) || IsEmbedded(part))
            saved = SaveFilePart(part, body, tempFolder);
    }
    if (!saved)
        writeFailed_ = true;
    return true;
}

bool LooksLikeHtml(const std::string& text, bool alsoXHtml)
{
    const auto pair = [&text](const char* open, const char* close) {
        return FindNoCaseA(text, open) >= 0 && FindNoCaseA(text, close) >= 0;
    };
    if (pair("<html", "</html>") || pair("<head", "</head>") || pair("<body", "</body>"))
        return true;
    if (alsoXHtml && pair("<x-html", "</x-html>"))
        return true;
    return HasEndOrSelfClosedTagA(text);
}

bool IsMarkupBody(std::string_view body)
{
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t' || body.front() == '\r' || body.front() == '\n'))
        body.remove_prefix(1);
    // A tag or a declaration first ("<p>", "<!DOCTYPE"), and HTML as the markup test finds it.
    if (body.size() < 2 || body[0] != '<')
        return false;
    const char first = body[1];
    if (!(first == '!' || (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')))
        return false;
    // "<http://host/path/>" at the start is an address, not a tag.
    const std::size_t name = body.find_first_of(" \t\r\n/>", 1);
    if (name != std::string_view::npos && body.compare(name, 1, "/") == 0 && body.compare(name - 1, 1, ":") == 0)
        return false;
    return LooksLikeHtml(std::string(body), false);
}
