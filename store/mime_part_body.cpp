#include "store/mime_message.h"
#include "text/block_file_reader.h"

#include "store/mime_base64.h"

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
#include "text/header_values.h"
#include "text/hex_digit.h"
#include "text/regex_search.h"
#include "text/line_endings.h"
#include "text/nocase.h"
#include "text/quoted_printable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <map>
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

std::string GetExtendedParameterUtf8(std::string_view text, std::string_view name);
bool IsPlainAscii(std::string_view text);

// Whether a field value runs over more than one line.
bool IsFolded(std::string_view value)
{
    return value.find_first_of("\r\n") != std::string_view::npos;
}

// A parameter as RFC 2045 writes it, else as RFC 2231 writes it (continuations "name*0=",
// "name*1=", an encoded "name*=charset''text"), the latter given as UTF-8.
std::string GetAnyFormParameter(const std::string& value, const char* name)
{
    std::string found = GetFieldParameter(value, name);
    if (found.empty())
        found = GetExtendedParameterUtf8(value, name);
    return found;
}

// A field's main value without the blanks before its ";" ("text/html ;"): a part of the value
// where it is plain ASCII, else the converted main value, kept in storage.
std::string_view MainValue(const std::string& folded, std::string& storage)
{
    if (IsFolded(folded))
        storage = UnfoldHeaderValueA(folded);
    const std::string& value = IsFolded(folded) ? storage : folded;
    std::string_view main;
    if (IsPlainAscii(value))
    {
        main = value;
        // The separators are tried in this order, each over the whole value (GetFieldMainValue).
        for (const char separator : {';', ' ', '\r', '\n'})
        {
            const std::size_t at = main.find(separator);
            if (at != std::string_view::npos)
            {
                main = main.substr(0, at);
                break;
            }
        }
    }
    else
    {
        storage = GetFieldMainValue(value);
        main = storage;
    }
    while (!main.empty() && (main.back() == ' ' || main.back() == '\t'))
        main.remove_suffix(1);
    return main;
}

// CharsetToCodePageA, remembering the last answer on the thread: a scan meets the same few
// charsets message after message.
int CharsetCodePage(const std::string& charset, int defaultCodePage)
{
    constexpr std::size_t kLongestKept = 64;
    struct Last
    {
        std::string charset;
        int defaultCodePage = 0;
        int codePage = 0;
        bool known = false;
    };
    thread_local Last last;
    if (last.known && last.defaultCodePage == defaultCodePage && last.charset == charset)
        return last.codePage;
    const int codePage = CharsetToCodePageA(charset, defaultCodePage);
    if (charset.size() <= kLongestKept)
    {
        last.charset = charset;
        last.defaultCodePage = defaultCodePage;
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

// A file part named only by RFC 2231 parameters (name*=, filename*=, with continuations)
// takes its names from them, as UTF-8; extendedName tells whether the name it is saved under
// (name, else fileName) is one of those.
void TakeExtendedNames(CMimePart& part, const std::string* disposition)
{
    part.extendedName = false;
    if (part.kind == MimeKindFile && part.name.empty())
    {
        part.name = GetExtendedParameterUtf8(part.contentType, "name");
        part.extendedName = !part.name.empty();
    }
    if (part.fileName.empty() && disposition != nullptr)
    {
        part.fileName = GetExtendedParameterUtf8(*disposition, "filename");
        if (part.name.empty())
            part.extendedName = !part.fileName.empty();
    }
}

// A decoded text's line ends made CR LF; a text that begins with a line break keeps that first,
// empty line (the plain normalisation drops a leading LF).
void NormalizeDecodedLineEnds(std::string& text)
{
    if (!text.empty() && text.front() == '\n')
        text.insert(0, 1, '\r');
    NormalizeLineEndingsA(text);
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

    std::string storage;
    if (const std::string* found = FieldValue(part, kContentTypeKey))
    {
        const std::string& value = *found;
        part.contentType = value;
        part.kind = KindOfType(MainValue(value, storage));
        if (IsMultipart(part))
        {
            // A boundary never ends in a blank: one before the next ";" is not part of it.
            part.boundary = GetAnyFormParameter(value, "boundary");
            while (!part.boundary.empty() && (part.boundary.back() == ' ' || part.boundary.back() == '\t'))
                part.boundary.pop_back();
        }
        else if (part.kind == MimeKindPlainText || part.kind == MimeKindHtml)
        {
            const std::string charset = GetAnyFormParameter(value, "charset");
            if (!charset.empty())
            {
                part.codePage = CharsetCodePage(charset, defaultCodePage);
                if (headerCodePage == 0)
                    headerCodePage = part.codePage;
            }
        }
        else if (part.kind == MimeKindFile)
            part.name = GetFieldParameter(value, "name");
        else if (part.kind == MimeKindMessage)
            part.name = "message";
    }
    if (const std::string* found = FieldValue(part, kTransferEncodingKey))
    {
        const std::string_view encoding = MainValue(*found, storage);
        if (EqualsFoldingAZ(encoding, "8bit"))
            part.transferEncoding = MimeEncoding8Bit;
        else if (EqualsFoldingAZ(encoding, "Quoted-Printable"))
            part.transferEncoding = MimeEncodingQuotedPrintable;
        else if (EqualsFoldingAZ(encoding, "Base64"))
            part.transferEncoding = MimeEncodingBase64;
        else
            part.transferEncoding = MimeEncoding7Bit;
    }
    if (const std::string* found = FieldValue(part, kContentIdKey))
        part.contentId = *found;
    const std::string* disposition = FieldValue(part, kDispositionKey);
    if (disposition != nullptr)
    {
        const std::string_view type = MainValue(*disposition, storage);
        if (EqualsFoldingAZ(type, "attachment"))
            part.disposition = MimeDispositionAttachment;
        else if (EqualsFoldingAZ(type, "inline"))
            part.disposition = MimeDispositionInline;
        else
            part.disposition = MimeDispositionNone;
        part.fileName = GetFieldParameter(*disposition, "filename");
    }
    if (const std::string* found = FieldValue(part, kDescriptionKey))
        part.description = *found;
    if (part.name.empty() || part.fileName.empty())
        TakeExtendedNames(part, disposition);
    if (part.headerMap.empty())
        part.kind = MimeKindPlainText;
}

void CMimeMessage::TakeExtendedPartNames(CMimePart& part)
{
    TakeExtendedNames(part, FindFieldValue(part, "content-disposition"));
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
    // The ids are compared as CompareWithEncodedText compares them (read as UTF-8, A-Z folded),
    // through a set of the images' ids made once.
    if (htmlImageIds_.empty())
    {
        for (const STR_HTML_IMAGE& image : htmlImages)
            htmlImageIds_.insert(ToLowerW(image.contentId));
    }
    return htmlImageIds_.contains(ToLowerW(NarrowToWide(id, 65001, 65001)));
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
        // As the image records take it: ASCII lower case, double quotes removed, the id after
        // "cid:". Both touch ASCII only, so they act on the UTF-8 bytes as on the text.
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
        std::u16string id;
        if (!DecodeCodePage(kCodePageUtf8, source.substr(at), id))
            return; // an id that cannot be read names no part
        id.erase(std::remove(id.begin(), id.end(), u'"'), id.end());
        for (char16_t& c : id)
            c = LowerAscii(c);
        ids.push_back(std::move(id));
    });
    htmlImageIds_.reserve(htmlImageIds_.size() + ids.size());
    for (std::u16string& id : ids)
        htmlImageIds_.insert(std::move(id));
}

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
    if (!IsValidCodePage(part.codePage))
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

void CMimeMessage::HandleTextBody(CMimePart& part, std::string& body)
{
    if (imageSpanPending_)
    {
        imageSpanPending_ = false;
        textSpans_.push_back(imageSpan_);
        return;
    }
    // A UTF-16 or UTF-32 body holds its line ends and NULs in units of two or four bytes: once
    // its transfer encoding is undone, it is read as UTF-8 text, and its lines are ended then.
    const auto readWideText = [&part](std::string& bytes) {
        if (!IsWideUnicodeCodePage(part.codePage))
            return false;
        bytes = WideUnicodeTextToUtf8(bytes, part.codePage);
        part.codePage = kCodePageUtf8;
        return true;
    };
    const bool transferDecoded =
        part.transferEncoding == MimeEncodingQuotedPrintable || part.transferEncoding == MimeEncodingBase64;
    // Lines of a body that is not Base64 end in CR LF, however the file ended them.
    if (part.transferEncoding != MimeEncodingBase64)
    {
        const bool found = !IsValidCodePage(part.codePage);
        // The bytes as written, should the code page found be a wide one.
        std::string asWritten = found && !transferDecoded && MayBeWideUnicodeText(body) ? body : std::string();
        if (transferDecoded || !IsWideUnicodeCodePage(part.codePage))
            EndLinesWithCrLf(body);
        if (found)
        {
            part.codePage = DetectCodePage(body, false);
            if (IsWideUnicodeCodePage(part.codePage) && !asWritten.empty())
                body.swap(asWritten);
        }
        if (!transferDecoded && readWideText(body))
            EndLinesWithCrLf(body);
    }
    else if (!IsValidCodePage(part.codePage))
        part.codePage = defaultCodePage;

    const auto settleEncoding = [this, &part]() {
        part.transferEncoding = part.codePage == 20127 ? MimeEncoding7Bit : MimeEncoding8Bit;
        StoreHeader(part, "Content-Transfer-Encoding", "8bit", false);
    };
    if (part.transferEncoding == MimeEncodingQuotedPrintable)
    {
        if (const std::size_t decoded = DecodeQuotedPrintable(body, false); decoded > 0)
        {
            body.resize(decoded); // the decoder leaves NULs after the bytes
            readWideText(body);
            RemoveNulCharsA(body);
            NormalizeDecodedLineEnds(body);
        }
        settleEncoding();
    }
    else if (part.transferEncoding == MimeEncodingBase64)
    {
        std::string decoded;
        if (DecodeBase64Body(body, decoded) > 0)
        {
            body.swap(decoded);
            readWideText(body);
            // Plain lines after the data follow the decoded text.
            if (!base64Footer_.empty())
            {
                EndLinesWithCrLf(base64Footer_);
                if (!body.empty() && body.back() != '\n')
                    body += "\r\n";
                body += base64Footer_;
            }
            RemoveNulCharsA(body);
            NormalizeDecodedLineEnds(body);
            settleEncoding();
        }
        else
            body += base64Footer_;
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
        EndLinesWithCrLf(body);
        written = IsDirectlyInside(part.savedPath, tempFolder) && WritePartFile(part.savedPath, body);
    }
    STR_FILE_INFO record;
    record.external = 0;
    FillPartRecord(record, part.savedPath, loadMode == MimeLoadDisplay);
    attachments.push_back(record);
    return written;
}

bool CMimeMessage::SaveFilePart(CMimePart& part, std::string& body, const std::u16string& tempFolder)
{
    if (loadMode == MimeLoadMessageParts)
        return true;

    const std::string& given = part.name.empty() ? part.fileName : part.name;
    std::u16string displayName = NarrowToWide(given, part.extendedName ? 65001 : headerCodePage, 65001);
    if (!part.extendedName && !WritesNoFiles(loadMode) && part.transferEncoding == MimeEncodingBase64)
    {
        std::u16string decoded;
        DecodeHeaderValue(given, decoded);
        if (!decoded.empty())
            displayName = decoded;
    }
    part.extension = GetFileExtension(displayName);

    STR_FILE_INFO record;
    record.external = 0;
    record.partName = displayName;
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
            EndLinesWithCrLf(body);
            // A quoted-printable file is saved as the file it carries, as a Base64 one is; the
            // part then says Base64, the encoding it is written back in.
            if (part.transferEncoding == MimeEncodingQuotedPrintable)
            {
                body.resize(DecodeQuotedPrintable(body, false));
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
}

// "part<number>.<subtype>" for a part without a name ("dat" for a subtype that is no plain short word).
std::string CMimeMessage::MadePartName(const CMimePart& part)
{
    std::string storage;
    const std::string type(MainValue(part.contentType, storage));
    const std::size_t slash = type.find('/');
    std::string extension = slash == std::string::npos ? std::string() : ToLowerA(type.substr(slash + 1));
    if (extension.empty() || extension.size() > 8 ||
        !std::all_of(extension.begin(), extension.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        extension = "dat";
    return "part" + std::to_string(part.number) + "." + extension;
}

// The duplicate search compares every byte a message carries: a file part that would be
// neither attachment nor embedded file (it has no name, or only a file name that its
// disposition does not take) and a part of a multipart without Content-Type are kept as
// attachments for it, under their file name or a made one, so that two messages that differ
// only in such a part are not taken for copies of each other.
void CMimeMessage::NameUnsavedScanPart(CMimePart& part)
{
    if (loadMode != MimeLoadScan)
        return;
    if (part.kind == MimeKindNone)
        part.kind = MimeKindFile;
    if (part.kind != MimeKindFile || IsAttachment(part) || IsEmbedded(part))
        return;
    part.name = part.fileName.empty() ? MadePartName(part) : part.fileName;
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
            part.name = MadePartName(part);
            saved = SaveFilePart(part, body, tempFolder);
        }
    }
    else if (IsTextBody(part))
        HandleTextBody(part, body);
    else if (part.kind == MimeKindFile || (part.kind == MimeKindNone && loadMode == MimeLoadScan))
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

namespace {

// ASCII without NUL: what converts to UTF-16 and back unit for unit, unchanged.
bool IsPlainAscii(std::string_view text)
{
    // Eight bytes at a time: none may have its high bit set or be zero.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x80 * kOnes;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if (((word | ((word - kOnes) & ~word)) & kHighBits) != 0)
            return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), [](char c) {
        const auto unit = static_cast<unsigned char>(c);
        return unit != 0 && unit < 0x80;
    });
}

bool IsFoldingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the quoted string that opens at position open (after its closing quote, or the
// end of the value when it is not closed); backslash pairs are skipped.
std::size_t QuotedStringEnd(std::string_view value, std::size_t open)
{
    std::size_t i = open + 1;
    while (i < value.size())
    {
        if (value[i] == '\\' && i + 1 < value.size())
            i += 2;
        else if (value[i] == '"')
            return i + 1;
        else
            ++i;
    }
    return value.size();
}

// The content of a quoted string: the quotes go, and the pairs \" and \\ become their
// second character.
std::string QuotedStringContent(std::string_view value, std::size_t open, std::size_t end)
{
    std::string content;
    std::size_t stop = end;
    if (stop > open + 1 && value[stop - 1] == '"')
        --stop;
    if (stop <= open + 1)
        return content;
    // Without a backslash the content is taken whole.
    if (value.substr(open + 1, stop - open - 1).find('\\') == std::string_view::npos)
    {
        content.assign(value, open + 1, stop - open - 1);
        return content;
    }
    for (std::size_t i = open + 1; i < stop; ++i)
    {
        if (value[i] == '\\' && i + 1 < stop && (value[i + 1] == '"' || value[i + 1] == '\\'))
            ++i;
        content += value[i];
    }
    return content;
}

// The attribute name of one parameter: the last word before its "=".
std::string_view AttributeName(std::string_view before)
{
    std::size_t end = before.size();
    while (end > 0 && IsFoldingSpace(before[end - 1]))
        --end;
    std::size_t start = end;
    while (start > 0 && !IsFoldingSpace(before[start - 1]))
        --start;
    return before.substr(start, end - start);
}

// The walk of GetHeaderParameter, over the bytes: ";"-separated segments, a ";" inside a
// quoted string separating nothing. For each "attribute=value" segment, visit(attribute, text,
// valueStart, valueEnd, quoted) is called, the value's leading blanks skipped (a quoted value
// ends after its closing quote, another at the next ";"); the walk stops when it returns true.
template <typename Visit>
void WalkParameters(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t i = start;
        while (i < text.size() && text[i] != ';' && text[i] != '=')
            i = text[i] == '"' ? QuotedStringEnd(text, i) : i + 1;
        if (i >= text.size() || text[i] != '=')
        {
            start = i + 1;
            continue;
        }
        const std::string_view attribute = AttributeName(text.substr(start, i - start));
        std::size_t valueStart = i + 1;
        while (valueStart < text.size() && IsFoldingSpace(text[valueStart]))
            ++valueStart;
        const bool quoted = valueStart < text.size() && text[valueStart] == '"';
        const std::size_t end = quoted ? QuotedStringEnd(text, valueStart) : std::min(text.find(';', valueStart), text.size());
        if (visit(attribute, valueStart, end, quoted))
            return;
        // Skip what follows the value up to the next separator.
        start = std::min(text.find(';', end), text.size()) + 1;
    }
}

// The segments of an RFC 2231 parameter (name*, name*0*, name*1, ...), in the order of their
// numbers; the extended ones (their attribute ends in "*") are percent-decoded, and the first
// one's charset and language go. The bytes are read in that charset and given as UTF-8; empty
// when the value has no such parameter.
std::string GetExtendedParameterUtf8(std::string_view folded, std::string_view name)
{
    const std::string unfolded = IsFolded(folded) ? UnfoldHeaderValueA(std::string(folded)) : std::string();
    const std::string_view text = IsFolded(folded) ? std::string_view(unfolded) : folded;
    struct Segment
    {
        std::string value;
        bool extended = false;
    };
    std::map<unsigned, Segment> segments;
    constexpr unsigned kMaxSegments = 1000;
    WalkParameters(text, [&](std::string_view attribute, std::size_t valueStart, std::size_t end, bool quoted) {
        std::string value;
        if (quoted)
            value = QuotedStringContent(text, valueStart, end);
        else
        {
            std::string_view raw = text.substr(valueStart, end - valueStart);
            while (!raw.empty() && IsFoldingSpace(raw.back()))
                raw.remove_suffix(1);
            value = raw;
        }
        // name*, name*N or name*N*
        if (attribute.size() < name.size() + 1 || !EqualsFoldingAZ(attribute.substr(0, name.size()), name) ||
            attribute[name.size()] != '*')
            return false;
        std::string_view rest = attribute.substr(name.size() + 1);
        Segment segment;
        unsigned number = 0;
        if (rest.empty())
            segment.extended = true;
        else
        {
            segment.extended = rest.back() == '*';
            if (segment.extended)
                rest.remove_suffix(1);
            if (rest.empty() || rest.size() > 4 ||
                !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
            number = static_cast<unsigned>(std::stoul(std::string(rest)));
            if (number >= kMaxSegments)
                return false;
        }
        segment.value = std::move(value);
        segments.try_emplace(number, std::move(segment));
        return false;
    });
    if (segments.empty() || segments.begin()->first != 0)
        return {};

    std::string charset;
    std::string bytes;
    for (unsigned expected = 0; const auto& [number, segment] : segments)
    {
        if (number != expected++)
            break; // a gap ends the value
        std::string_view value = segment.value;
        if (number == 0 && segment.extended)
        {
            // charset'language'text
            const std::size_t first = value.find('\'');
            const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
            if (second != std::string_view::npos)
            {
                charset = value.substr(0, first);
                value.remove_prefix(second + 1);
            }
        }
        if (!segment.extended)
        {
            bytes += value;
            continue;
        }
        for (std::size_t at = 0; at < value.size(); ++at)
        {
            if (value[at] == '%' && at + 2 < value.size() && HexDigitValue(value[at + 1]) >= 0 &&
                HexDigitValue(value[at + 2]) >= 0)
            {
                bytes.push_back(static_cast<char>(HexDigitValue(value[at + 1]) * 16 + HexDigitValue(value[at + 2])));
                at += 2;
            }
            else
                bytes.push_back(value[at]);
        }
    }
    const int codePage = charset.empty() ? 65001 : CharsetToCodePageA(charset, 65001);
    return WideToNarrow(NarrowToWide(bytes, codePage, 65001), 65001, 65001);
}

} // namespace

std::string GetFieldParameter(const std::string& folded, const std::string& name)
{
    if (!IsPlainAscii(folded) || !IsPlainAscii(name))
        return GetHeaderParameterA(folded, name);
    if (name.empty())
        return {};
    // A parameter may be folded anywhere white space stands, inside its quotes too.
    std::string unfolded;
    if (IsFolded(folded))
        unfolded = UnfoldHeaderValueA(folded);
    const std::string_view text = IsFolded(folded) ? std::string_view(unfolded) : std::string_view(folded);
    std::string found;
    WalkParameters(text, [&](std::string_view attribute, std::size_t valueStart, std::size_t end, bool quoted) {
        if (!EqualsFoldingAZ(attribute, name))
            return false;
        if (quoted)
            found = QuotedStringContent(text, valueStart, end);
        else
        {
            const std::string_view raw = text.substr(valueStart, end - valueStart);
            const std::size_t first = raw.find_first_not_of('"');
            if (first != std::string_view::npos)
                found = raw.substr(first, raw.find_last_not_of('"') + 1 - first);
        }
        return true;
    });
    return found;
}

std::string GetFieldMainValue(const std::string& value)
{
    if (!IsPlainAscii(value))
        return GetHeaderMainValueA(value);
    // The separators are tried in this order, each over the whole value.
    for (const char separator : {';', ' ', '\r', '\n'})
    {
        const std::size_t at = value.find(separator);
        if (at != std::string::npos)
            return value.substr(0, at);
    }
    return value;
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
