#include "store/mime_message.h"

#include "htmledit/body_operations.h"
#include "platform/mshtml/scratch_document.h"
#include "system/file_info.h"
#include "text/codepage.h"
#include "text/split.h"
#include "text/trim.h"

#include "text/native_path.h"
#include "system/procquery.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <list>
#include <sys/stat.h>

namespace {

const std::u16string kWhiteSpace = u" \t\r\n\v\f";

bool SkipsPostParse(MimeLoadMode mode)
{
    return mode == MimeLoadScan || mode == MimeLoadHeaders || mode == MimeLoadPathsOnly ||
           mode == MimeLoadPathsOnlyToo || mode == MimeLoadFilesNoPostParse;
}

// The real path of an existing file or folder, links followed; empty when there is none.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr)
        return {};
    return resolved;
}

} // namespace

bool ResolveFolderFile(const std::u16string& item, const std::u16string& folder, std::u16string& path)
{
    std::u16string base = folder;
    while (base.size() > 1 && base.back() == u'/')
        base.pop_back();
    if (base.empty() || base.front() != u'/' || item.empty() || item.find(u'\0') != std::u16string::npos)
        return false;
    // A full path must name the folder itself; the rest is one plain file name.
    std::u16string name = item;
    if (name.front() == u'/')
    {
        if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != u'/')
            return false;
        name = name.substr(base.size() + 1);
    }
    if (name.find(u'/') != std::u16string::npos || name == u"." || name == u"..")
        return false;
    const std::string realFolder = RealPath(ToNativePath(base));
    const std::string realFile = RealPath(ToNativePath(base + u"/" + name));
    if (realFolder.empty() || realFile.empty())
        return false;
    // Links are followed: what the name reaches must still lie directly in the folder.
    const std::string::size_type slash = realFile.find_last_of('/');
    if (slash == std::string::npos || realFile.substr(0, slash == 0 ? 1 : slash) != realFolder)
        return false;
    struct stat info = {};
    if (::stat(realFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    path = base + u"/" + name;
    return true;
}

void CMimeMessage::SetLoadFolder(const std::u16string& tempFolder)
{
    loadFolder_ = loadMode == MimeLoadDisplay ? GetTempFolder() : tempFolder;
}

void CMimeMessage::PostParse()
{
    if (SkipsPostParse(loadMode) || (options_ & kMimeReadNoPostParse) != 0)
        return;
    ReadAttachmentList();
    if (loadMode == MimeLoadMessageParts)
        return;
    if (htmlText.empty())
    {
        ReadEmbeddedList();
        return;
    }
    if (loadMode == MimeLoadConvertHtml)
        ConvertHtmlElements();
    if (embedded.empty())
        CollectEmbeddedImages();
    ResolveEmbeddedImages();
}

// The files a stored message names in a header field. Only files that this load wrote
// itself, or that the folder it saves its parts in holds, are taken: a message must not make
// the program describe or read files anywhere else.
int CMimeMessage::ReadNamedFileList(const char* fieldName)
{
    std::u16string value;
    if (!GetHeader(*this, fieldName, value, true, false))
        return 0;
    std::list<std::u16string> items;
    SplitToList(value, u";", items, false);
    int added = 0;
    for (std::u16string item : items)
    {
        item = TrimRightW(TrimLeftW(item, kWhiteSpace), kWhiteSpace);
        // No path holds a NUL: such an item names no file (nor the file named by its start).
        if (item.empty() || item.find(u'\0') != std::u16string::npos)
            continue;
        std::u16string path;
        if (IsOwnSavedFile(item))
            path = item;
        else if (!ResolveFolderFile(item, loadFolder_, path))
            continue;
        item = path;
        STR_FILE_INFO record;
        FillFileInformation(record, item, loadMode == MimeLoadDisplay, false);
        record.external = 1;
        attachments.push_back(record);
        ++added;
    }
    return added;
}

bool CMimeMessage::IsOwnSavedFile(const std::u16string& path) const
{
    for (const auto* list : {&attachments, &embedded})
    {
        for (const STR_FILE_INFO& record : *list)
        {
            if (record.external == 0 && record.path == path)
                return true;
        }
    }
    return false;
}

int CMimeMessage::ReadAttachmentList()
{
    return ReadNamedFileList("X-Attachments");
}

int CMimeMessage::ReadEmbeddedList()
{
    return ReadNamedFileList("X-Embedded");
}

void CMimeMessage::StoreBodyBytes(const std::u16string& text, bool html, std::int32_t codePage)
{
    (html ? htmlBytes : plainBytes) = WideToNarrow(text, codePage, 65001);
}

void CMimeMessage::MoveEmbeddedToAttachments()
{
    attachments.insert(attachments.end(), embedded.begin(), embedded.end());
    embedded.clear();
}

// The folder of the parts this load saved itself; empty when it saved none.
std::u16string CMimeMessage::OwnPartsFolder() const
{
    for (const auto* list : {&attachments, &embedded})
    {
        for (const STR_FILE_INFO& record : *list)
        {
            if (record.external == 0 && !record.path.empty())
            {
                const size_t slash = record.path.find_last_of(u"/\\");
                if (slash != std::u16string::npos)
                    return record.path.substr(0, slash + 1);
            }
        }
    }
    return {};
}

// Loads the HTML text into a body document, runs the operation with the whole-document form
// and takes the style text when the message has none yet.
template <class Before, class After>
void CMimeMessage::RunBodyOperation(int operation, Before before, After after)
{
    CHtmlBodyDocument document;
    document.Load(htmlText, false);
    CHtmlBodyOperations operations(document);
    before(operations);
    operations.RunOperation(operation, WholeDocument);
    if (styleText.empty() && !document.m_styleText.empty())
        styleText = document.m_styleText;
    after(document, operations);
    document.Close();
}

int CMimeMessage::CollectEmbeddedImages()
{
    if (htmlText.empty())
        return 0;
    // A local image becomes a part only from the folder of this load's own files: a message
    // must not make other files of this machine parts of itself.
    const std::u16string folder = OwnPartsFolder();
    embedded.clear();
    RunBodyOperation(
        AddLocalImageParts, [&folder](CHtmlBodyOperations& operations) { operations.m_partsFolder = folder; },
        [this](CHtmlBodyDocument&, CHtmlBodyOperations& operations) { embedded = operations.m_parts; });
    for (STR_FILE_INFO& record : embedded)
        FillFileInformation(record, record.path, false, false);
    return static_cast<int>(embedded.size());
}

// Without embedded files there is nothing to resolve: the HTML text then stays as the
// message wrote it rather than as the document layer would write it again.
void CMimeMessage::ResolveEmbeddedImages()
{
    if (htmlText.empty() || embedded.empty())
        return;
    RunBodyOperation(
        CidToFile, [this](CHtmlBodyOperations& operations) { operations.m_parts = embedded; },
        [this](CHtmlBodyDocument& document, CHtmlBodyOperations&) {
            if (!document.m_loaded)
                return;
            htmlText = document.m_htmlText;
            // The document is written back with only a META line in its head; a message that
            // is shown keeps its style sheets as well, in their order.
            if (loadMode == MimeLoadDisplay)
                KeepHeadStyleSheets(document);
        });
    StoreBodyBytes(htmlText, true, headerCodePage);
}

void CMimeMessage::KeepHeadStyleSheets(const CHtmlBodyDocument& document)
{
    const HtmlElementPtr head = document.m_document ? document.m_document->Head() : nullptr;
    if (!head)
        return;
    std::u16string sheets;
    for (const HtmlElementPtr& style : head->GetElementsByTagName(u"STYLE"))
        sheets += style->OuterHtml();
    const std::u16string start = u"<HTML><HEAD>" + document.m_headMetaLine;
    if (!sheets.empty() && htmlText.starts_with(start))
        htmlText.insert(start.size(), sheets);
}

int CMimeMessage::CollectRemoteImages()
{
    if (htmlText.empty())
        return 0;
    remoteImages.clear();
    RunBodyOperation(
        CollectRemoteImageUrls, [](CHtmlBodyOperations&) {},
        [this](CHtmlBodyDocument& document, CHtmlBodyOperations&) {
            for (const STR_URL_PARTS& url : document.m_remoteImageUrls)
                remoteImages.push_back(url.url);
        });
    return static_cast<int>(remoteImages.size());
}

void CMimeMessage::ConvertHtmlElements()
{
    if (htmlText.empty())
        return;
    RunBodyOperation(
        FlattenSpans, [](CHtmlBodyOperations&) {},
        [this](CHtmlBodyDocument& document, CHtmlBodyOperations&) {
            if (document.m_loaded)
                htmlText = document.m_htmlText;
        });
    StoreBodyBytes(htmlText, true, headerCodePage);
}

void CMimeMessage::MakePreviewLines(STR_MAIL_ITEM& item) const
{
    constexpr std::size_t kLine = 120;
    std::u16string text = !plainText.empty() || htmlText.empty()
                              ? plainText
                              : ConvertHtmlThroughDocument(htmlText, true, false, false, false, false);
    text = TrimRightW(TrimLeftW(text, kWhiteSpace), kWhiteSpace);
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text)
    {
        if (c == u'<')
            escaped += u"&lt;";
        else if (c == u'>')
            escaped += u"&gt;";
        else
            escaped.push_back(c);
    }
    std::u16string first = escaped;
    std::u16string second;
    if (escaped.size() > kLine)
    {
        const std::size_t n = std::min(escaped.size() - kLine, kLine);
        second = escaped.substr(escaped.size() - n);
        first = escaped.substr(0, kLine);
    }
    const auto copy = [](const std::u16string& line, char16_t (&field)[121]) {
        const std::size_t n = std::min<std::size_t>(line.size(), 120);
        line.copy(field, n);
        field[n] = u'\0';
    };
    copy(first, item.previewFirst);
    copy(second, item.previewSecond);
}
