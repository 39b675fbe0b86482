/*
 * Keeps a process-wide table of registered clipboard format names, numbered from 0xC000 in the
 * order they were first registered. Format numbers become display names through that table, or
 * else through a fixed list of standard names. Registration and lookup share one mutex, so the
 * table may be used from several threads. The HTML part splits the first header lines of "HTML
 * Format" data, reads their numeric fields and source address, and uses the fragment offsets to
 * cut the fragment out of the raw UTF-8 bytes.
 */
#include "system/clipboard_formats.h"

#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <mutex>
#include <vector>

namespace {

// Numbers below this are never looked up in the table, so GetRegisteredClipboardFormatName answers
// empty for them.
constexpr uint32_t kFirstRegisteredFormat = 0xC000;

std::mutex& RegisteredMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Created on first call, so the table is usable whatever the order of static initialisation. Names
// are only ever appended, which keeps every number already handed out valid.
std::vector<std::u16string>& RegisteredNames()
{
    static std::vector<std::u16string> names;
    return names;
}

} // namespace

uint32_t RegisterClipboardFormat(const std::u16string& name)
{
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> lock(RegisteredMutex());
    std::vector<std::u16string>& names = RegisteredNames();
    // Linear search without regard to case. Once "HTML Format" has 0xC000, "html format" returns
    // 0xC000 again, and the next new name takes 0xC001.
    for (size_t i = 0; i < names.size(); ++i) {
        if (CompareNoCaseW(names[i], name) == 0)
            return kFirstRegisteredFormat + static_cast<uint32_t>(i);
    }
    names.push_back(name);
    return kFirstRegisteredFormat + static_cast<uint32_t>(names.size() - 1);
}

std::u16string GetRegisteredClipboardFormatName(uint32_t format)
{
    std::lock_guard<std::mutex> lock(RegisteredMutex());
    const std::vector<std::u16string>& names = RegisteredNames();
    // The first test stops the unsigned subtraction from wrapping. With three names, 5 fails
    // there, and 0xC003 gives index 3 and fails the second test.
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size())
        return {};
    return names[format - kFirstRegisteredFormat];
}

std::u16string GetClipboardFormatText(uint32_t format)
{
    // Registered names come first. A number below 0xC000 always comes back empty here and falls
    // through to the standard list.
    std::u16string name = GetRegisteredClipboardFormatName(format);
    if (!name.empty())
        return name;
    static const char16_t* const standard[] = {u"Text",
                                               u"Bitmap Picture",
                                               u"Meta-File Picture",
                                               u"Microsoft Symbolic Link Data",
                                               u"Software Arts Data Interchange Information",
                                               u"Tagged Image File Format Picture",
                                               u"Text (OEM)",
                                               u"Device Independent Bitmap Picture",
                                               u"Colour Palette",
                                               u"Pen Data",
                                               u"RIFF Audio Data",
                                               u"Wave File",
                                               u"Plain Text",
                                               u"Enhanced Meta-File Picture",
                                               u"File List",
                                               u"Text Locale Identifier"};
    // The list is indexed from format 1, so 13 gives "Plain Text". Format 0, and any unregistered
    // number above 16, are "Unknown".
    if (format >= 1 && format <= 16)
        return standard[format - 1];
    return u"Unknown";
}

HtmlClipboardHeader ParseHtmlClipboardHeader(const std::u16string& text)
{
    HtmlClipboardHeader header;
    // Only the first eight lines are looked at, so only they are cut out: the rest of the text
    // (the page itself, megabytes perhaps) is never walked.
    constexpr size_t kHeaderLines = 8;
    std::vector<std::u16string> lines;
    // The <= lets text that ends in CR LF yield one last empty line, and lets empty text yield one
    // empty line. The length end - from leaves out the CR LF itself.
    for (size_t from = 0; from <= text.size() && lines.size() < kHeaderLines;) {
        const size_t end = text.find(u"\r\n", from);
        lines.push_back(text.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from));
        if (end == std::u16string::npos)
            break;
        from = end + 2;
    }
    struct Field
    {
        const char16_t* prefix;
        long HtmlClipboardHeader::*number;
    };
    static const Field fields[] = {
        {u"StartHTML:", &HtmlClipboardHeader::startHtml},
        {u"EndHTML:", &HtmlClipboardHeader::endHtml},
        {u"StartFragment:", &HtmlClipboardHeader::startFragment},
        {u"EndFragment:", &HtmlClipboardHeader::endFragment},
        {u"StartSelection:", &HtmlClipboardHeader::startSelection},
        {u"EndSelection:", &HtmlClipboardHeader::endSelection},
    };
    // Starts at 1, so the first line is never read as a field.
    for (size_t index = 1; index < lines.size(); ++index) {
        const std::u16string& line = lines[index];
        bool found = false;
        // Prefixes are tried in table order and the first match wins. Only a line that matches
        // none of them is tested for SourceURL, whose 10 characters are cut off.
        for (const Field& field : fields) {
            const std::u16string prefix = field.prefix;
            if (BeginsWithNoCaseW(line, prefix)) {
                header.*field.number = TextToLong(line.substr(prefix.size()));
                found = true;
                break;
            }
        }
        if (!found && BeginsWithNoCaseW(line, u"SourceURL:"))
            header.sourceUrl = line.substr(10);
    }
    return header;
}

std::u16string GetHtmlClipboardText(const std::string& data)
{
    // Everything from the first NUL on is ignored. The offsets below count bytes of this UTF-8
    // data, not UTF-16 units of the decoded text.
    const std::string bytes = data.substr(0, data.find('\0'));
    const std::u16string text = NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
    const HtmlClipboardHeader header = ParseHtmlClipboardHeader(text);
    // Offsets written by another program are checked against the data before they are used.
    if (header.startFragment >= 0 && header.endFragment >= 0) {
        const auto start = static_cast<unsigned long>(header.startFragment);
        const auto end = static_cast<unsigned long>(header.endFragment);
        // Example: StartFragment 150 and EndFragment 420 in 500 bytes decode bytes 150 to 419. An
        // end past 500, or a start after the end, returns the whole decoded text instead.
        if (start <= end && end <= bytes.size())
            return NarrowToWide(std::string_view(bytes).substr(start, end - start), kCodePageUtf8,
                                kCodePageUtf8);
    }
    return text;
}
