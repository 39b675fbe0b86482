#include "store/mime_syntax.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Stands for "=" before "?" while GMime reads a value: GMime would decode RFC 2047 words in a
// parameter itself, and it loses the second of two adjacent Base64 words when the first ends in
// padding. The words stay as written for the reader's own decoder (encoded_words.h).
constexpr char kWordStart = '\x1A';

// Stands for a NUL while GMime reads a value, which it reads as a C string: a NUL written raw, or
// percent-encoded in an RFC 2231 value ("%00", which GMime would decode into the end of the
// value), reaches the reader as the byte it is.
constexpr char kNulStand = '\x1B';

GMimeParserOptions* gOptions = nullptr;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualsNoCase(std::string_view first, std::string_view second)
{
    return first.size() == second.size() &&
           std::equal(first.begin(), first.end(), second.begin(), [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

// RFC 2045's token characters: printable ASCII but blank and tspecials.
bool IsTokenChar(char c)
{
    const auto unit = static_cast<unsigned char>(c);
    if (unit <= 0x20 || unit >= 0x7F)
        return false;
    return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The value as one line for the parser: a fold reads as the blank it stands for, a comment
// (RFC 5322 CFWS, nested, with quoted pairs) outside a quoted string as a blank, and "=?" as
// kWordStart "?" (when the value holds no kWordStart of its own; protects tells).
std::string Prepared(std::string_view value, bool& protects)
{
    protects = value.find(kWordStart) == std::string_view::npos;
    std::string out;
    out.reserve(value.size());
    bool quoted = false;
    // In the parameters a "(" that ends no token starts a comment; one glued to a token's text
    // ("report(1).pdf", an unquoted name as mailers write it) is part of it.
    bool inParameters = false;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        if (c == '\r' || c == '\n')
        {
            // CR LF and the blank or TAB after it: one blank.
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            if (i + 1 < value.size() && (value[i + 1] == ' ' || value[i + 1] == '\t'))
                ++i;
            out.push_back(' ');
            continue;
        }
        if (quoted)
        {
            if (c == '\\' && i + 1 < value.size())
            {
                out.push_back(c);
                out.push_back(value[++i]);
                continue;
            }
            if (c == '"')
                quoted = false;
        }
        else if (c == '"')
            quoted = true;
        else if (c == ';')
            inParameters = true;
        else if (c == '(' && (!inParameters || out.empty() || IsBlank(out.back()) || out.back() == ';' || out.back() == '='))
        {
            int depth = 1;
            for (++i; i < value.size() && depth > 0; ++i)
            {
                if (value[i] == '\\')
                    ++i;
                else if (value[i] == '(')
                    ++depth;
                else if (value[i] == ')')
                    --depth;
            }
            --i;
            out.push_back(' ');
            continue;
        }
        if (protects && c == '=' && i + 1 < value.size() && value[i + 1] == '?')
        {
            out.push_back(kWordStart);
            continue;
        }
        out.push_back(c);
    }
    return out;
}

void RestoreWords(std::string& text)
{
    std::replace(text.begin(), text.end(), kWordStart, '=');
}

// Whether a prepared value may have its NULs stand as kNulStand: it holds no kNulStand of its
// own, raw or percent-encoded.
bool MayStandForNuls(std::string_view prepared)
{
    if (prepared.find(kNulStand) != std::string_view::npos)
        return false;
    for (std::size_t at = prepared.find('%'); at != std::string_view::npos; at = prepared.find('%', at + 1))
    {
        if (at + 2 < prepared.size() && prepared[at + 1] == '1' && (prepared[at + 2] == 'B' || prepared[at + 2] == 'b'))
            return false;
    }
    return true;
}

// Calls visit(start, end) for each piece of a prepared value between the ";" that stand outside
// quoted strings, the main value first.
template <typename Visit>
void ForEachSegment(std::string_view prepared, Visit visit)
{
    bool quoted = false;
    std::size_t segment = 0;
    for (std::size_t i = 0; i <= prepared.size(); ++i)
    {
        const char c = i < prepared.size() ? prepared[i] : ';';
        if (quoted)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        if (c != ';')
            continue;
        visit(segment, i);
        segment = i + 1;
    }
}

// A prepared value with its NULs standing as kNulStand: raw ones, and "%00" in the RFC 2231
// values (a parameter whose name ends in "*": "name*=", "name*1*=").
std::string WithNulsStanding(std::string prepared)
{
    std::replace(prepared.begin(), prepared.end(), '\0', kNulStand);
    // "%00" and "%1B" are as long: the pieces stay where they are.
    ForEachSegment(prepared, [&prepared](std::size_t start, std::size_t end) {
        const std::size_t equals = prepared.find('=', start);
        if (equals >= end)
            return;
        const std::string_view attribute = Trimmed(std::string_view(prepared).substr(start, equals - start));
        if (attribute.empty() || attribute.back() != '*')
            return;
        for (std::size_t at = prepared.find("%00", equals); at != std::string::npos && at + 3 <= end;
             at = prepared.find("%00", at + 3))
            prepared.replace(at, 3, "%1B");
    });
    return prepared;
}

// The main value before the first ";" of a prepared value, trimmed, without blanks around its
// "/" (white space may stand between the tokens of "type / subtype"); false when a quote or a
// byte outside printable ASCII stands in it.
bool PlainMainValue(std::string_view prepared, std::string& main, std::size_t& end)
{
    end = std::min(prepared.find(';'), prepared.size());
    const std::string_view value = Trimmed(prepared.substr(0, end));
    main.assign(value);
    if (const std::size_t slash = value.find('/'); slash != std::string_view::npos)
        main = std::string(Trimmed(value.substr(0, slash))) + "/" + std::string(Trimmed(value.substr(slash + 1)));
    return std::all_of(main.begin(), main.end(), [](char c) {
        const auto unit = static_cast<unsigned char>(c);
        return unit >= 0x20 && unit < 0x7F && c != '"';
    });
}

// Whether the main value is "type/subtype": a token, "/", and a subtype without blanks (in
// tokens only where strict).
bool IsMediaType(std::string_view main, bool strict)
{
    const std::size_t slash = main.find('/');
    if (slash == std::string_view::npos || !IsToken(main.substr(0, slash)))
        return false;
    const std::string_view subtype = main.substr(slash + 1);
    if (strict)
        return IsToken(subtype);
    return !subtype.empty() && std::none_of(subtype.begin(), subtype.end(), [](char c) { return IsBlank(c); });
}

// The plain form read without the library: printable ASCII, parameters "token=token" or
// token="text" (no quote or backslash inside), separated by ";" and blanks; no RFC 2231 "*",
// no encoded word. What the library gives for it is the same (the tests hold the two readings
// against each other); anything else goes to the library.
bool ReadPlainForm(std::string_view prepared, MimeFieldKind kind, MimeFieldValue& field)
{
    for (const char c : prepared)
    {
        const auto unit = static_cast<unsigned char>(c);
        if (unit < 0x20 || unit >= 0x7F || c == '\\' || c == '*' || c == kWordStart)
            return false;
    }
    std::string main;
    std::size_t at = 0;
    if (!PlainMainValue(prepared, main, at) || main.size() != Trimmed(prepared.substr(0, at)).size())
        return false;
    if (kind == MimeFieldKind::ContentType ? !IsMediaType(main, true) : !IsToken(main))
        return false;
    field.type = std::move(main);
    while (at < prepared.size())
    {
        ++at; // the ";"
        std::size_t end = prepared.find(';', at);
        const std::size_t quote = prepared.find('"', at);
        if (quote < end)
        {
            // A quoted value runs to its closing quote, which ends the parameter.
            const std::size_t close = prepared.find('"', quote + 1);
            if (close == std::string_view::npos)
                return false;
            end = std::min(prepared.find(';', close), prepared.size());
            if (!Trimmed(prepared.substr(close + 1, end - close - 1)).empty())
                return false;
        }
        else
            end = std::min(end, prepared.size());
        const std::string_view segment = Trimmed(prepared.substr(at, end - at));
        at = end;
        if (segment.empty())
            continue;
        const std::size_t equals = segment.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view name = Trimmed(segment.substr(0, equals));
        const std::string_view value = Trimmed(segment.substr(equals + 1));
        if (!IsToken(name) || value.empty())
            return false;
        if (value.front() == '"')
        {
            if (value.size() < 2 || value.back() != '"' || value.substr(1, value.size() - 2).find('"') != std::string_view::npos)
                return false;
            field.parameters.push_back(MimeParameter{std::string(name), std::string(value.substr(1, value.size() - 2))});
        }
        else
        {
            if (!IsToken(value))
                return false;
            field.parameters.push_back(MimeParameter{std::string(name), std::string(value)});
        }
    }
    return true;
}

void TakeParameters(GMimeParamList* list, bool protects, bool nulsStand, MimeFieldValue& field)
{
    const int count = list != nullptr ? g_mime_param_list_length(list) : 0;
    field.parameters.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        GMimeParam* parameter = g_mime_param_list_get_parameter_at(list, i);
        const char* name = g_mime_param_get_name(parameter);
        const char* value = g_mime_param_get_value(parameter);
        MimeParameter taken{name != nullptr ? name : "", value != nullptr ? value : "",
                            g_mime_param_get_charset(parameter) != nullptr};
        if (protects)
            RestoreWords(taken.value);
        if (nulsStand)
            std::replace(taken.value.begin(), taken.value.end(), kNulStand, '\0');
        field.parameters.push_back(std::move(taken));
    }
}

// The names of the parameters that RFC 2231 continues ("name*1=") without their first segment
// ("name*0=", or "name=" or "name*=" whole): such a value has no start, and is read as none
// (the library would take what segments there are).
std::vector<std::string> ContinuedWithoutStart(std::string_view prepared)
{
    struct Seen
    {
        std::string name;
        bool start = false;
    };
    std::vector<Seen> seen;
    const auto note = [&seen](std::string_view name, bool start) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
        for (Seen& entry : seen)
        {
            if (entry.name == lower)
            {
                entry.start = entry.start || start;
                return;
            }
        }
        seen.push_back(Seen{std::move(lower), start});
    };
    ForEachSegment(prepared, [&prepared, &note](std::size_t start, std::size_t end) {
        const std::string_view text = prepared.substr(start, end - start);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            return;
        std::string_view attribute = Trimmed(text.substr(0, equals));
        const std::size_t star = attribute.find('*');
        if (star == std::string_view::npos)
        {
            note(attribute, true);
            return;
        }
        std::string_view number = attribute.substr(star + 1);
        if (!number.empty() && number.back() == '*')
            number.remove_suffix(1);
        note(attribute.substr(0, star), number.empty() || number == "0");
    });
    std::vector<std::string> names;
    for (const Seen& entry : seen)
    {
        if (!entry.start)
            names.push_back(entry.name);
    }
    return names;
}

void ReadWithLibrary(const std::string& prepared, bool protects, MimeFieldKind kind, MimeFieldValue& field)
{
    struct DropUnstarted
    {
        const std::string& prepared;
        MimeFieldValue& field;
        ~DropUnstarted()
        {
            if (prepared.find('*') == std::string::npos)
                return;
            const std::vector<std::string> names = ContinuedWithoutStart(prepared);
            std::erase_if(field.parameters, [&names](const MimeParameter& parameter) {
                return std::any_of(names.begin(), names.end(),
                                   [&parameter](const std::string& name) { return EqualsNoCase(parameter.name, name); });
            });
        }
    } dropUnstarted{prepared, field};
    InitialiseMimeLibrary();
    std::string main;
    std::size_t end = 0;
    const bool plainMain = PlainMainValue(prepared, main, end);
    // The library reads the value as a C string: its NULs stand as another byte meanwhile.
    const bool nulsStand = MayStandForNuls(prepared);
    const std::string read = nulsStand ? WithNulsStanding(prepared) : prepared;
    if (kind == MimeFieldKind::ContentType)
    {
        GMimeContentType* type = g_mime_content_type_parse(gOptions, read.c_str());
        if (type == nullptr)
            return;
        // The type as written (the library gives one that names no type as
        // "application/octet-stream", where RFC 2045 reads no Content-Type at all).
        if (plainMain && IsMediaType(main, false))
        {
            field.type.assign(main);
            if (protects)
                RestoreWords(field.type);
        }
        TakeParameters(g_mime_content_type_get_parameters(type), protects, nulsStand, field);
        g_object_unref(type);
        return;
    }
    GMimeContentDisposition* disposition = g_mime_content_disposition_parse(gOptions, read.c_str());
    if (disposition == nullptr)
        return;
    const char* given = g_mime_content_disposition_get_disposition(disposition);
    field.type = given != nullptr ? std::string(Trimmed(given)) : std::string();
    if (protects)
        RestoreWords(field.type);
    TakeParameters(g_mime_content_disposition_get_parameters(disposition), protects, nulsStand, field);
    g_object_unref(disposition);
}

} // namespace

const MimeParameter* MimeFieldValue::Find(std::string_view name) const
{
    for (const MimeParameter& parameter : parameters)
    {
        if (EqualsNoCase(parameter.name, name))
            return &parameter;
    }
    return nullptr;
}

const std::string* MimeFieldValue::Parameter(std::string_view name) const
{
    const MimeParameter* found = Find(name);
    return found != nullptr ? &found->value : nullptr;
}

MimeFieldValue ReadMimeFieldValue(std::string_view value, MimeFieldKind kind)
{
    bool protects = false;
    const std::string prepared = Prepared(value, protects);
    MimeFieldValue field;
    if (ReadPlainForm(prepared, kind, field))
        return field;
    field = MimeFieldValue();
    ReadWithLibrary(prepared, protects, kind, field);
    return field;
}

MimeFieldValue ReadMimeFieldValueWithLibrary(std::string_view value, MimeFieldKind kind)
{
    bool protects = false;
    const std::string prepared = Prepared(value, protects);
    MimeFieldValue field;
    ReadWithLibrary(prepared, protects, kind, field);
    return field;
}

MimeTransferEncoding ReadTransferEncoding(std::string_view value)
{
    bool protects = false;
    const std::string prepared = Prepared(value, protects);
    std::string_view token = Trimmed(prepared);
    token = token.substr(0, std::min(token.find_first_of(" \t;"), token.size()));
    if (token.empty())
        return MimeEncoding7Bit;
    InitialiseMimeLibrary();
    switch (g_mime_content_encoding_from_string(std::string(token).c_str()))
    {
    case GMIME_CONTENT_ENCODING_8BIT:
        return EqualsNoCase(token, "8bit") ? MimeEncoding8Bit : MimeEncoding7Bit;
    case GMIME_CONTENT_ENCODING_BINARY:
        return EqualsNoCase(token, "binary") ? MimeEncodingBinary : MimeEncoding7Bit;
    case GMIME_CONTENT_ENCODING_BASE64:
        return EqualsNoCase(token, "base64") ? MimeEncodingBase64 : MimeEncoding7Bit;
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE:
        return EqualsNoCase(token, "quoted-printable") ? MimeEncodingQuotedPrintable : MimeEncoding7Bit;
    default:
        return MimeEncoding7Bit;
    }
}

std::string DecodeQuotedPrintableBody(std::string_view body)
{
    // Line by line, into room of the body's size (the decoded text is never longer): each line
    // without its trailing blanks and TABs, its escapes and soft line break as Python's email
    // decodes them (binascii's a2b_qp). GMime's decoder keeps an escape that a soft line break
    // splits ("=0=" CR LF "9") whole, with the break, where Python keeps its "=" and "0" and
    // takes the break out.
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string decoded(body.size(), '\0');
    char* out = decoded.data();
    const char* const text = body.data();
    std::size_t start = 0;
    while (start < body.size())
    {
        const void* found = std::memchr(text + start, '\n', body.size() - start);
        const std::size_t lf = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : body.size();
        std::size_t content = lf;
        if (found != nullptr && content > start && text[content - 1] == '\r')
            --content;
        std::size_t kept = content;
        while (kept > start && (text[kept - 1] == ' ' || text[kept - 1] == '\t'))
            --kept;
        // A soft line break written with one CR too many ("=" CR CR LF) is one still, as
        // Python's email reads it.
        std::size_t soft = kept;
        while (soft > start && text[soft - 1] == '\r')
            --soft;
        while (soft > start && (text[soft - 1] == ' ' || text[soft - 1] == '\t'))
            --soft;
        if (soft < kept && soft > start && text[soft - 1] == '=')
            kept = soft;
        bool softBreak = false;
        for (std::size_t at = start; at < kept;)
        {
            const char c = text[at];
            if (c != '=')
            {
                *out++ = c;
                ++at;
            }
            else if (at + 1 >= kept || text[at + 1] == '\r')
            {
                // "=" at the end of the line (before its padding), or before a CR: a soft line
                // break; what follows on the line goes with it.
                softBreak = true;
                break;
            }
            else if (text[at + 1] == '=')
            {
                *out++ = '=';
                at += 2;
            }
            else if (const int high = hex(text[at + 1]), low = at + 2 < kept ? hex(text[at + 2]) : -1; high >= 0 && low >= 0)
            {
                *out++ = static_cast<char>(high * 16 + low);
                at += 3;
            }
            else
            {
                *out++ = '=';
                ++at;
            }
        }
        if (found == nullptr)
            break;
        if (!softBreak)
        {
            // The line's own end, as the file wrote it.
            std::memcpy(out, text + content, lf + 1 - content);
            out += lf + 1 - content;
        }
        start = lf + 1;
    }
    decoded.resize(static_cast<std::size_t>(out - decoded.data()));
    return decoded;
}

void InitialiseMimeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        gOptions = g_mime_parser_options_new();
        // A parameter written against RFC 2045 but as mailers write it (an unquoted value with a
        // "=" or a blank in it) reads as they meant it.
        g_mime_parser_options_set_parameter_compliance_mode(gOptions, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_rfc2047_compliance_mode(gOptions, GMIME_RFC_COMPLIANCE_LOOSE);
        // Raw 8-bit parameter bytes that are not UTF-8 are left as written, whatever the locale:
        // the reader reads them in the message's own charset.
        const char* fallback[] = {"UTF-8", nullptr};
        g_mime_parser_options_set_fallback_charsets(gOptions, fallback);
    });
}
