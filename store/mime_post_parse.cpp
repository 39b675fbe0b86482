#include "store/mime_message.h"

#include "platform/mshtml/scratch_document.h"
#include "system/file_info.h"
#include "text/codepage.h"
#include "text/split.h"
#include "text/trim.h"

#include <algorithm>
#include <list>

namespace {

const std::u16string kWhiteSpace = u" \t\r\n\v\f";

bool SkipsPostParse(MimeLoadMode mode)
{
    return mode == MimeLoadScan || mode == MimeLoadHeaders || mode == MimeLoadPathsOnly ||
           mode == MimeLoadPathsOnlyToo || mode == MimeLoadFilesNoPostParse;
}

} // namespace

void CMimeMessage::PostParse()
{
    if (SkipsPostParse(loadMode))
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
// itself are taken: a message must not make the program describe or read other files.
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
        if (item.empty() || !IsOwnSavedFile(item))
            continue;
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

// The HTML body document cannot yet rewrite image references or add local images as parts;
// until it can, these display steps leave the HTML text and the part lists as they are.
int CMimeMessage::CollectEmbeddedImages()
{
    return static_cast<int>(embedded.size());
}

void CMimeMessage::ResolveEmbeddedImages() {}

int CMimeMessage::CollectRemoteImages()
{
    return static_cast<int>(remoteImages.size());
}

void CMimeMessage::ConvertHtmlElements() {}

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
