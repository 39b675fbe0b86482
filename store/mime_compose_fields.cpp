/*
 * Builds the header fields a message gets when it is composed. Boundaries and content ids are made
 * from the compose options' numbers plus random numbers. It also writes the Date, the charset,
 * summary fields copied from a mail entry, and list headers naming attached and embedded files.
 * EmbedLocalImages parses htmlText and turns each image that shows a local regular file into a
 * cid: reference to an entry of embedded. It then stores the rewritten body bytes. Header writes
 * go through SetHeader, SetHeaderText or RemoveHeader.
 */
#include "store/mime_message.h"

#include "platform/mshtml/html_body_document.h"
#include "text/native_path.h"
#include "system/file_info.h"
#include "system/sysinfo.h"
#include "text/charsets.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/escaping.h"
#include "text/nocase.h"
#include "text/rfc822_date.h"
#include "text/trim.h"

#include <ctime>
#include <sys/stat.h>

namespace {

// Takes the first place in boundaries and content ids; nothing in this program changes it.
constexpr std::int32_t kProgramNumber = 0;
constexpr const char* kContentIdHost = "parvex.local";

std::string Number(std::int64_t value)
{
    return std::to_string(value);
}

// Joins the program number, boundaryNumber and contentIdNumber with the separator; with numbers 3
// and 7 and "_" it gives "0_3_7".
std::string OptionNumbers(const STR_COMPOSE_OPTIONS& options, const char* separator)
{
    return Number(kProgramNumber) + separator + Number(static_cast<std::int32_t>(options.boundaryNumber)) + separator +
           Number(static_cast<std::int32_t>(options.contentIdNumber));
}

// The content id without its random number, handed to the HTML document in EmbedLocalImages.
std::string ContentIdSuffix(const STR_COMPOSE_OPTIONS& options)
{
    return OptionNumbers(options, ".") + "@" + kContentIdHost;
}

// A header value set from a mail entry stays on its one line.
std::u16string OneLine(std::u16string text)
{
    // Each CR or LF becomes a space, so the length is unchanged and the value cannot start a new
    // header line.
    for (char16_t& c : text)
    {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

// The local file an image source names: a "file:" URL or an absolute path; empty for
// anything else.
std::u16string LocalImagePath(const std::u16string& source)
{
    std::u16string path;
    if (StartsWithNoCase(source, u"file:"))
    {
        path = source.substr(5);
        DecodeUrlText(path);
        const std::size_t first = path.find_first_not_of(u'/');
        path.erase(0, first == std::u16string::npos ? path.size() : first);
        if (StartsWithNoCase(path, u"localhost/"))
            path.erase(0, 9);
        else
            path.insert(0, u"/");
    }
    else if (!source.empty() && source[0] == u'/')
        path = source;
    return path;
}

bool IsRegularFile(const std::u16string& path)
{
    const std::string native = ToNativePath(path);
    struct stat info = {};
    // False for an empty native path, a failing stat, or anything not a regular file, such as a
    // directory.
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string CMimeMessage::NewBoundary(const STR_COMPOSE_OPTIONS& options)
{
    // With boundaryNumber 3, contentIdNumber 7 and a random 42 this gives
    // "==PART_BOUNDARY_0_3_7_42==".
    return "==PART_BOUNDARY_" + OptionNumbers(options, "_") + "_" + Number(GetRandomNumber(true)) + "==";
}

std::string CMimeMessage::NewBoundaryFromSeed(std::int32_t seed)
{
    // The current time and two random draws are added to the seed, so boundaries from one seed
    // also vary.
    const std::int32_t now = OleDateToUnixTime(COleDateTime::GetCurrentTime());
    return "==PART_BOUNDARY_" + Number(seed) + "_" + Number(GetRandomNumber(true)) + "_" + Number(now) + "_" +
           Number(GetRandomNumber(true)) + "==";
}

std::string CMimeMessage::NewContentId(const STR_COMPOSE_OPTIONS& options)
{
    return "<" + OptionNumbers(options, ".") + "." + Number(GetRandomNumber(true)) + "@" + kContentIdHost + ">";
}

void CMimeMessage::SetDateNow(const std::string& zone)
{
    SetHeader(*this, "Date", GetRfc822NowA(zone), false);
}

void CMimeMessage::SetCharset(CMimePart& part, std::int32_t newCodePage)
{
    part.codePage = newCodePage;
    std::string charset;
    std::string description;
    std::uint8_t gdiCharset = 0;
    // Only the charset name is used. Content-Type is rewritten whole, so other parameters it held
    // are lost.
    DescribeCodePageA(newCodePage, charset, description, gdiCharset);
    SetHeader(part, "Content-Type", GetKindTypeName(part) + "; charset=\"" + charset + "\"", false);
}

void CMimeMessage::SetSummaryHeaders(const STR_MAIL_ITEM& item)
{
    // From and X-UIDL are written even when empty; Subject, To, CC and BCC only when they have
    // text.
    SetHeaderText(*this, "From", OneLine(item.from), false);
    const std::pair<const char*, const std::u16string*> optional[] = {
        {"Subject", &item.subject}, {"To", &item.to}, {"CC", &item.cc}, {"BCC", &item.bcc}};
    for (const auto& [fieldName, text] : optional)
    {
        if (!text->empty())
            SetHeaderText(*this, fieldName, OneLine(*text), false);
    }
    // The local time of the entry, with its zone offset so that the date reads back as
    // the same moment.
    const auto seconds = static_cast<std::time_t>(item.date);
    std::tm local = {};
    // If the time cannot be converted or formatted, a Date already present is left as it is.
    if (::localtime_r(&seconds, &local) != nullptr)
    {
        const std::string date = FormatRfc822Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                                  local.tm_min, local.tm_sec);
        if (!date.empty())
            SetHeader(*this, "Date", date, false);
    }
    SetHeaderText(*this, "X-UIDL", OneLine(item.uidl), false);
}

void CMimeMessage::WriteFileListHeader(std::vector<STR_FILE_INFO>& records, const char* fieldName)
{
    // No files means no header at all rather than an empty one.
    if (records.empty())
    {
        RemoveHeader(*this, fieldName);
        return;
    }
    std::u16string value;
    for (STR_FILE_INFO& record : records)
    {
        record.external = 1;
        // Each path ends in ";" and a fold; the trim below removes only the last fold, so paths a
        // and b give "a;\r\n\tb;".
        value += OneLine(record.path) + u";\r\n\t";
    }
    SetHeaderText(*this, fieldName, TrimRightW(value, u" \t\r\n"), false);
}

void CMimeMessage::WriteAttachmentListHeader()
{
    WriteFileListHeader(attachments, "X-Attachments");
}

void CMimeMessage::WriteEmbeddedListHeader()
{
    WriteFileListHeader(embedded, "X-Embedded");
}

// Every image of the HTML body that shows a local file is pointed at a part of its own:
// its source becomes "cid:" and a new content id, and the file joins `embedded` (a file
// shown twice becomes one part). Returns the number of images rewritten.
int CMimeMessage::EmbedLocalImages(const STR_COMPOSE_OPTIONS& options)
{
    if (htmlText.empty())
        return 0;
    CHtmlBodyDocument document;
    document.m_contentIdSuffix = NarrowToWide(ContentIdSuffix(options), 65001, 65001);
    document.Load(htmlText, false);
    int rewritten = 0;
    // Images are only collected here; the document is reserialized only when at least one source
    // changed.
    if (document.RunOperation(CollectImagesOnly, WholeDocument) >= 0)
    {
        for (STR_HTML_IMAGE& image : document.m_images)
        {
            std::u16string source;
            if (!image.element || !image.element->GetAttribute(u"src", source))
                continue;
            const std::u16string path = LocalImagePath(TrimRightW(TrimLeftW(source, u" \t\r\n"), u" \t\r\n"));
            if (path.empty() || !IsRegularFile(path))
                continue;
            std::size_t index = 0;
            // Exact-path search, so a file shown by several images is added once and they all
            // share its content id.
            while (index < embedded.size() && embedded[index].path != path)
                ++index;
            if (index == embedded.size())
            {
                STR_FILE_INFO record;
                FillFileInformation(record, path, false, false);
                // Marked 0, whereas WriteFileListHeader marks every listed record 1.
                record.external = 0;
                embedded.push_back(record);
            }
            STR_FILE_INFO& record = embedded[index];
            // A record that already has a content id, from an earlier image or call, keeps it.
            if (record.contentId.empty())
            {
                std::string id = NewContentId(options);
                record.contentId = id.substr(1, id.size() - 2);
            }
            image.element->SetAttribute(u"src", u"cid:" + NarrowToWide(record.contentId, 65001, 65001));
            ++rewritten;
        }
        if (rewritten > 0 && document.RunOperation(Reserialize, WholeDocument) >= 0)
        {
            // The rewritten text keeps the final line end the text had.
            const bool lineEnd = htmlText.size() >= 2 && htmlText.compare(htmlText.size() - 2, 2, u"\r\n") == 0;
            htmlText = document.m_htmlText;
            if (lineEnd && (htmlText.size() < 2 || htmlText.compare(htmlText.size() - 2, 2, u"\r\n") != 0))
                htmlText += u"\r\n";
        }
    }
    // Filled even when no image was rewritten, as long as the HTML was not empty.
    if (styleText.empty())
        styleText = document.m_styleText;
    document.Close();
    // Body bytes are stored again only when images were rewritten, in the header code page.
    if (rewritten > 0)
        StoreBodyBytes(htmlText, true, headerCodePage);
    return rewritten;
}
