// Prints what the MIME reader makes of each part of message files, one JSON line per file, for
// scripts that hold the reader against another reading of the same files.
// Usage: prvx-partdump [--display] FILE...   (or "-" to read the file paths from standard input,
// one a line)
//
// The load is the duplicate search's (or, with --display, the preview's); nothing is written.
// Each line: {"file", "loaded", "texts": {"plain", "html"} (how many text parts of each kind the
// reader kept), "assigned" (whether each kept text could be given to its part; when not,
// "keptTexts": {"plain": [...], "html": [...]} holds them in document order), "parts": [...]}.
// The parts come in the reader's tree order, a parent before its children; each holds
//   "index"       its place in the tree ("1", "1.2", "1.2.1": the root, its second child, ...)
//   "number", "kind", "encoding", "disposition", "codePage", "unsplit", "extendedName"
//   "charset"     the name of its code page, as the reader describes it
//   "contentType", "name", "fileName", "contentId"   the raw byte strings the reader keeps
//   "record"      "attachment", "embedded" or "" (which list took the part's file)
//   "partName"    the name the record shows
//   "bytes"       Base64 of the decoded bytes: a text part's as the reader reads them (line ends
//                 made CR LF where it makes them), a file part's as saved; null when none
//   "text"        a text part's text (bytes it cannot read kept as U+DC00 + byte); null otherwise
//   "message"     an enclosed message read the same way (its "parts"), to a depth of 8
// Byte strings are JSON strings of one character per byte (U+0000..U+00FF); texts are UTF-16.

#include "platform/fd_io.h"
#include "store/mime_message.h"
#include "system/procquery.h"
#include "text/base64.h"
#include "text/charsets.h"
#include "text/codepage.h"
#include "text/line_endings.h"

#include "tools/tool_usage.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kEnclosedDepth = 8;

void PutByteString(std::string& out, std::string_view bytes)
{
    out += '"';
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20 || byte >= 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        }
        else
            out += c;
    }
    out += '"';
}

void PutText(std::string& out, std::u16string_view text)
{
    out += '"';
    for (const char16_t unit : text)
    {
        if (unit == u'"' || unit == u'\\')
        {
            out += '\\';
            out += static_cast<char>(unit);
        }
        else if (unit < 0x20 || unit >= 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
            out += escaped;
        }
        else
            out += static_cast<char>(unit);
    }
    out += '"';
}

void PutKey(std::string& out, const char* key)
{
    if (out.back() != '{')
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void PutNumber(std::string& out, const char* key, long long value)
{
    PutKey(out, key);
    out += std::to_string(value);
}

void PutBytesBase64(std::string& out, const char* key, const std::string* bytes)
{
    PutKey(out, key);
    if (bytes == nullptr)
    {
        out += "null";
        return;
    }
    out += '"';
    out += Base64EncodeText(*bytes, kBase64NoLineBreaks);
    out += '"';
}

struct LoadOptions
{
    MimeLoadMode mode = MimeLoadScan;
    MimeReadOptions read = kMimeReadPlainRecords | kMimeReadRegularFileOnly | kMimeReadPartsInMemory |
                           kMimeReadTextsUnmade;
};

void PutMessage(std::string& out, const CMimeMessage& message, const LoadOptions& options, int depth);

// The text parts the reader kept, as it reads them: their bytes and their texts.
struct KeptText
{
    std::string bytes;
    std::u16string text;
};

std::vector<KeptText> KeptTexts(const CMimeMessage& message, bool html)
{
    std::vector<KeptText> texts;
    for (const CMimeMessage::TextPartBytesView& part : message.TextPartBytes(html))
    {
        KeptText kept{std::string(part.bytes), {}};
        if (part.lineEnds == PieceLineEnds::MadeCrLf)
            EndLinesWithCrLf(kept.bytes);
        kept.text = NarrowToWideKeepingBytes(kept.bytes, part.codePage, 65001);
        texts.push_back(std::move(kept));
    }
    return texts;
}

// The record a list holds for the part's saved file, and which list.
const STR_FILE_INFO* FindRecord(const CMimeMessage& message, const CMimePart& part, const char*& list)
{
    list = "";
    if (part.savedPath.empty())
        return nullptr;
    for (const STR_FILE_INFO& file : message.attachments)
        if (file.path == part.savedPath)
        {
            list = "attachment";
            return &file;
        }
    for (const STR_FILE_INFO& file : message.embedded)
        if (file.path == part.savedPath)
        {
            list = "embedded";
            return &file;
        }
    return nullptr;
}

struct PartWalk
{
    const CMimeMessage& message;
    const LoadOptions& options;
    int depth;
    std::vector<KeptText> plain;
    std::vector<KeptText> html;
    bool assigned;
    std::size_t nextPlain = 0;
    std::size_t nextHtml = 0;
    std::string& out;
    bool first = true;

    void Put(const CMimePart& part, const std::string& index)
    {
        out += first ? "{" : ",{";
        first = false;
        PutKey(out, "index");
        PutByteString(out, index);
        PutNumber(out, "number", part.number);
        PutNumber(out, "kind", part.kind);
        PutNumber(out, "encoding", part.transferEncoding);
        PutNumber(out, "disposition", part.disposition);
        PutNumber(out, "codePage", part.codePage);
        PutKey(out, "unsplit");
        out += part.unsplit ? "true" : "false";
        PutKey(out, "extendedName");
        out += part.extendedName ? "true" : "false";
        std::string charset;
        std::string description;
        std::uint8_t gdiCharset = 0;
        DescribeCodePageA(part.codePage, charset, description, gdiCharset);
        PutKey(out, "charset");
        PutByteString(out, charset);
        PutKey(out, "contentType");
        PutByteString(out, part.contentType);
        PutKey(out, "name");
        PutByteString(out, part.name);
        PutKey(out, "fileName");
        PutByteString(out, part.fileName);
        PutKey(out, "contentId");
        PutByteString(out, part.contentId);

        const char* list = "";
        const STR_FILE_INFO* record = FindRecord(message, part, list);
        PutKey(out, "record");
        PutByteString(out, list);
        PutKey(out, "partName");
        PutText(out, record != nullptr ? std::u16string_view(record->partName) : std::u16string_view());

        const KeptText* text = nullptr;
        if (assigned && CMimeMessage::IsTextBody(part))
        {
            if (part.kind == MimeKindHtml && nextHtml < html.size())
                text = &html[nextHtml++];
            else if (part.kind == MimeKindPlainText && nextPlain < plain.size())
                text = &plain[nextPlain++];
        }
        const std::string* saved = part.savedPath.empty() ? nullptr : message.FindSavedContent(part.savedPath);
        PutBytesBase64(out, "bytes", text != nullptr ? &text->bytes : saved);
        PutKey(out, "text");
        if (text != nullptr)
            PutText(out, text->text);
        else
            out += "null";
        if (part.kind == MimeKindMessage && saved != nullptr && depth + 1 < kEnclosedDepth &&
            saved->find('\0') == std::string::npos)
        {
            CMimeMessage inner;
            const bool loaded = inner.LoadFromText(saved->c_str(), GetTempFolder(), options.mode, options.read);
            PutKey(out, "message");
            out += '{';
            PutKey(out, "loaded");
            out += loaded ? "true" : "false";
            PutMessage(out, inner, options, depth + 1);
            out += '}';
        }
        out += '}';
        int child = 0;
        for (const CMimePart& each : part.children)
            Put(each, index + "." + std::to_string(++child));
    }
};

// Counts the text parts of a kind in the tree.
std::size_t CountTextParts(const CMimePart& part, MimePartKind kind)
{
    std::size_t count = CMimeMessage::IsTextBody(part) && part.kind == kind ? 1 : 0;
    for (const CMimePart& child : part.children)
        count += CountTextParts(child, kind);
    return count;
}

void PutMessage(std::string& out, const CMimeMessage& message, const LoadOptions& options, int depth)
{
    PartWalk walk{message, options, depth, KeptTexts(message, false), KeptTexts(message, true), false, 0, 0, out};
    // A text part without bytes keeps no text: the kept texts are given to their parts only
    // where every text part kept one.
    walk.assigned = walk.plain.size() == CountTextParts(message, MimeKindPlainText) &&
                    walk.html.size() == CountTextParts(message, MimeKindHtml);
    PutKey(out, "texts");
    out += '{';
    PutNumber(out, "plain", static_cast<long long>(walk.plain.size()));
    PutNumber(out, "html", static_cast<long long>(walk.html.size()));
    out += '}';
    PutKey(out, "assigned");
    out += walk.assigned ? "true" : "false";
    if (!walk.assigned)
    {
        // The kept texts of each kind in document order, for a caller that compares them joined.
        PutKey(out, "keptTexts");
        out += '{';
        for (const bool html : {false, true})
        {
            PutKey(out, html ? "html" : "plain");
            out += '[';
            bool first = true;
            for (const KeptText& kept : html ? walk.html : walk.plain)
            {
                if (!first)
                    out += ',';
                first = false;
                PutText(out, kept.text);
            }
            out += ']';
        }
        out += '}';
    }
    PutKey(out, "parts");
    out += '[';
    walk.Put(message, "1");
    out += ']';
}

std::string DumpFile(const std::string& path, const LoadOptions& options, bool& loaded)
{
    CMimeMessage message;
    loaded = message.LoadFromFile(NarrowToWide(path, 65001, 65001), GetTempFolder(), 0, 0, options.mode,
                                             options.read);
    std::string out = "{";
    PutKey(out, "file");
    PutByteString(out, path);
    PutKey(out, "loaded");
    out += loaded ? "true" : "false";
    PutMessage(out, message, options, 0);
    out += "}\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-partdump [--display] FILE...   (\"-\": the paths from standard input)\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {{"--display", false}}))
        return *exit;
    LoadOptions options;
    std::vector<std::string> paths;
    bool fromInput = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--display") == 0)
        {
            options.mode = MimeLoadDisplay;
            options.read = kMimeReadPlainRecords | kMimeReadRegularFileOnly | kMimeReadPartsInMemory |
                           kMimeReadTextsUnmade | kMimeReadNoPostParse;
        }
        else if (std::strcmp(argv[i], "-") == 0)
            fromInput = true;
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.empty() && !fromInput)
        return PrintUsage(kUsage, false);
    int status = 0;
    const auto dump = [&](const std::string& path) {
        bool loaded = false;
        const std::string line = DumpFile(path, options, loaded);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        if (!loaded)
            status = 1;
    };
    for (const std::string& path : paths)
        dump(path);
    if (fromInput)
        for (std::string path; std::getline(std::cin, path);)
            if (!path.empty())
                dump(path);
    return status;
}
