// Reading header fields straight out of raw message text.
#include "text/header_lookup.h"
#include "text/block_file_reader.h"

#include "text/codepage.h"
#include "text/native_path.h"
#include "text/nocase.h"
#include "text/split.h"
#include "text/trim.h"

#include <fstream>
#include <vector>

namespace {

const std::u16string kEndOfHeader = u"\r\n\r\n";
const std::u16string kLineEnd = u"\r\n";

std::u16string BeforeEndOfHeader(const std::u16string& text)
{
    // find gives npos when there is no empty line, and substr(0, npos) then yields the whole text.
    return text.substr(0, text.find(kEndOfHeader));
}

std::vector<std::u16string> Lines(const std::u16string& text)
{
    return SplitToVector(text, kLineEnd, true);
}

bool OpenForReading(std::ifstream& stream, const std::u16string& path)
{
    // Only a regular file is read: a named pipe would hold the reader for ever, a device never ends.
    return OpenRegularFileStream(stream, ToNativePath(path), kAnyFileSize);
}

} // namespace

std::u16string TakeFirstLine(std::u16string& text)
{
    const auto at = text.find(kLineEnd);
    if (at == std::u16string::npos)
        return {};
    std::u16string line = text.substr(0, at);
    text.erase(0, at + kLineEnd.size());
    return line;
}

std::u16string GetHeaderText(const std::u16string& text)
{
    return BeforeEndOfHeader(text);
}

std::u16string GetBodyText(const std::u16string& text)
{
    const auto at = text.find(kEndOfHeader);
    return at == std::u16string::npos ? text : text.substr(at + kEndOfHeader.size());
}

void SplitHeaderFields(const std::u16string& text, std::list<std::u16string>& list, bool append)
{
    std::u16string block = BeforeEndOfHeader(text);
    if (!append)
        list.clear();
    // TAB foldings are removed before the split, so a TAB-folded field arrives as one piece; a
    // line folded with a blank is still separate and is joined below instead.
    ReplaceAllW(block, u"\r\n\t", u"");
    for (std::u16string& piece : Lines(block)) {
        if (piece.find(u": ") != std::u16string::npos) {
            list.push_back(std::move(piece));
            continue;
        }
        TrimLeftWhiteSpace(piece);
        // A leftover line before any field, or one that trims to nothing, is dropped.
        if (!list.empty() && !piece.empty())
            list.back() += piece;
    }
}

std::u16string GetHeaderFromBlock(std::u16string block, const std::u16string& name, bool strip)
{
    block = BeforeEndOfHeader(block);
    ReplaceAllW(block, u"\r\n\t", u"");
    std::u16string value;
    int lineNumber = 0;
    int lastUsed = -1;
    for (std::u16string& line : Lines(block)) {
        ++lineNumber;
        if (BeginsWithNoCaseW(line, name)) {
            value += line.substr(name.size());
            lastUsed = lineNumber;
        }
        // A matching line sets lastUsed to its own number, so this test is false on it and true on
        // the next line. Example: "Subject: a", " b", "To: c" with name "Subject" gives ": a",
        // then ": ab", then stops at "To: c"; with strip the value becomes "ab".
        if (lastUsed == lineNumber - 1) {
            if (line.find(u": ") != std::u16string::npos)
                break;
            value += TrimLeftWhiteSpace(line);
            lastUsed = lineNumber;
        }
    }
    if (strip && value.find(u':') != std::u16string::npos) {
        TrimLeftWhiteSpace(value);
        // A value of colons only has no other character, so find_first_not_of gives npos and erase
        // empties it.
        value.erase(0, value.find_first_not_of(u':'));
        if (!value.empty() && value.front() == u' ')
            value.erase(0, 1);
    }
    return value;
}

std::string GetHeaderFromBlockA(const std::string& block, const std::string& name, bool strip)
{
    const std::u16string value =
        GetHeaderFromBlock(NarrowToWide(block, GetACP(), kCodePageUtf8), NarrowToWide(name, GetACP(), kCodePageUtf8), strip);
    return WideToNarrow(value, GetACP(), kCodePageUtf8);
}

std::u16string GetHeaderLineValue(const std::u16string& text, const std::u16string& name)
{
    for (const std::u16string& line : Lines(text)) {
        if (BeginsWithNoCaseW(line, name))
            return line.substr(name.size());
    }
    return {};
}

int CollectHeaderValues(const std::u16string& text, const std::u16string& name, std::list<std::u16string>& list)
{
    int count = 0;
    for (const std::u16string& line : Lines(text)) {
        if (BeginsWithNoCaseW(line, name)) {
            ++count;
            // push_front reverses the order: for values a then b in the text, the list holds b
            // before a.
            list.push_front(line.substr(name.size()));
        }
    }
    return count;
}

std::u16string GetHeaderValueAfterName(const std::u16string& text, const std::u16string& name)
{
    // find is case-sensitive and matches anywhere, also inside a value or in the body.
    const auto at = text.find(name);
    if (at == std::u16string::npos)
        return {};
    const auto start = at + name.size();
    const auto end = text.find(kLineEnd, start);
    return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

std::u16string GetHeaderValueA(const std::string& text, const std::string& name)
{
    const std::string field = "\r\n" + name + ": ";
    const auto at = text.find(field);
    if (at == std::string::npos)
        return {};
    const auto start = at + field.size();
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos)
        return {};
    return NarrowToWide(std::string_view(text).substr(start, end - start), GetACP(), kCodePageUtf8);
}

std::string GetHeaderFromFileA(const std::u16string& path, const std::string& name)
{
    std::string fieldName = name;
    // find_first_of tests for a colon or a blank anywhere, but TrimRightA strips them only from
    // the end: "Subject:" becomes "Subject" and then "Subject: ".
    if (fieldName.find_first_of(": ") != std::string::npos)
        fieldName = TrimRightA(fieldName, ": ");
    fieldName += ": ";

    std::ifstream stream;
    if (!OpenForReading(stream, path))
        return {};
    std::string value;
    int lineNumber = 0;
    int lastUsed = -1;
    std::string line;
    try {
        while (std::getline(stream, line)) {
            // getline splits at LF only; dropping a final CR makes CR LF lines match and makes an
            // empty CR LF line really empty.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ++lineNumber;
            if (BeginsWithNoCaseA(line, fieldName)) {
                // Assigned, not appended: a field of the same name on the line right after
                // replaces the value collected so far.
                value = line.substr(fieldName.size());
                lastUsed = lineNumber;
            }
            // Tested after the match, so the empty line that ends the header block stops the
            // search before it can be taken as a continuation line.
            if (line.empty())
                break;
            if (lastUsed == lineNumber - 1) {
                if (line.find(": ") != std::string::npos)
                    break;
                value += line;
                lastUsed = lineNumber;
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return value;
}

std::u16string GetHeaderFromFile(const std::u16string& path, const std::string& name)
{
    return NarrowToWide(GetHeaderFromFileA(path, name), kCodePageUtf8, kCodePageUtf8);
}

std::u16string ReadHeaderBlock(const std::u16string& path)
{
    constexpr std::size_t kPieceUnits = 1022;
    std::ifstream stream;
    if (!OpenForReading(stream, path))
        return {};
    std::u16string result;
    try {
        for (;;) {
            std::u16string piece;
            char bytes[2];
            // Two bytes make one unit, low byte first: bytes 0x41 0x00 give u'A'. An odd byte left
            // at the end fails the read and is dropped. A piece ends after its LF, so it holds one
            // line with its ending.
            while (piece.size() < kPieceUnits && stream.read(bytes, 2)) {
                const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) |
                                                            static_cast<unsigned char>(bytes[1]) << 8);
                piece.push_back(unit);
                if (unit == u'\n')
                    break;
            }
            if (piece.empty())
                break;
            result += piece;
            // Trimming the whole result drops the piece's line ending; a white-space-only piece
            // also loses the CR LF before it: "A\r\n" plus "\r\n" trims to "A", then becomes
            // "A\r\n".
            TrimRightWhiteSpace(result);
            result += kLineEnd;
            // An empty line, a piece of just CR LF, ends the header block, so the body is not
            // read.
            if (piece == u"\r\n" || piece == u"\r\r" || piece == u"\n\n")
                break;
        }
    } catch (const std::exception&) {
        return {};
    }
    return result;
}
