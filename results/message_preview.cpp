#include "results/message_preview.h"

#include "platform/mshtml/html_serializer.h"
#include "results/element_lists.h"
#include "store/mime_message.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <QStringView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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

bool ReadSavedPart(const CMimeMessage& message, const std::u16string& path, std::string& bytes)
{
    if (const std::string* kept = message.FindSavedContent(path)) {
        bytes = *kept;
        return true;
    }
    std::ifstream in(Utf8(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
        if (own->Write(html)) {
            if (Cancelled(cancelled))
                return MakeEmptyPreviewPage();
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
