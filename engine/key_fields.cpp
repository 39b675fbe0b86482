#include "engine/key_fields.h"

#include "store/mime_syntax.h"
#include "text/charsets.h"
#include "text/encoded_words.h"
#include "text/nocase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The structured fields of RFC 5322 (origination, destination, identification, trace, resent),
// of MIME (RFC 2045, 2183, 3282), of mailing lists (RFC 2369, 2919) and of read notices (RFC 8098).
constexpr std::string_view kStructuredFields[] = {
    "bcc",
    "cc",
    "content-disposition",
    "content-id",
    "content-language",
    "content-transfer-encoding",
    "content-type",
    "date",
    "disposition-notification-to",
    "from",
    "in-reply-to",
    "keywords",
    "list-archive",
    "list-help",
    "list-id",
    "list-owner",
    "list-post",
    "list-subscribe",
    "list-unsubscribe",
    "message-id",
    "mime-version",
    "received",
    "references",
    "reply-to",
    "resent-bcc",
    "resent-cc",
    "resent-date",
    "resent-from",
    "resent-message-id",
    "resent-sender",
    "resent-to",
    "return-path",
    "sender",
    "to",
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The length of the fold at position at (CR LF and the blank or tab that begins the next line,
// which is no part of the fold's length here), 0 when none stands there.
// Whether a character of a value stops a run copied as it stands: a blank, the CR of a fold, and
// in a structured value what quotes, escapes or opens or closes a comment.
bool EndsOrMarksARun(char c, bool structured)
{
    if (c == ' ' || c == '\t' || c == '\r')
        return true;
    return structured && (c == '"' || c == '(' || c == ')' || c == '\\');
}

std::size_t FoldAt(std::string_view raw, std::size_t at)
{
    return at + 2 < raw.size() && raw[at] == '\r' && raw[at + 1] == '\n' && IsBlank(raw[at + 2]) ? 2 : 0;
}

// Where the encoded words of a value begin and end, each list in order. The reader's decoder reads
// words within the pieces between folds, so they are found there.
struct WordBounds
{
    std::vector<std::size_t> begins;
    std::vector<std::size_t> ends;

    bool Between(std::size_t end, std::size_t begin) const
    {
        return std::binary_search(ends.begin(), ends.end(), end) &&
               std::binary_search(begins.begin(), begins.end(), begin);
    }
};

WordBounds FindWordBounds(std::string_view raw)
{
    WordBounds bounds;
    if (raw.find("=?") == std::string_view::npos)
        return bounds;
    std::size_t start = 0;
    while (start <= raw.size())
    {
        std::size_t stop = raw.find("\r\n", start);
        while (stop != std::string_view::npos && FoldAt(raw, stop) == 0)
            stop = raw.find("\r\n", stop + 1);
        const std::size_t end = stop == std::string_view::npos ? raw.size() : stop;
        for (const auto& [begin, after] : EncodedWordSpans(std::string(raw.substr(start, end - start))))
        {
            bounds.begins.push_back(start + begin);
            bounds.ends.push_back(start + after);
        }
        if (stop == std::string_view::npos)
            break;
        start = stop + 2;
    }
    return bounds;
}

// Names whose usual spelling is not each word begun in a capital, as most mail writes them.
constexpr std::string_view kUsualFieldNames[] = {
    "ARC-Authentication-Results",
    "ARC-Message-Signature",
    "ARC-Seal",
    "Content-ID",
    "DKIM-Signature",
    "List-ID",
    "MIME-Version",
    "Message-ID",
    "Resent-Message-ID",
    "X-MS-Has-Attach",
    "X-MS-TNEF-Correlator",
    "X-MSMail-Priority",
    "X-MimeOLE",
};

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A parameter's value as a quoted string that no other value gives.
void AppendQuoted(std::string_view value, std::string& out)
{
    out.push_back('"');
    for (const char c : value)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
        {
            out.push_back('\\');
            out.push_back(c);
        }
        else if (byte < 0x20 || byte == 0x7F)
        {
            out += "\\x";
            out.push_back("0123456789abcdef"[byte >> 4]);
            out.push_back("0123456789abcdef"[byte & 15]);
        }
        else
            out.push_back(c);
    }
    out.push_back('"');
}

} // namespace

bool IsStructuredField(std::string_view name)
{
    return std::any_of(std::begin(kStructuredFields), std::end(kStructuredFields),
                       [name](std::string_view field) { return field.size() == name.size() && EqualsNoCaseA(name, field); });
}

void AppendComparedValue(std::string_view name, std::string_view raw, std::string& out)
{
    const bool structured = IsStructuredField(name);
    const WordBounds words = FindWordBounds(raw);
    bool quoted = false;
    int comment = 0;
    std::size_t i = 0;
    while (i < raw.size())
    {
        const char c = raw[i];
        if (IsBlank(c) || FoldAt(raw, i) != 0)
        {
            std::size_t end = i;
            bool folded = false;
            while (end < raw.size())
            {
                if (IsBlank(raw[end]))
                    ++end;
                else if (const std::size_t fold = FoldAt(raw, end); fold != 0)
                {
                    end += fold;
                    folded = true;
                }
                else
                    break;
            }
            if (words.Between(i, end))
            {
                // None between two encoded words.
            }
            else if (structured && !quoted)
            {
                if (i != 0 && end != raw.size())
                    out.push_back(' ');
            }
            else if (!folded)
                out.append(raw.substr(i, end - i));
            else
            {
                // The blanks before a fold stay; each fold with the white space after it is one blank.
                for (std::size_t at = i; at < end;)
                {
                    if (const std::size_t fold = FoldAt(raw, at); fold != 0)
                    {
                        out.push_back(' ');
                        at += fold;
                        while (at < end && IsBlank(raw[at]))
                            ++at;
                    }
                    else
                        out.push_back(raw[at++]);
                }
            }
            i = end;
            continue;
        }
        if (structured)
        {
            // Quoted strings and comments, so that white space inside quotes keeps its width.
            if ((quoted || comment > 0) && c == '\\' && i + 1 < raw.size())
            {
                out.append(raw.substr(i, 2));
                i += 2;
                continue;
            }
            if (comment > 0)
                comment += c == '(' ? 1 : c == ')' ? -1 : 0;
            else if (c == '"')
                quoted = !quoted;
            else if (!quoted && c == '(')
                comment = 1;
        }
        // The character and the run of characters after it that neither end a word nor, in a
        // structured value, open or close a quote or a comment: they go over as they stand.
        std::size_t end = i + 1;
        while (end < raw.size() && !EndsOrMarksARun(raw[end], structured))
            ++end;
        out.append(raw.substr(i, end - i));
        i = end;
    }
}

bool IsBlankValue(std::string_view raw)
{
    for (std::size_t i = 0; i < raw.size();)
    {
        if (IsBlank(raw[i]))
            ++i;
        else if (const std::size_t fold = FoldAt(raw, i); fold != 0)
            i += fold;
        else
            return false;
    }
    return true;
}

void AppendComparedFieldName(std::string_view name, std::string& out)
{
    for (const std::string_view usual : kUsualFieldNames)
    {
        if (usual.size() == name.size() && EqualsNoCaseA(usual, name))
        {
            out.append(usual);
            return;
        }
    }
    bool wordStart = true;
    for (const char c : name)
    {
        out.push_back(wordStart ? UpperAscii(c) : LowerAscii(c));
        wordStart = !IsAsciiLetterOrDigit(c);
    }
}

bool AppendMimeFieldMeaning(std::string_view raw, bool contentType, std::string& out)
{
    const MimeFieldValue value =
        ReadMimeFieldValue(raw, contentType ? MimeFieldKind::ContentType : MimeFieldKind::ContentDisposition);
    if (value.type.empty())
        return false;
    out += ToLowerA(value.type);
    const bool multipart = contentType && BeginsWithNoCaseA(value.type, "multipart/");
    for (const MimeParameter& parameter : value.parameters)
    {
        const std::string name = ToLowerA(parameter.name);
        if (multipart && name == "boundary")
            continue;
        out += "; ";
        out += name;
        out += '=';
        if (contentType && name == "charset")
        {
            // A comment or blank glued to the label is no part of it, as the reader reads it.
            const std::string label = parameter.value.substr(0, parameter.value.find_first_of(" \t("));
            const int codePage = KnownCharsetCodePageA(label);
            if (codePage != 0)
            {
                std::string charset;
                std::string description;
                std::uint8_t gdiCharset = 0;
                DescribeCodePageA(codePage, charset, description, gdiCharset);
                out += charset;
                out += charset.empty() ? "(code page " : " (code page ";
                out += std::to_string(codePage);
                out += ')';
                continue;
            }
            AppendQuoted(ToLowerA(label), out);
        }
        else
            AppendQuoted(parameter.value, out);
    }
    return true;
}

void AppendComparedField(std::string_view name, std::string_view raw, std::string& out)
{
    const bool type = EqualsNoCaseA(name, "Content-Type");
    if ((type || EqualsNoCaseA(name, "Content-Disposition")) && AppendMimeFieldMeaning(raw, type, out))
        return;
    AppendComparedValue(name, raw, out);
}
