#include "results/message_preview.h"

#include "htmledit/image_references.h"
#include "platform/mshtml/html_serializer.h"
#include "results/element_lists.h"
#include "store/mime_message.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

std::u16string Utf16(const std::string& utf8)
{
    return NarrowToWide(utf8, kCodePageUtf8, kCodePageUtf8);
}

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

bool Cancelled(const std::atomic<bool>* cancelled)
{
    return cancelled != nullptr && cancelled->load(std::memory_order_relaxed);
}

// The content id without its angle brackets, double quotes and surrounding blanks, in lower case.
std::string ContentIdKey(std::string id)
{
    id.erase(std::remove(id.begin(), id.end(), '"'), id.end());
    while (!id.empty() && (id.front() == ' ' || id.front() == '\t' || id.front() == '<'))
        id.erase(id.begin());
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '>'))
        id.pop_back();
    return ToLowerA(id);
}

// Characters that end a line where they stand, or that change the order or direction in which
// the text around them is shown.
bool BreaksTheLine(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool SteersDirection(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AddHeaderLine(PreviewPage& page, const char16_t* label, const std::u16string& value)
{
    if (!value.empty())
        page.headerLines.emplace_back(label, PreviewHeaderValue(value));
}

std::string MimeTypeOf(const CMimePart& part)
{
    std::string type = part.contentType.substr(0, part.contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    return type.empty() ? std::string("application/octet-stream") : ToLowerA(type);
}

bool ReadSavedPart(const CMimeMessage& message, const std::u16string& path, QByteArray& bytes)
{
    if (const std::string* kept = message.FindSavedContent(path)) {
        bytes = QByteArray::fromStdString(*kept);
        return true;
    }
    std::ifstream in(Utf8(path), std::ios::binary);
    if (!in)
        return false;
    const std::string read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes = QByteArray::fromStdString(read);
    return true;
}

// The parts the load read, by Content-ID and by the path each would be saved to (a message
// may name a part by that path as well).
void CollectSavedParts(const CMimePart& part, std::map<std::string, const CMimePart*>& byContentId,
                       std::map<std::u16string, const CMimePart*>& byPath)
{
    if (!part.savedPath.empty()) {
        if (!part.contentId.empty())
            byContentId.emplace(ContentIdKey(part.contentId), &part);
        byPath.emplace(part.savedPath, &part);
    }
    for (const CMimePart& child : part.children)
        CollectSavedParts(child, byContentId, byPath);
}

// Every image that names a part of the message points at that part's address in the page.
void PointImagesAtParts(const CMimeMessage& message, const HtmlDocument& document, PreviewPage& page)
{
    std::map<std::string, const CMimePart*> parts;
    std::map<std::u16string, const CMimePart*> partsByPath;
    CollectSavedParts(message, parts, partsByPath);
    if (parts.empty() && partsByPath.empty())
        return;
    int next = 1;
    std::map<const CMimePart*, std::string> addresses;
    for (const HtmlElementPtr& image : document.GetElementsByTagName(u"IMG")) {
        std::u16string source;
        if (!image->GetAttribute(u"src", source))
            continue;
        const CMimePart* part = nullptr;
        if (BeginsWithNoCaseW(source, u"cid:")) {
            const auto found = parts.find(ContentIdKey(Utf8(source.substr(4))));
            part = found != parts.end() ? found->second : nullptr;
        } else {
            const std::u16string_view file = BeginsWithNoCaseW(source, u"file://") ? std::u16string_view(source).substr(7)
                                                                                   : std::u16string_view(source);
            const auto found = partsByPath.find(std::u16string(file));
            part = found != partsByPath.end() ? found->second : nullptr;
        }
        if (part == nullptr)
            continue;
        std::string& address = addresses[part];
        if (address.empty()) {
            PreviewResource resource;
            if (!ReadSavedPart(message, part->savedPath, resource.bytes))
                continue;
            resource.mimeType = MimeTypeOf(*part);
            address = "part/" + std::to_string(next++);
            page.resources.emplace(address, std::move(resource));
        }
        image->SetAttribute(u"src", Utf16(address));
    }
}

// --- Long "data:" images ---------------------------------------------------------------------
//
// A newsletter may carry its pictures as "data:" addresses of several megabytes. Their text is
// taken out of the markup before it is parsed: each long run of base64 text after "data:image/
// ...;base64," is replaced by a marker of letters and digits alone (so that in an attribute's
// value, a style sheet, a comment or text, where such runs stand, the markup around it reads as
// before), made of a number drawn for the page that the markup does not hold and the run's index. Once parsed, a marked address that the page loads as an
// image (an IMG's src, and every other place images come from) points at a part of the page
// holding the decoded bytes; anywhere else the marker is given its text back.

struct TakenDataUrl
{
    size_t start = 0; // the run's place in the markup
    size_t end = 0;
    std::string mimeType;
    QByteArray bytes;
    std::string address; // given once the page refers to it
};

struct TakenDataUrls
{
    std::u16string stamp; // "prvxdata<hex>n": the markers' common start
    std::vector<TakenDataUrl> runs;
};

// The value of each ASCII character in base64 text: 0 to 63 for its alphabet, kBase64Blank for
// the blanks a run may hold, kBase64Other for every other character. Looked up, not tested one
// range after another: a run's characters come in no order a branch could guess.
constexpr std::uint8_t kBase64Blank = 64;
constexpr std::uint8_t kBase64Other = 255;
constexpr auto kBase64Values = [] {
    std::array<std::uint8_t, 128> values{};
    values.fill(kBase64Other);
    for (int i = 0; i < 26; ++i) {
        values[static_cast<size_t>('A' + i)] = static_cast<std::uint8_t>(i);
        values[static_cast<size_t>('a' + i)] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values[static_cast<size_t>('0' + i)] = static_cast<std::uint8_t>(52 + i);
    values['+'] = 62;
    values['/'] = 63;
    for (const char blank : {' ', '\t', '\n', '\r', '\f'})
        values[static_cast<size_t>(blank)] = kBase64Blank;
    return values;
}();

std::uint8_t Base64Value(char16_t c)
{
    return c < 128 ? kBase64Values[c] : kBase64Other;
}

bool IsBase64Char(char16_t c)
{
    return Base64Value(c) < kBase64Blank;
}

bool IsBlankChar(char16_t c)
{
    return Base64Value(c) == kBase64Blank;
}

// Characters of a media type with its parameters ("image/png;name=a.png").
bool IsMediaTypeChar(char16_t c)
{
    return IsBase64Char(c) || c == u'-' || c == u'.' || c == u'_' || c == u';' || c == u'=';
}

bool EndsWithNoCase(std::u16string_view text, size_t end, std::u16string_view tail)
{
    return end >= tail.size() && EqualsNoCaseW(text.substr(end - tail.size(), tail.size()), tail);
}

// Decodes a run of base64 characters and blanks (the padding left out); false for a length no
// base64 text can have (the view would show nothing either).
bool DecodeBase64Run(std::u16string_view run, QByteArray& bytes)
{
    bytes = QByteArray(static_cast<qsizetype>(run.size() / 4 * 3 + 3), Qt::Uninitialized);
    char* out = bytes.data();
    std::uint32_t group = 0;
    int taken = 0;
    for (const char16_t c : run) {
        const std::uint8_t value = Base64Value(c);
        if (value >= kBase64Blank)
            continue;
        group = (group << 6) | value;
        if (++taken == 4) {
            *out++ = static_cast<char>(group >> 16);
            *out++ = static_cast<char>(group >> 8);
            *out++ = static_cast<char>(group);
            group = 0;
            taken = 0;
        }
    }
    if (taken == 1)
        return false;
    if (taken == 2)
        *out++ = static_cast<char>(group >> 4);
    if (taken == 3) {
        *out++ = static_cast<char>(group >> 10);
        *out++ = static_cast<char>(group >> 2);
    }
    bytes.truncate(out - bytes.data());
    return true;
}

std::u16string MarkerOf(const TakenDataUrls& taken, size_t index)
{
    std::u16string marker = taken.stamp;
    for (const char c : std::to_string(index))
        marker += static_cast<char16_t>(c);
    return marker + u'e';
}

// Takes the long base64 runs of "data:image/..." addresses out of the markup (see above).
std::u16string TakeLongDataUrls(const std::u16string& html, TakenDataUrls& taken)
{
    std::u16string out;
    size_t copied = 0;
    for (size_t comma = html.find(u','); comma != std::u16string::npos; comma = html.find(u',', comma + 1)) {
        if (!EndsWithNoCase(html, comma, u";base64"))
            continue;
        size_t end = comma + 1;
        while (end < html.size() && Base64Value(html[end]) <= kBase64Blank)
            ++end;
        while (end > comma + 1 && IsBlankChar(html[end - 1]))
            --end;
        if (end - (comma + 1) < kPreviewLeastTakenDataUrl)
            continue;
        // The media type back to "data:", at most a line's length.
        const size_t typeEnd = comma - 7;
        size_t typeStart = typeEnd;
        while (typeStart > 0 && typeEnd - typeStart < 200 && IsMediaTypeChar(html[typeStart - 1]))
            --typeStart;
        if (!EndsWithNoCase(html, typeStart, u"data:"))
            continue;
        std::string mimeType = ToLowerA(Utf8(html.substr(typeStart, typeEnd - typeStart)));
        mimeType.erase(std::min(mimeType.find(';'), mimeType.size()));
        if (!BeginsWithNoCaseA(mimeType, "image/") || mimeType.size() == 6)
            continue;
        QByteArray bytes;
        if (!DecodeBase64Run(std::u16string_view(html).substr(comma + 1, end - comma - 1), bytes))
            continue;
        if (taken.runs.empty())
            out.reserve(html.size() / 8);
        TakenDataUrl run;
        run.start = comma + 1;
        run.end = end;
        run.mimeType = std::move(mimeType);
        run.bytes = std::move(bytes);
        out.append(html, copied, run.start - copied);
        out += MarkerOf(taken, taken.runs.size());
        copied = run.end;
        taken.runs.push_back(std::move(run));
        comma = end - 1;
    }
    if (taken.runs.empty())
        return {};
    out.append(html, copied, std::u16string::npos);
    return out;
}

// The index of the taken run whose marker stands at the place, and the marker's end; false
// when there is none.
bool ReadMarker(const TakenDataUrls& taken, std::u16string_view text, size_t at, size_t& index, size_t& end)
{
    if (text.substr(at, taken.stamp.size()) != taken.stamp)
        return false;
    size_t i = at + taken.stamp.size();
    size_t value = 0;
    const size_t digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - digits < 9)
        value = value * 10 + static_cast<size_t>(text[i++] - u'0');
    if (i == digits || i >= text.size() || text[i] != u'e' || value >= taken.runs.size())
        return false;
    index = value;
    end = i + 1;
    return true;
}

// The text with every marker given back its run.
void RestoreTakenText(const TakenDataUrls& taken, const std::u16string& html, std::u16string& text)
{
    std::u16string out;
    size_t copied = 0;
    for (size_t at = text.find(taken.stamp); at != std::u16string::npos; at = text.find(taken.stamp, at + 1)) {
        size_t index = 0, end = 0;
        if (!ReadMarker(taken, text, at, index, end))
            continue;
        out.append(text, copied, at - copied);
        out.append(html, taken.runs[index].start, taken.runs[index].end - taken.runs[index].start);
        copied = end;
        at = end - 1;
    }
    if (copied == 0)
        return;
    out.append(text, copied, std::u16string::npos);
    text = std::move(out);
}

// The run a whole "data:" address (as a page reads it) holds, as its marker alone followed by
// its padding; false for any other address.
bool TakenRunOfUrl(const TakenDataUrls& taken, std::u16string_view url, size_t& index)
{
    while (!url.empty() && IsBlankChar(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && (IsBlankChar(url.back()) || url.back() == u'='))
        url.remove_suffix(1);
    const size_t comma = url.find(u',');
    size_t end = 0;
    return EqualsNoCaseW(url.substr(0, 5), u"data:") && comma != std::u16string_view::npos &&
           ReadMarker(taken, url, comma + 1, index, end) && end == url.size();
}

// The page's address of the run, the run's bytes becoming one of its parts.
std::u16string AddressOfRun(TakenDataUrls& taken, size_t index, PreviewPage& page)
{
    TakenDataUrl& run = taken.runs[index];
    if (run.address.empty()) {
        run.address = "part/d" + std::to_string(index + 1);
        page.resources.emplace(run.address, PreviewResource{run.mimeType, run.bytes});
    }
    return Utf16(run.address);
}

// Points the images of the document that load a taken run at its part, and gives every other
// marker its text back.
void ResolveTakenDataUrls(TakenDataUrls& taken, const std::u16string& html, const HtmlDocument& document,
                          PreviewPage& page)
{
    size_t index = 0;
    for (const HtmlElementPtr& image : document.GetElementsByTagName(u"IMG")) {
        std::u16string source;
        if (image->Namespace() == HtmlNamespace::Html && image->GetAttribute(u"src", source) &&
            TakenRunOfUrl(taken, source, index))
            image->SetAttribute(u"src", AddressOfRun(taken, index, page));
    }
    EditImageUrls(document, [&](std::u16string& text, const ImageUrlSpan& url) {
        if (!TakenRunOfUrl(taken, url.url, index))
            return false;
        text.replace(url.start, url.end - url.start, AddressOfRun(taken, index, page));
        return true;
    });
    std::vector<HtmlNodePtr> pending(document.ChildNodes().rbegin(), document.ChildNodes().rend());
    while (!pending.empty()) {
        const HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node->IsElement()) {
            auto& element = static_cast<HtmlElement&>(*node);
            for (size_t i = 0; i < element.Attributes().size(); ++i) {
                if (element.Attributes()[i].value.find(taken.stamp) == std::u16string::npos)
                    continue;
                const std::u16string name = element.Attributes()[i].name;
                std::u16string value = element.Attributes()[i].value;
                RestoreTakenText(taken, html, value);
                element.SetAttribute(name, value);
            }
        } else if (node->Data().find(taken.stamp) != std::u16string::npos) {
            std::u16string data = node->Data();
            RestoreTakenText(taken, html, data);
            node->SetData(std::move(data));
        }
        pending.insert(pending.end(), node->ChildNodes().rbegin(), node->ChildNodes().rend());
    }
}

// A stamp for the markers that the markup does not hold.
std::u16string MarkerStamp(const std::u16string& html)
{
    std::random_device device;
    for (;;) {
        const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
        std::u16string stamp = u"prvxdata";
        for (int shift = 60; shift >= 0; shift -= 4)
            stamp += u"0123456789abcdef"[(value >> shift) & 15];
        stamp += u'n';
        if (html.find(stamp) == std::u16string::npos)
            return stamp;
    }
}

// Moves every child of from to the end of to, in order. Children leave from the end of the
// list (each step then costs the same, however many there are) into a holder, and from the
// holder's end to their new place.
void MoveChildren(const HtmlNodePtr& from, const HtmlNodePtr& to)
{
    const HtmlNodePtr holder = HtmlElement::Create(u"DIV");
    for (const auto& [source, target] : {std::pair{&from, &holder}, std::pair{&holder, &to}}) {
        while (!(*source)->ChildNodes().empty()) {
            const HtmlNodePtr child = (*source)->ChildNodes().back();
            if (!(*target)->AppendChild(child))
                (*source)->RemoveChild(child);
        }
    }
}

// Besides the view's own settings: no script, plugin or frame of a message runs, whatever it holds.
const char16_t kPagePolicy[] = u"<META http-equiv=Content-Security-Policy content=\"script-src 'none'; "
                               u"object-src 'none'; frame-src 'none'\">";

const char16_t kPageStyle[] = u"<STYLE>body{margin:0;font-family:sans-serif;font-size:10pt}"
                              u"#prvx-body{padding:8px 10px}#prvx-body "
                              u"pre{white-space:pre-wrap;font-family:monospace;margin:0}</STYLE>";

// The page around a body: the program's head, then the body's block.
std::u16string PageMarkup(const std::u16string& bodyHtml)
{
    return u"<HTML><HEAD><META charset=utf-8>" + std::u16string(kPagePolicy) + kPageStyle +
           u"</HEAD><BODY><DIV id=prvx-body>" + bodyHtml + u"</DIV></BODY></HTML>";
}

// The page of a message's own document: the style sheets of its head go along, in their
// order (a later rule wins), and the content of its body becomes the page's body block.
void AdoptMessageDocument(const HtmlDocumentPtr& own, PreviewPage& page)
{
    const HtmlElementPtr head = page.document->Head();
    const HtmlElementCollection blocks = page.document->GetElementsByTagName(u"DIV");
    if (!head || blocks.Length() != 1)
        return;
    if (const HtmlElementPtr ownHead = own->Head())
        for (const HtmlElementPtr& style : ownHead->GetElementsByTagName(u"STYLE"))
            head->AppendChild(style);
    const HtmlElementPtr body = own->Body();
    if (body && body->TagName() == u"BODY")
        MoveChildren(body, blocks.Item(0));
}

} // namespace

PreviewPage MakeEmptyPreviewPage()
{
    PreviewPage page;
    page.document = HtmlDocument::Create();
    return page;
}

PreviewPage MakeHtmlPreviewPage(const std::u16string& html)
{
    PreviewPage page = MakeEmptyPreviewPage();
    if (!page.document->Write(html))
        page.document = HtmlDocument::Create();
    return page;
}

std::optional<PreviewPage> MakeBodyPreviewPage(const std::u16string& bodyHtml)
{
    PreviewPage page = MakeEmptyPreviewPage();
    if (!page.document->Write(u"<HTML><HEAD><META charset=utf-8>" + std::u16string(kPagePolicy) + u"</HEAD><BODY>" +
                              bodyHtml + u"</BODY></HTML>"))
        return std::nullopt;
    return page;
}

std::u16string PreviewHeaderValue(const std::u16string& value)
{
    std::u16string text;
    text.reserve(std::min(value.size(), kPreviewHeaderMostUnits + 1));
    for (const char16_t c : value) {
        if (text.size() >= kPreviewHeaderMostUnits) {
            if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
                text.pop_back(); // a character is not cut in two
            text += u'\u2026';
            break;
        }
        if (SteersDirection(c))
            continue;
        // A run of blanks and breaks is one blank: breaks cannot push the rest of a value away.
        const bool blank = c == u' ' || BreaksTheLine(c);
        if (blank && !text.empty() && text.back() == u' ')
            continue;
        text += blank ? u' ' : c;
    }
    return text;
}

PreviewPage MakeMessagePreviewPage(const std::u16string& path, const std::u16string& tempFolder,
                                   const std::atomic<bool>* cancelled)
{
    CMimeMessage message;
    // Only a regular file is read (a missing one is not waited for, a pipe never blocks the view).
    // The parts stay in memory: the page is given their bytes, and nothing is left on the disk.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error) ||
        !message.LoadFromFile(path, tempFolder, 0, 0, MimeLoadDisplay,
                              kMimeReadPlainRecords | kMimeReadPartsInMemory | kMimeReadRegularFileOnly |
                                  kMimeReadNoPostParse)) {
        PreviewPage page = MakeHtmlPreviewPage(
            PageMarkup(u"The message file " + EscapeHtmlText(path) + u" cannot be read."));
        WritePreviewPageMarkup(page);
        return page;
    }
    // Of the steps after reading, the page needs only the files the message lists in a field; its
    // images are resolved below, in the one document.
    message.ReadAttachmentList();
    if (Cancelled(cancelled))
        return MakeEmptyPreviewPage();

    PreviewPage page;
    if (!message.htmlText.empty()) {
        const HtmlDocumentPtr own = HtmlDocument::Create();
        const std::u16string html = std::move(message.htmlText);
        message.htmlText.clear();
        page = MakeHtmlPreviewPage(PageMarkup({}));
        TakenDataUrls taken;
        taken.stamp = MarkerStamp(html);
        const std::u16string shortened = TakeLongDataUrls(html, taken);
        if (Cancelled(cancelled))
            return MakeEmptyPreviewPage();
        if (own->Write(taken.runs.empty() ? html : shortened)) {
            if (Cancelled(cancelled))
                return MakeEmptyPreviewPage();
            if (!taken.runs.empty())
                ResolveTakenDataUrls(taken, html, *own, page);
            PointImagesAtParts(message, *own, page);
            AdoptMessageDocument(own, page);
        }
    } else {
        page = MakeHtmlPreviewPage(PageMarkup(u"<PRE>" + EscapeHtmlText(message.plainText) + u"</PRE>"));
    }
    if (Cancelled(cancelled))
        return MakeEmptyPreviewPage();

    std::u16string value;
    for (const auto& [label, name] : {std::pair{u"From:", "From"}, std::pair{u"To:", "To"},
                                      std::pair{u"Cc:", "Cc"}, std::pair{u"Date:", "Date"}}) {
        value.clear();
        if (message.GetHeader(message, name, value, true, true))
            AddHeaderLine(page, label, value);
    }
    AddHeaderLine(page, u"Subject:", message.GetSubject());
    std::u16string attached;
    for (const STR_FILE_INFO& file : message.attachments)
        attached +=
            (attached.empty() ? u"" : u"; ") + (file.partName.empty() ? file.fileName : file.partName);
    AddHeaderLine(page, u"Attachments:", attached);

    WritePreviewPageMarkup(page);
    if (Cancelled(cancelled))
        return MakeEmptyPreviewPage();
    page.links.emplace();
    CollectElementsOfKind(page.document, *page.links, ElementKindLink);
    page.hasImages = page.document->GetElementsByTagName(u"IMG").Length() > 0;
    return page;
}

std::u16string PreviewPageMarkup(const PreviewPage& page)
{
    return page.document ? SerializeNode(*page.document) : std::u16string();
}

void WritePreviewPageMarkup(PreviewPage& page)
{
    const std::u16string markup = PreviewPageMarkup(page);
    page.markup = QStringView(markup.data(), static_cast<qsizetype>(markup.size())).toUtf8();
}
