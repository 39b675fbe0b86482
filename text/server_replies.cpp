// Reading the replies of mail servers.
#include "text/server_replies.h"

#include "text/codepage.h"
#include "text/line_endings.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/split.h"
#include "text/trim.h"

#include <vector>

namespace {

// Bytes in the ANSI code page that GetACP reports, made wide.
std::u16string FromAnsi(const std::string& bytes)
{
    return NarrowToWide(bytes, GetACP(), kCodePageUtf8);
}

// The text of a line that stands between its first blank and the character before "exists"; the
// number is read by the caller.
template <typename String>
bool ExistsNumberText(const String& line, const String& lowerLine, const String& exists, String& number,
                      bool restWhenReversed)
{
    // blank is found in line and word in its lowered copy, so both must have the same length. "*
    // 23 EXISTS" gives blank 1, start 2, word 5 and number "23".
    const auto blank = line.find(' ');
    const auto word = lowerLine.find(exists);
    if (blank == String::npos || word == String::npos)
        return false;
    const auto start = blank + 1;
    // When "exists" stands at or before start, as in "* EXISTS", the number is the rest of the
    // line or empty, by the flag.
    if (word >= 1 && word - 1 >= start)
        number = line.substr(start, word - 1 - start);
    else
        number = restWhenReversed ? line.substr(start) : String();
    return true;
}

template <typename String>
bool FetchUidText(const String& lowerResponse, const String& uidWord, String& uid, bool restWhenReversed)
{
    // close is the first ")" of the whole response. "* 1 fetch (uid 42)" gives start 15, close 17
    // and uid "42".
    const auto at = lowerResponse.find(uidWord);
    const auto close = lowerResponse.find(')');
    if (at == String::npos || close == String::npos)
        return false;
    const auto start = at + uidWord.size();
    if (close >= start)
        uid = lowerResponse.substr(start, close - start);
    else
        uid = restWhenReversed ? lowerResponse.substr(start) : String();
    return true;
}

} // namespace

int SplitServerResponse(const std::u16string& response, std::u16string& status, std::u16string& header,
                        std::u16string& body)
{
    status.clear();
    header.clear();
    body.clear();
    // Without a line end nothing is split, and 0 comes back with all three outputs empty.
    const auto lineEnd = response.find(u"\r\n");
    if (response.empty() || lineEnd == std::u16string::npos)
        return 0;
    std::u16string first = response.substr(0, lineEnd);
    header = response.substr(lineEnd + 2);

    int code = 0;
    const auto blank = first.find(u' ');
    if (blank != std::u16string::npos) {
        // "HTTP/1.1 200 OK" loses "HTTP/1.1 ", leaving "200 OK": code 200, status "OK". With no
        // second blank, as in "HTTP/1.1 200", the code stays 0 and the status empty.
        first.erase(0, blank + 1);
        const auto second = first.find(u' ');
        if (second != std::u16string::npos) {
            status = first.substr(second + 1);
            code = TextToInt(first.substr(0, second));
        }
    }
    // Trailing white space goes before the split, so it is lost from the body, and a header that
    // ends in an empty line leaves no body.
    TrimRightWhiteSpace(header);
    const auto end = header.find(u"\r\n\r\n");
    if (end != std::u16string::npos) {
        body = header.substr(end + 4);
        header.erase(end);
    }
    return code;
}

int ParseNumberedReply(std::u16string& reply, std::u16string& text)
{
    if (reply.empty())
        return 0;
    // reply is changed in place: its first line is removed and the rest stays in it.
    TrimLeftWhiteSpace(reply);
    NormalizeLineEndings(reply);
    text.clear();
    const auto lineEnd = reply.find(u"\r\n");
    if (lineEnd == std::u16string::npos)
        return 0;
    const std::u16string first = reply.substr(0, lineEnd);
    reply.erase(0, lineEnd + 2);
    const auto blank = first.find(u' ');
    text = blank == std::u16string::npos ? first : first.substr(blank + 1);
    // The code is the first three characters; text is the line after its first blank, or the whole
    // line.
    const int code = TextToInt(first.substr(0, 3));
    TrimRightWhiteSpace(reply);
    // Trailing dots are dropped, such as the lone "." that ends a multi-line reply.
    reply = TrimRightW(reply, u".");
    return code;
}

int ParseReplyCode(std::u16string line, std::u16string& rest)
{
    TrimWhiteSpace(line);
    if (line.size() < 4)
        return -1;
    // The fourth character, the blank or dash after the code, is skipped.
    rest = line.substr(4);
    return TextToInt(line.substr(0, 3));
}

int DescribeReplyCode(std::u16string line, std::u16string& description)
{
    TrimWhiteSpace(line);
    if (line.size() < 3)
        return -1;
    const int code = TextToInt(line.substr(0, 3));
    // "550 No such user" gives "No such user [550]"; a bare "550" gives " [550]".
    description = (line.size() > 4 ? line.substr(4) : std::u16string()) + u" [" + IntToText(code) + u"]";
    return code;
}

int ParseStatusReplyA(std::string reply, std::u16string& text)
{
    TrimSetA(reply, " \r\n\t");
    const std::string lower = ToLowerA(reply);
    int result = -1;
    std::string rest = reply;
    // The prefixes are matched on a lowered copy, so "+OK" and "-ERR" count in any case; anything
    // else gives -1 with the whole reply as text.
    if (lower.starts_with("+ok")) {
        result = 1;
        rest = reply.substr(3);
    } else if (lower.starts_with("-err")) {
        result = 0;
        rest = reply.substr(4);
    }
    text = FromAnsi(rest);
    TrimLeftWhiteSpace(text);
    return result;
}

int ParseStatusReply(std::u16string reply, std::u16string& text, const std::u16string& tag)
{
    if (reply.empty()) {
        text.clear();
        return -1;
    }
    TrimWhiteSpace(reply);
    int result = -1;
    // "+OK" and "-ERR" are checked before the tag, so they give 1 and 0 even when a tag is passed.
    if (BeginsWithNoCaseW(reply, u"+ok")) {
        result = 1;
        text = reply.substr(3);
    } else if (BeginsWithNoCaseW(reply, u"-err")) {
        result = 0;
        text = reply.substr(4);
    } else if (!tag.empty()) {
        // A reply beginning "+ " or "* " gives 2.
        if (reply.starts_with(u"+ ") || reply.starts_with(u"* ")) {
            result = 2;
            text = reply.substr(2);
        } else if (BeginsWithNoCaseW(reply, tag) && reply.find(u' ') == tag.size()) {
            const std::u16string status = reply.substr(tag.size() + 1);
            if (BeginsWithNoCaseW(status, u"ok")) {
                result = 1;
                text = status.substr(2);
            } else if (BeginsWithNoCaseW(status, u"no")) {
                result = 0;
                text = status.substr(2);
            } else if (BeginsWithNoCaseW(status, u"bad")) {
                result = 0;
                text = status.substr(3);
            }
        }
    }
    if (result == -1)
        text = reply;
    TrimLeftWhiteSpace(text);
    return result;
}

int ParseFetchItemsA(const std::string& line, std::string& uid, std::string& flags)
{
    // The value of an item: from offset bytes after its name up to the end mark (excluded, or included
    // for a closing parenthesis); false when the name or the end mark is missing.
    const auto itemValue = [&line](const std::string& name, std::size_t offset, char endMark, std::string& value) {
        const int at = FindNoCaseA(line, name);
        if (at < 0)
            return false;
        // offset is the name's length plus one: it skips the blank after "RFC822.SIZE" and "UID",
        // and for "FLAGS" it lands on "(", so flags come back with both parentheses, as "(\Seen)".
        const std::size_t start = static_cast<std::size_t>(at) + offset;
        const auto end = start <= line.size() ? line.find(endMark, start) : std::string::npos;
        if (end == std::string::npos)
            return false;
        value = line.substr(start, end - start + (endMark == ')' ? 1 : 0));
        return true;
    };
    std::string size;
    // A missing item leaves its output as it was; the size is read only up to a blank, so a size
    // standing right before ")" is not found.
    itemValue("RFC822.SIZE", 12, ' ', size);
    itemValue("UID", 4, ' ', uid);
    itemValue("FLAGS", 6, ')', flags);
    return static_cast<int>(TextToLongA(size));
}

int ParseLiteralSizeA(const std::string& response, std::u16string& flags)
{
    const auto open = response.find('{');
    if (open == std::string::npos)
        return -1;
    // "}\r\n" is preferred, so a "}" before the literal marker is passed over; "{342}\r\n" gives
    // 342 and "{}" gives -1.
    auto close = response.find("}\r\n", open);
    if (close == std::string::npos)
        close = response.find('}', open);
    if (close == std::string::npos || close == open + 1)
        return -1;
    const int count = TextToIntA(response.substr(open + 1, close - open - 1));

    // flags holds the whole converted response unless "FLAGS (" is found with a non-empty list,
    // which then replaces it.
    flags = FromAnsi(response);
    ChangeCase(flags, 0);
    static const std::u16string kFlags = u"FLAGS (";
    const auto list = flags.find(kFlags);
    if (list != std::u16string::npos) {
        const auto start = list + kFlags.size();
        const auto end = flags.find(u')', start);
        if (end != std::u16string::npos && end > start)
            flags = flags.substr(start, end - start);
    }
    return count;
}

int ParseExistsCountA(const std::string& response)
{
    // The first line with a blank and "exists" gives the count; 0 when no line has both.
    for (const std::string& line : SplitTextA(response, "\r\n", false)) {
        std::string number;
        if (ExistsNumberText(line, ToLowerA(line), std::string("exists"), number, true))
            return TextToIntA(number);
    }
    return 0;
}

int ParseExistsCount(const std::u16string& response)
{
    for (const std::u16string& line : SplitToVector(response, u"\r\n", true)) {
        std::u16string number;
        if (ExistsNumberText(line, ToLowerW(line), std::u16string(u"exists"), number, false))
            return TextToInt(number);
    }
    return 0;
}

std::u16string ParseFetchUidA(const std::string& response)
{
    // "0" stays when "uid " or a ")" is missing; the uid is taken from the lowered text.
    std::string uid = "0";
    FetchUidText(ToLowerA(response), std::string("uid "), uid, true);
    return FromAnsi(uid);
}

std::u16string ParseFetchUid(const std::u16string& response)
{
    std::u16string uid = u"0";
    FetchUidText(ToLowerW(response), std::u16string(u"uid "), uid, false);
    return uid;
}

bool HasDeletedFlagA(const std::string& flags)
{
    // "\deleted" anywhere in the text, in any case, counts.
    return ToLowerA(flags).find("\\deleted") != std::string::npos;
}

bool HasDeletedFlag(const std::u16string& flags)
{
    return ToLowerW(flags).find(u"\\deleted") != std::u16string::npos;
}
