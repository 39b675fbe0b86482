#include "results/message_preview.h"

#include "platform/mshtml/html_serializer.h"
#include "store/mime_message.h"
#include "text/codepage.h"
#include "text/nocase.h"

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

// The content id without its angle brackets and surrounding blanks.
std::string BareContentId(std::string id)
{
    while (!id.empty() && (id.front() == ' ' || id.front() == '\t' || id.front() == '<'))
        id.erase(id.begin());
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '>'))
        id.pop_back();
    return id;
}

void AddHeaderLine(PreviewPage& page, const char16_t* label, const std::u16string& value)
{
    if (!value.empty())
        page.headerLines.emplace_back(label, value);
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

// Content id (lower case, bare) -> the part that was saved for it.
// The saved parts by Content-ID and by the path they were saved to: a display load points a
// message's embedded images at their saved files, and the view must get them from us instead.
void CollectSavedParts(const CMimePart& part, std::map<std::string, const CMimePart*>& byContentId,
                       std::map<std::u16string, const CMimePart*>& byPath)
{
    if (!part.savedPath.empty()) {
        if (!part.contentId.empty())
            byContentId.emplace(ToLowerA(BareContentId(part.contentId)), &part);
        byPath.emplace(part.savedPath, &part);
    }
    for (const CMimePart& child : part.children)
        CollectSavedParts(child, byContentId, byPath);
}

// Besides the view's own settings: no script, plugin or frame of a message runs, whatever it holds.
const char16_t kPagePolicy[] = u"<META http-equiv=Content-Security-Policy content=\"script-src 'none'; "
                               u"object-src 'none'; frame-src 'none'\">";

const char16_t kPageStyle[] = u"<STYLE>body{margin:0;font-family:sans-serif;font-size:10pt}"
                              u"#prvx-body{padding:8px 10px}#prvx-body "
                              u"pre{white-space:pre-wrap;font-family:monospace;margin:0}</STYLE>";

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

PreviewPage MakeMessagePreviewPage(const std::u16string& path, const std::u16string& tempFolder)
{
    CMimeMessage message;
    // Only a regular file is read (a missing one is not waited for, a pipe never blocks the view).
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error) ||
        !message.LoadFromFile(path, tempFolder, 0, 0, MimeLoadDisplay,
                              kMimeReadKeepSavedContents | kMimeReadRegularFileOnly)) {
        return MakeHtmlPreviewPage(u"<HTML><HEAD>" + std::u16string(kPageStyle) +
                                   u"</HEAD><BODY><DIV id=prvx-body>The message file " +
                                   EscapeHtmlText(path) + u" cannot be read.</DIV></BODY></HTML>");
    }

    PreviewPage page = MakeEmptyPreviewPage();
    std::u16string bodyHtml, headStyles;
    if (!message.htmlText.empty()) {
        // The message's own document: its body is what the pane shows below the header block.
        HtmlDocumentPtr own = HtmlDocument::Create();
        if (own->Write(message.htmlText)) {
            std::map<std::string, const CMimePart*> parts;
            std::map<std::u16string, const CMimePart*> partsByPath;
            CollectSavedParts(message, parts, partsByPath);
            int next = 1;
            std::map<const CMimePart*, std::string> addresses;
            for (const HtmlElementPtr& image : own->GetElementsByTagName(u"IMG")) {
                std::u16string source;
                if (!image->GetAttribute(u"src", source))
                    continue;
                const CMimePart* part = nullptr;
                if (BeginsWithNoCaseW(source, u"cid:")) {
                    const auto found = parts.find(ToLowerA(BareContentId(Utf8(source.substr(4)))));
                    part = found != parts.end() ? found->second : nullptr;
                } else {
                    const std::u16string_view file = BeginsWithNoCaseW(source, u"file://")
                                                         ? std::u16string_view(source).substr(7)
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
            if (const HtmlElementPtr body = own->Body())
                bodyHtml = SerializeChildren(*body);
            // The style sheets of the message's head go along with its body, in their order
            // (a later rule wins).
            if (const HtmlElementPtr head = own->Head())
                for (const HtmlElementPtr& style : head->GetElementsByTagName(u"STYLE"))
                    headStyles += style->OuterHtml();
        }
    } else {
        bodyHtml = u"<PRE>" + EscapeHtmlText(message.plainText) + u"</PRE>";
    }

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

    const std::u16string html = u"<HTML><HEAD><META charset=utf-8>" + std::u16string(kPagePolicy) + kPageStyle +
                                headStyles + u"</HEAD><BODY><DIV id=prvx-body>" + bodyHtml +
                                u"</DIV></BODY></HTML>";
    if (!page.document->Write(html))
        page.document = HtmlDocument::Create();
    return page;
}

std::u16string PreviewPageMarkup(const PreviewPage& page)
{
    return page.document ? SerializeNode(*page.document) : std::u16string();
}
