#include "results/message_preview.h"
#include "text/escaping.h"
#include "text/block_file_reader.h"

#include "htmledit/image_references.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_serializer.h"
#include "results/element_lists.h"
#include "results/inert_controls.h"
#include "store/mime_message.h"
#include "system/procquery.h"
#include "system/size_text.h"
#include "text/address_fields.h"
#include "text/codepage.h"
#include "text/encoded_words.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/shown_text.h"
#include "text/native_path.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

std::u16string Utf16(const std::string& utf8)
{
    return NarrowToWide(utf8, kCodePageUtf8, kCodePageUtf8);
}

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

bool Cancelled(const std::atomic<bool>* cancelled)
{
    return cancelled != nullptr && cancelled->load(std::memory_order_relaxed);
}

// The content id without its angle brackets, double quotes and surrounding blanks, in lower case.
std::string ContentIdKey(std::string id)
{
    id.erase(std::remove(id.begin(), id.end(), '"'), id.end());
    while (!id.empty() && (id.front() == ' ' || id.front() == '\t' || id.front() == '<'))
        id.erase(id.begin());
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '>'))
        id.pop_back();
    return ToLowerA(id);
}

// Characters that end a line where they stand.
bool BreaksTheLine(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that draw nothing, or nothing but room: the format characters (among them every
// control of the order or direction of text, the zero-width ones and the tags), the other
// characters a font is to ignore (Hangul fillers, variation selectors, the combining grapheme
// joiner, ...) and the blank Braille pattern.
bool DrawsNothing(char32_t c)
{
    if (QChar::category(c) == QChar::Other_Format)
        return true;
    return c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x2800 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// A blank as the header block shows it: white space (an ASCII blank, a tab, a line end, any other
// space of category Zs, the line and paragraph separators).
bool ShowsAsBlank(char32_t c)
{
    return c == u' ' || QChar::isSpace(c);
}

// A control that is no white space (a NUL, a C0 or C1 control, DEL): no blank, so it is written
// by its code ("<U+0000>"), and a value that holds one is never shown as the value with a blank
// or with nothing there.
bool WrittenByItsCode(char32_t c)
{
    return BreaksTheLine(c) && !ShowsAsBlank(c);
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The code point at the place (a lone surrogate as it stands) and how many units it takes.
char32_t CodePointAt(std::u16string_view text, size_t at, size_t& units)
{
    const char16_t c = text[at];
    if (IsHighSurrogate(c) && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
        units = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    }
    units = 1;
    return c;
}

// Characters a label draws with another width than its font's measure gives, or not as text
// at all: the object replacement character and the noncharacters (among them the marks a text
// document keeps for its frames).
bool DrawnApartFromItsMeasure(char32_t c)
{
    return c == 0xFFFC || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// How the characters of a text are shown: in a name, what draws nothing is left out; in an
// address every character that would not show as itself is written out ("\u200B"), so that an
// address with one is never shown as the address without it.
enum class ShownAs { Text, Address };

void AppendEscaped(std::u16string& shown, char32_t c)
{
    const bool wide = c > 0xFFFF;
    shown += wide ? u"\\U" : u"\\u";
    for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
        shown += u"0123456789ABCDEF"[(c >> shift) & 15];
}

// Appends the value to the shown text as one line: characters that draw nothing are left out
// (or written out in an address), a run of blanks is one blank (none at the start of the text),
// and after most units of the value the rest is left out for "…". True when the value was cut.
bool AppendShownText(std::u16string& shown, std::u16string_view value, size_t most, ShownAs as = ShownAs::Text)
{
    const size_t start = shown.size();
    for (size_t at = 0, units = 1; at < value.size(); at += units) {
        const char32_t c = CodePointAt(value, at, units);
        const bool blank = ShowsAsBlank(c);
        const bool unseen = DrawsNothing(c) || DrawnApartFromItsMeasure(c) || WrittenByItsCode(c);
        if (as == ShownAs::Address && (unseen || (blank && c != u' '))) {
            std::u16string escaped;
            AppendEscaped(escaped, c);
            if (shown.size() - start + escaped.size() > most) {
                shown += u'\u2026';
                return true;
            }
            shown += escaped;
            continue;
        }
        if (DrawsNothing(c) || (blank && (shown.empty() || shown.back() == u' ')))
            continue;
        if (WrittenByItsCode(c)) {
            const std::u16string code = CodeText(c);
            if (shown.size() - start + code.size() > most) {
                shown += u'\u2026';
                return true;
            }
            shown += code;
            continue;
        }
        if (shown.size() - start + units > most) {
            shown += u'\u2026';
            return true;
        }
        if (blank)
            shown += u' ';
        else if (DrawnApartFromItsMeasure(c))
            shown += u'\uFFFD';
        else
            shown.append(value.substr(at, units));
    }
    return false;
}

void TrimTrailingBlank(std::u16string& text)
{
    if (!text.empty() && text.back() == u' ')
        text.pop_back();
}

// The address cut in its middle to most units, its start and its end (its domain) kept.
void CutAddressInTheMiddle(std::u16string& address, size_t most)
{
    if (address.size() <= most)
        return;
    size_t head = most / 2;
    size_t tail = address.size() - (most - head - 1);
    if (IsHighSurrogate(address[head - 1]))
        --head;
    if (tail < address.size() && address[tail] >= 0xDC00 && address[tail] <= 0xDFFF)
        ++tail;
    address = address.substr(0, head) + u'\u2026' + address.substr(tail);
}

void AddHeaderLine(PreviewPage& page, const char16_t* label, const std::u16string& value)
{
    if (value.empty())
        return;
    page.headerLines.emplace_back(label, PreviewHeaderValue(value));
    page.headerAddresses.emplace_back();
    page.headerSeparators.emplace_back();
}

void AddAddressLine(PreviewPage& page, const char16_t* label, const std::string& raw, int rawCodePage)
{
    std::vector<PreviewTextSpan> addresses;
    std::vector<PreviewTextSpan> separators;
    std::u16string value = PreviewAddressValue(raw, addresses, rawCodePage, &separators);
    if (value.empty())
        return;
    page.headerLines.emplace_back(label, std::move(value));
    page.headerAddresses.push_back(std::move(addresses));
    page.headerSeparators.push_back(std::move(separators));
}

std::string MimeTypeOf(const CMimePart& part)
{
    std::string type = part.contentType.substr(0, part.contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    return type.empty() ? std::string("application/octet-stream") : ToLowerA(type);
}

bool ReadSavedPart(const CMimeMessage& message, const std::u16string& path, QByteArray& bytes)
{
    if (const std::string* kept = message.FindSavedContent(path)) {
        bytes = QByteArray::fromStdString(*kept);
        return true;
    }
    std::ifstream in;
    OpenRegularFileStream(in, ToNativePath(path), kAnyFileSize);
    if (!in)
        return false;
    const std::string read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes = QByteArray::fromStdString(read);
    return true;
}

// The parts the load read, by Content-ID and by the path each would be saved to (a message
// may name a part by that path as well).
void CollectSavedParts(const CMimePart& part, std::map<std::string, const CMimePart*>& byContentId,
                       std::map<std::u16string, const CMimePart*>& byPath)
{
    if (!part.savedPath.empty()) {
        if (!part.contentId.empty())
            byContentId.emplace(ContentIdKey(part.contentId), &part);
        byPath.emplace(part.savedPath, &part);
    }
    for (const CMimePart& child : part.children)
        CollectSavedParts(child, byContentId, byPath);
}

// Every image that names a part of the message points at that part's address in the page.
void PointImagesAtParts(const CMimeMessage& message, const HtmlDocument& document, PreviewPage& page)
{
    std::map<std::string, const CMimePart*> parts;
    std::map<std::u16string, const CMimePart*> partsByPath;
    CollectSavedParts(message, parts, partsByPath);
    if (parts.empty() && partsByPath.empty())
        return;
    int next = 1;
    std::map<const CMimePart*, std::string> addresses;
    for (const HtmlElementPtr& image : document.GetElementsByTagName(u"IMG")) {
        std::u16string attribute;
        if (!image->GetAttribute(u"src", attribute))
            continue;
        // The URL without the spaces at its ends, as the image records read it.
        const std::u16string source(WithoutUrlEndSpaces(attribute));
        const CMimePart* part = nullptr;
        if (BeginsWithNoCaseW(source, u"cid:")) {
            // The URL names the Content-ID with its %-escapes (RFC 2392).
            const auto found = parts.find(ContentIdKey(Utf8(ContentIdOfCidUrl(std::u16string_view(source).substr(4)))));
            part = found != parts.end() ? found->second : nullptr;
        } else {
            const std::u16string_view file = BeginsWithNoCaseW(source, u"file://") ? std::u16string_view(source).substr(7)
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
}

// --- Long "data:" images ---------------------------------------------------------------------
//
// A newsletter may carry its pictures as "data:" addresses of several megabytes. Their text is
// taken out of the markup before it is parsed: each long run of base64 text after "data:image/
// ...;base64," is replaced by a marker of letters and digits alone (so that in an attribute's
// value, a style sheet, a comment or text, where such runs stand, the markup around it reads as
// before), made of a number drawn for the page that the markup does not hold and the run's index. Once parsed, a marked address that the page loads as an
// image (an IMG's src, and every other place images come from) points at a part of the page
// holding the decoded bytes; anywhere else the marker is given its text back.

struct TakenDataUrl
{
    size_t start = 0; // the run's place in the markup
    size_t end = 0;
    std::string mimeType;
    QByteArray bytes;
    std::string address; // given once the page refers to it
};

struct TakenDataUrls
{
    std::u16string stamp; // "prvxdata<hex>n": the markers' common start
    std::vector<TakenDataUrl> runs;
};

// The value of each ASCII character in base64 text: 0 to 63 for its alphabet, kBase64Blank for
// the blanks a run may hold, kBase64Other for every other character. Looked up, not tested one
// range after another: a run's characters come in no order a branch could guess.
constexpr std::uint8_t kBase64Blank = 64;
constexpr std::uint8_t kBase64Other = 255;
constexpr auto kBase64Values = [] {
    std::array<std::uint8_t, 128> values{};
    values.fill(kBase64Other);
    for (int i = 0; i < 26; ++i) {
        values[static_cast<size_t>('A' + i)] = static_cast<std::uint8_t>(i);
        values[static_cast<size_t>('a' + i)] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values[static_cast<size_t>('0' + i)] = static_cast<std::uint8_t>(52 + i);
    values['+'] = 62;
    values['/'] = 63;
    for (const char blank : {' ', '\t', '\n', '\r', '\f'})
        values[static_cast<size_t>(blank)] = kBase64Blank;
    return values;
}();

std::uint8_t Base64Value(char16_t c)
{
    return c < 128 ? kBase64Values[c] : kBase64Other;
}

bool IsBase64Char(char16_t c)
{
    return Base64Value(c) < kBase64Blank;
}

bool IsBlankChar(char16_t c)
{
    return Base64Value(c) == kBase64Blank;
}

// Characters of a media type with its parameters ("image/png;name=a.png").
bool IsMediaTypeChar(char16_t c)
{
    return IsBase64Char(c) || c == u'-' || c == u'.' || c == u'_' || c == u';' || c == u'=';
}

bool EndsWithNoCase(std::u16string_view text, size_t end, std::u16string_view tail)
{
    return end >= tail.size() && EqualsNoCaseW(text.substr(end - tail.size(), tail.size()), tail);
}

// Decodes a run of base64 characters and blanks (the padding left out); false for a length no
// base64 text can have (the view would show nothing either).
bool DecodeBase64Run(std::u16string_view run, QByteArray& bytes)
{
    bytes = QByteArray(static_cast<qsizetype>(run.size() / 4 * 3 + 3), Qt::Uninitialized);
    char* out = bytes.data();
    std::uint32_t group = 0;
    int taken = 0;
    for (const char16_t c : run) {
        const std::uint8_t value = Base64Value(c);
        if (value >= kBase64Blank)
            continue;
        group = (group << 6) | value;
        if (++taken == 4) {
            *out++ = static_cast<char>(group >> 16);
            *out++ = static_cast<char>(group >> 8);
            *out++ = static_cast<char>(group);
            group = 0;
            taken = 0;
        }
    }
    if (taken == 1)
        return false;
    if (taken == 2)
        *out++ = static_cast<char>(group >> 4);
    if (taken == 3) {
        *out++ = static_cast<char>(group >> 10);
        *out++ = static_cast<char>(group >> 2);
    }
    bytes.truncate(out - bytes.data());
    return true;
}

std::u16string MarkerOf(const TakenDataUrls& taken, size_t index)
{
    std::u16string marker = taken.stamp;
    for (const char c : std::to_string(index))
        marker += static_cast<char16_t>(c);
    return marker + u'e';
}

// Takes the long base64 runs of "data:image/..." addresses out of the markup (see above).
std::u16string TakeLongDataUrls(const std::u16string& html, TakenDataUrls& taken)
{
    std::u16string out;
    size_t copied = 0;
    for (size_t comma = html.find(u','); comma != std::u16string::npos; comma = html.find(u',', comma + 1)) {
        if (!EndsWithNoCase(html, comma, u";base64"))
            continue;
        size_t end = comma + 1;
        while (end < html.size() && Base64Value(html[end]) <= kBase64Blank)
            ++end;
        while (end > comma + 1 && IsBlankChar(html[end - 1]))
            --end;
        if (end - (comma + 1) < kPreviewLeastTakenDataUrl)
            continue;
        // The media type back to "data:", at most a line's length.
        const size_t typeEnd = comma - 7;
        size_t typeStart = typeEnd;
        while (typeStart > 0 && typeEnd - typeStart < 200 && IsMediaTypeChar(html[typeStart - 1]))
            --typeStart;
        if (!EndsWithNoCase(html, typeStart, u"data:"))
            continue;
        std::string mimeType = ToLowerA(Utf8(html.substr(typeStart, typeEnd - typeStart)));
        mimeType.erase(std::min(mimeType.find(';'), mimeType.size()));
        if (!BeginsWithNoCaseA(mimeType, "image/") || mimeType.size() == 6)
            continue;
        QByteArray bytes;
        if (!DecodeBase64Run(std::u16string_view(html).substr(comma + 1, end - comma - 1), bytes))
            continue;
        if (taken.runs.empty())
            out.reserve(html.size() / 8);
        TakenDataUrl run;
        run.start = comma + 1;
        run.end = end;
        run.mimeType = std::move(mimeType);
        run.bytes = std::move(bytes);
        out.append(html, copied, run.start - copied);
        out += MarkerOf(taken, taken.runs.size());
        copied = run.end;
        taken.runs.push_back(std::move(run));
        comma = end - 1;
    }
    if (taken.runs.empty())
        return {};
    out.append(html, copied, std::u16string::npos);
    return out;
}

// The index of the taken run whose marker stands at the place, and the marker's end; false
// when there is none.
bool ReadMarker(const TakenDataUrls& taken, std::u16string_view text, size_t at, size_t& index, size_t& end)
{
    if (text.substr(at, taken.stamp.size()) != taken.stamp)
        return false;
    size_t i = at + taken.stamp.size();
    size_t value = 0;
    const size_t digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - digits < 9)
        value = value * 10 + static_cast<size_t>(text[i++] - u'0');
    if (i == digits || i >= text.size() || text[i] != u'e' || value >= taken.runs.size())
        return false;
    index = value;
    end = i + 1;
    return true;
}

// The text with every marker given back its run.
void RestoreTakenText(const TakenDataUrls& taken, const std::u16string& html, std::u16string& text)
{
    std::u16string out;
    size_t copied = 0;
    for (size_t at = text.find(taken.stamp); at != std::u16string::npos; at = text.find(taken.stamp, at + 1)) {
        size_t index = 0, end = 0;
        if (!ReadMarker(taken, text, at, index, end))
            continue;
        out.append(text, copied, at - copied);
        out.append(html, taken.runs[index].start, taken.runs[index].end - taken.runs[index].start);
        copied = end;
        at = end - 1;
    }
    if (copied == 0)
        return;
    out.append(text, copied, std::u16string::npos);
    text = std::move(out);
}

// The run a whole "data:" address (as a page reads it) holds, as its marker alone followed by
// its padding; false for any other address.
bool TakenRunOfUrl(const TakenDataUrls& taken, std::u16string_view url, size_t& index)
{
    while (!url.empty() && IsBlankChar(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && (IsBlankChar(url.back()) || url.back() == u'='))
        url.remove_suffix(1);
    const size_t comma = url.find(u',');
    size_t end = 0;
    return EqualsNoCaseW(url.substr(0, 5), u"data:") && comma != std::u16string_view::npos &&
           ReadMarker(taken, url, comma + 1, index, end) && end == url.size();
}

// The page's address of the run, the run's bytes becoming one of its parts.
std::u16string AddressOfRun(TakenDataUrls& taken, size_t index, PreviewPage& page)
{
    TakenDataUrl& run = taken.runs[index];
    if (run.address.empty()) {
        run.address = "part/d" + std::to_string(index + 1);
        page.resources.emplace(run.address, PreviewResource{run.mimeType, run.bytes});
    }
    return Utf16(run.address);
}

// Points the images of the document that load a taken run at its part, and gives every other
// marker its text back.
void ResolveTakenDataUrls(TakenDataUrls& taken, const std::u16string& html, const HtmlDocument& document,
                          PreviewPage& page)
{
    size_t index = 0;
    for (const HtmlElementPtr& image : document.GetElementsByTagName(u"IMG")) {
        std::u16string source;
        if (image->Namespace() == HtmlNamespace::Html && image->GetAttribute(u"src", source) &&
            TakenRunOfUrl(taken, source, index))
            image->SetAttribute(u"src", AddressOfRun(taken, index, page));
    }
    EditImageUrls(document, [&](std::u16string& text, const ImageUrlSpan& url) {
        if (!TakenRunOfUrl(taken, url.url, index))
            return false;
        text.replace(url.start, url.end - url.start, AddressOfRun(taken, index, page));
        return true;
    });
    std::vector<HtmlNodePtr> pending(document.ChildNodes().rbegin(), document.ChildNodes().rend());
    while (!pending.empty()) {
        const HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node->IsElement()) {
            auto& element = static_cast<HtmlElement&>(*node);
            for (size_t i = 0; i < element.Attributes().size(); ++i) {
                if (element.Attributes()[i].value.find(taken.stamp) == std::u16string::npos)
                    continue;
                const std::u16string name = element.Attributes()[i].name;
                std::u16string value = element.Attributes()[i].value;
                RestoreTakenText(taken, html, value);
                element.SetAttribute(name, value);
            }
        } else if (node->Data().find(taken.stamp) != std::u16string::npos) {
            std::u16string data = node->Data();
            RestoreTakenText(taken, html, data);
            node->SetData(std::move(data));
        }
        pending.insert(pending.end(), node->ChildNodes().rbegin(), node->ChildNodes().rend());
    }
}

// A stamp for the markers that the markup does not hold.
std::u16string MarkerStamp(const std::u16string& html)
{
    std::random_device device;
    for (;;) {
        const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
        std::u16string stamp = u"prvxdata";
        for (int shift = 60; shift >= 0; shift -= 4)
            stamp += u"0123456789abcdef"[(value >> shift) & 15];
        stamp += u'n';
        if (html.find(stamp) == std::u16string::npos)
            return stamp;
    }
}

// Moves every child of from to the end of to, in order. Children leave from the end of the
// list (each step then costs the same, however many there are) into a holder, and from the
// holder's end to their new place.
void MoveChildren(const HtmlNodePtr& from, const HtmlNodePtr& to)
{
    const HtmlNodePtr holder = HtmlElement::Create(u"DIV");
    for (const auto& [source, target] : {std::pair{&from, &holder}, std::pair{&holder, &to}}) {
        while (!(*source)->ChildNodes().empty()) {
            const HtmlNodePtr child = (*source)->ChildNodes().back();
            if (!(*target)->AppendChild(child))
                (*source)->RemoveChild(child);
        }
    }
}

// Besides the view's own settings: no script, plugin or frame of a message runs, whatever it holds.
const char16_t kPagePolicy[] = u"<META http-equiv=Content-Security-Policy content=\"script-src 'none'; "
                               u"object-src 'none'; frame-src 'none'\">";

const char16_t kPageStyle[] = u"<STYLE>body{margin:0;font-family:sans-serif;font-size:10pt}"
                              u"#prvx-body{padding:8px 10px}#prvx-body "
                              u"pre{white-space:pre-wrap;font-family:monospace;margin:0}</STYLE>";

// The page around a body: the program's head, then the body's block.
std::u16string PageMarkup(std::u16string_view bodyHtml, std::u16string_view before = {},
                          std::u16string_view after = {})
{
    const std::u16string_view head[] = {u"<HTML><HEAD><META charset=utf-8>", kPagePolicy, kPageStyle,
                                        u"</HEAD><BODY><DIV id=prvx-body>", before};
    const std::u16string_view tail[] = {after, u"</DIV></BODY></HTML>"};
    size_t size = bodyHtml.size();
    for (const std::u16string_view piece : head)
        size += piece.size();
    for (const std::u16string_view piece : tail)
        size += piece.size();
    std::u16string markup;
    markup.reserve(size);
    for (const std::u16string_view piece : head)
        markup += piece;
    markup += bodyHtml;
    for (const std::u16string_view piece : tail)
        markup += piece;
    return markup;
}

// The page of a message's own document: the style sheets of its head go along, in their
// order (a later rule wins), and the content of its body becomes the page's body block.
void AdoptMessageDocument(const HtmlDocumentPtr& own, PreviewPage& page)
{
    const HtmlElementPtr head = page.document->Head();
    const HtmlElementCollection blocks = page.document->GetElementsByTagName(u"DIV");
    if (!head || blocks.Length() != 1)
        return;
    if (const HtmlElementPtr ownHead = own->Head())
        for (const HtmlElementPtr& style : ownHead->GetElementsByTagName(u"STYLE"))
            head->AppendChild(style);
    const HtmlElementPtr body = own->Body();
    if (body && body->TagName() == u"BODY")
        MoveChildren(body, blocks.Item(0));
}

// A page whose body is one line of the program's own, in place of the message's body.
PreviewPage NoticePage(const std::u16string& line)
{
    return MakeHtmlPreviewPage(
        PageMarkup(u"<P style=\"color:#555555;font-style:italic\">" + EscapeHtmlText(line) + u"</P>"));
}

// The line a message too large to preview shows in place of its body, with the file's size.
std::u16string TooLargeLine(const std::u16string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(ToNativePath(path)), error);
    return u"This message is too large to preview" +
           (error ? std::u16string() : u" (" + FormatFileSize(static_cast<double>(size), true) + u")") + u".";
}

// The length of the text in UTF-8, as our parser is handed it (a lone surrogate becomes U+FFFD).
size_t Utf8Length(std::u16string_view text)
{
    size_t length = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (IsHighSurrogate(c) && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
            length += 4;
            ++at;
        } else {
            length += 3;
        }
    }
    return length;
}

// --- Fitting a header line to its width ------------------------------------------------------
//
// A line is fitted on every resize of its label, and a message may hold 20 lines of 4,000 units:
// the fitting never measures a whole long value, nor each of its pieces again and again. Each
// character is measured once (its width kept for the fitting), widths are added up only until
// they pass the line's width (what lies beyond cannot show), and only the line the fitting
// settles on is measured whole: where it is wider than the sum said (kerning, joined letters),
// it is shortened further.

using MeasureText = std::function<int(const std::u16string&)>;

// The largest count up to most for which fits holds, fits holding for every count up to some
// count and for none after it (0 is taken without asking).
size_t LargestFitting(size_t most, const std::function<bool(size_t)>& fits)
{
    size_t low = 0;
    size_t high = most;
    while (low < high) {
        const size_t mid = low + (high - low + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The width of each character of a line's text, each measured once.
class CCharacterWidths
{
  public:
    explicit CCharacterWidths(const MeasureText& measure) : m_measure(measure) {}

    // Widths of the starts of the text: entry k is the width of its first k units (a surrogate
    // pair counted at its second unit), added up only until they pass most; the entries stop
    // there (the text's length + 1 entries when they never do).
    std::vector<int> Starts(std::u16string_view text, int most)
    {
        std::vector<int> starts;
        starts.reserve(std::min<size_t>(text.size(), 256) + 1);
        starts.push_back(0);
        int width = 0;
        for (size_t at = 0; at < text.size();) {
            size_t units = 1;
            const char32_t c = CodePointAt(text, at, units);
            if (units == 2)
                starts.push_back(width);
            width += Of(c, text.substr(at, units));
            starts.push_back(width);
            at += units;
            if (width > most)
                break;
        }
        return starts;
    }
    int Of(char32_t c, std::u16string_view units)
    {
        const auto known = m_widths.find(c);
        if (known != m_widths.end())
            return known->second;
        const int width = m_measure(std::u16string(units));
        m_widths.emplace(c, width);
        return width;
    }

  private:
    const MeasureText& m_measure;
    std::map<char32_t, int> m_widths;
};

// The units of text kept before "…" for a width: the longest start whose width with "…" is at
// most width (by the start widths), not ending inside a surrogate pair or with blanks.
size_t KeptBeforeEllipsis(std::u16string_view text, const std::vector<int>& starts, int ellipsis, int width)
{
    const size_t most = std::min(text.size() - 1, starts.size() - 1);
    size_t kept = LargestFitting(most, [&](size_t units) { return starts[units] + ellipsis <= width; });
    if (kept > 0 && IsHighSurrogate(text[kept - 1]))
        --kept;
    while (kept > 0 && text[kept - 1] == u' ')
        --kept;
    return kept;
}

// How far past the line's width the widths of a text's characters are added up: a text whose
// characters add up to less may still fit, measured whole (kerning).
int Reach(int width)
{
    return width + width / 4 + 8;
}

// The text, or its longest start that with "…" is at most width wide ("…" alone when none is).
std::u16string ElideEnd(const std::u16string& text, int width, const MeasureText& measure, CCharacterWidths& widths)
{
    if (text.empty())
        return text;
    const std::vector<int> starts = widths.Starts(text, Reach(width));
    // Where the characters add up to about the line's width or less, the text measured whole decides.
    if (starts.size() == text.size() + 1 && starts.back() <= Reach(width) && measure(text) <= width)
        return text;
    const int ellipsis = measure(u"\u2026");
    size_t kept = KeptBeforeEllipsis(text, starts, ellipsis, width);
    std::u16string shown = text.substr(0, kept) + u'\u2026';
    // Measured whole, the start may be wider than its characters added up: it loses as many
    // units as the excess takes, and at least one.
    for (int over = measure(shown) - width; kept > 0 && over > 0; over = measure(shown) - width) {
        kept = std::min(KeptBeforeEllipsis(text, starts, ellipsis, starts[kept] + ellipsis - over), kept - 1);
        if (kept > 0 && IsHighSurrogate(text[kept - 1]))
            --kept;
        while (kept > 0 && text[kept - 1] == u' ')
            --kept;
        shown = text.substr(0, kept) + u'\u2026';
    }
    return shown;
}

// The text with units taken out of its middle for "…", as wide as fits (its start and end).
std::u16string ElideMiddle(const std::u16string& text, int width, const MeasureText& measure)
{
    if (text.empty())
        return text;
    const auto keep = [&text](size_t units) {
        size_t head = units - units / 2;
        size_t tail = text.size() - units / 2;
        if (head > 0 && IsHighSurrogate(text[head - 1]))
            --head;
        if (tail < text.size() && IsHighSurrogate(text[tail - 1]))
            ++tail;
        return text.substr(0, head) + u'\u2026' + text.substr(tail);
    };
    if (measure(text) <= width)
        return text;
    return keep(LargestFitting(text.size() - 1, [&](size_t units) { return measure(keep(units)) <= width; }));
}

// A piece of a line: an address, or the text between addresses with the blanks at either end
// apart from the rest (its middle), which a budget of width cuts at its end.
struct FitPiece
{
    std::u16string text;
    size_t from = 0;        // where it stands in the value
    bool address = false;
    size_t first = 0;       // where the middle starts
    size_t last = 0;        // where it ends
    std::vector<int> starts; // widths of the starts of the middle, up to past the line's width
    int blanks = 0;          // width of the blanks at either end; of an address, its width
    bool wide = false;       // the piece (an address) or its middle is wider than Reach of the line
};

// The width the middle of a piece takes under a budget, and the units of it kept (all of it, or
// a start before "…").
int MiddleWidth(const FitPiece& piece, int budget, int ellipsis, size_t& kept)
{
    const size_t length = piece.last - piece.first;
    kept = length;
    if (length == 0)
        return 0;
    if (!piece.wide && piece.starts.back() <= budget)
        return piece.starts.back();
    kept = KeptBeforeEllipsis(std::u16string_view(piece.text).substr(piece.first, length), piece.starts, ellipsis,
                              budget);
    return piece.starts[kept] + ellipsis;
}

// The width of the line with every middle given at most budget (its characters added up).
int64_t ComposedWidth(const std::vector<FitPiece>& pieces, int budget, int ellipsis)
{
    int64_t width = 0;
    size_t kept = 0;
    for (const FitPiece& piece : pieces)
        width += piece.blanks + (piece.address ? 0 : MiddleWidth(piece, budget, ellipsis, kept));
    return width;
}

// The pieces with every middle given at most budget of width. With spans, where the addresses
// stand in the result.
std::u16string ComposeWithBudget(const std::vector<FitPiece>& pieces, int budget, int ellipsis,
                                 std::vector<PreviewTextSpan>* spans = nullptr,
                                 const std::vector<PreviewTextSpan>* separators = nullptr,
                                 std::vector<PreviewTextSpan>* keptSeparators = nullptr)
{
    std::u16string shown;
    for (const FitPiece& piece : pieces) {
        if (piece.address) {
            if (spans != nullptr)
                spans->push_back({shown.size(), shown.size() + piece.text.size()});
            shown += piece.text;
            continue;
        }
        size_t kept = 0;
        MiddleWidth(piece, budget, ellipsis, kept);
        const size_t start = shown.size();
        const bool cut = kept < piece.last - piece.first;
        shown.append(piece.text, 0, piece.first + kept);
        if (cut)
            shown += u'\u2026';
        shown.append(piece.text, piece.last, std::u16string::npos);
        // The separators of the piece that stay, where they now stand.
        if (separators == nullptr || keptSeparators == nullptr)
            continue;
        for (const PreviewTextSpan& separator : *separators) {
            if (separator.start < piece.from || separator.start >= piece.from + piece.text.size())
                continue;
            const size_t at = separator.start - piece.from;
            if (at < piece.first + kept)
                keptSeparators->push_back({start + at, start + at + 1});
            else if (at >= piece.last)
                keptSeparators->push_back({start + piece.first + kept + (cut ? 1 : 0) + (at - piece.last),
                                           start + piece.first + kept + (cut ? 1 : 0) + (at - piece.last) + 1});
        }
    }
    return shown;
}

} // namespace

std::u16string FitHeaderValue(const std::u16string& value, const std::vector<PreviewTextSpan>& addresses, int width,
                              const MeasureText& measure, std::vector<PreviewTextSpan>* fitted,
                              const std::vector<PreviewTextSpan>* separators,
                              std::vector<PreviewTextSpan>* fittedSeparators)
{
    std::vector<PreviewTextSpan> ignored;
    std::vector<PreviewTextSpan>& spans = fitted != nullptr ? *fitted : ignored;
    spans.clear();
    std::vector<PreviewTextSpan> ignoredSeparators;
    std::vector<PreviewTextSpan>& keptSeparators = fittedSeparators != nullptr ? *fittedSeparators : ignoredSeparators;
    keptSeparators.clear();
    // The separators of the value that lie within it, each one unit.
    std::vector<PreviewTextSpan> given;
    if (separators != nullptr)
        for (const PreviewTextSpan& separator : *separators)
            if (separator.end == separator.start + 1 && separator.end <= value.size())
                given.push_back(separator);
    width = std::max(width, 0);
    CCharacterWidths widths(measure);
    const int reach = Reach(width);
    // The pieces from the start, measured by their characters until the line holding each
    // address whole and every other piece at its least ("…" for a middle) is wider than the
    // line can be; the pieces after that are of no use but as addresses standing alone.
    const int ellipsis = measure(u"\u2026");
    std::vector<FitPiece> pieces;
    int64_t least = 0; // the line's width with every middle at its least
    int64_t whole = 0; // the line's width as it is
    const auto add = [&](size_t from, std::u16string text, bool address) {
        FitPiece& piece = pieces.emplace_back();
        piece.text = std::move(text);
        piece.from = from;
        piece.address = address;
        if (least > reach)
            return;
        if (address) {
            const std::vector<int> starts = widths.Starts(piece.text, reach);
            piece.blanks = starts.back();
            piece.wide = starts.size() < piece.text.size() + 1;
            least += piece.blanks;
            whole += piece.blanks;
            return;
        }
        piece.first = 0;
        piece.last = piece.text.size();
        while (piece.first < piece.last && piece.text[piece.first] == u' ')
            ++piece.first;
        while (piece.last > piece.first && piece.text[piece.last - 1] == u' ')
            --piece.last;
        piece.blanks = widths.Of(u' ', u" ") * static_cast<int>(piece.text.size() - (piece.last - piece.first));
        piece.starts = widths.Starts(std::u16string_view(piece.text).substr(piece.first, piece.last - piece.first),
                                     reach);
        piece.wide = piece.starts.size() < piece.last - piece.first + 1;
        size_t kept = 0;
        least += piece.blanks + MiddleWidth(piece, 0, ellipsis, kept);
        whole += piece.blanks + piece.starts.back();
    };
    size_t at = 0;
    for (const PreviewTextSpan& span : addresses) {
        if (span.start < at || span.end <= span.start || span.end > value.size())
            continue;
        if (span.start > at)
            add(at, value.substr(at, span.start - at), false);
        add(span.start, value.substr(span.start, span.end - span.start), true);
        at = span.end;
    }
    if (at < value.size())
        add(at, value.substr(at), false);
    const bool allMeasured = least <= reach;
    const bool anyWide = std::any_of(pieces.begin(), pieces.end(), [](const FitPiece& piece) { return piece.wide; });

    // The whole value, where its characters add up to about the line's width or less: measured
    // whole, it decides.
    if (allMeasured && !anyWide && whole <= reach && measure(value) <= width) {
        for (const PreviewTextSpan& span : addresses) {
            if (span.start >= (spans.empty() ? 0 : spans.back().end) && span.end > span.start && span.end <= value.size())
                spans.push_back(span);
        }
        keptSeparators = given;
        return value;
    }
    if (addresses.empty()) {
        const std::u16string shown = ElideEnd(value, width, measure, widths);
        // The start of the value stays: the separators in it too.
        const size_t kept = shown.size() < value.size() ? shown.size() - 1 : shown.size();
        for (const PreviewTextSpan& separator : given)
            if (separator.end <= kept)
                keptSeparators.push_back(separator);
        return shown;
    }

    // The names shortened, each to the same most width: the largest that lets the line fit.
    if (allMeasured && measure(ComposeWithBudget(pieces, 0, ellipsis)) <= width) {
        int budget = static_cast<int>(LargestFitting(static_cast<size_t>(width), [&](size_t most) {
            return ComposedWidth(pieces, static_cast<int>(most), ellipsis) <= width;
        }));
        // Measured whole, the line may be wider than its characters added up: a smaller budget.
        for (;;) {
            const int over = budget > 0 ? measure(ComposeWithBudget(pieces, budget, ellipsis)) - width : 0;
            if (over <= 0)
                break;
            budget = std::max(budget - over, 0);
        }
        return ComposeWithBudget(pieces, budget, ellipsis, &spans, &given, &keptSeparators);
    }
    // The addresses alone, as many as fit.
    std::vector<const std::u16string*> alone;
    for (const FitPiece& piece : pieces) {
        if (piece.address)
            alone.push_back(&piece.text);
    }
    const std::u16string more = u" \u2026";
    std::u16string shown;
    size_t taken = 0;
    for (; taken < alone.size(); ++taken) {
        std::u16string longer = shown + (shown.empty() ? u"" : u" ") + *alone[taken];
        if (measure(taken + 1 < alone.size() ? longer + more : longer) > width)
            break;
        spans.push_back({longer.size() - alone[taken]->size(), longer.size()});
        shown = std::move(longer);
    }
    if (taken == 0) {
        // Not even the first address fits: it keeps its start and its end (the domain).
        const std::u16string cut =
            ElideMiddle(*alone.front(), alone.size() == 1 ? width : width - measure(more), measure);
        spans.push_back({0, cut.size()});
        return alone.size() == 1 ? cut : cut + more;
    }
    return taken < alone.size() ? shown + more : shown;
}

std::u16string HeaderValueForDrawing(const std::u16string& text, const std::vector<PreviewTextSpan>& addresses,
                                     const std::vector<PreviewTextSpan>& separators)
{
    // U+200E: the line runs from left to right, whatever its first letters; U+2066 ... U+2069:
    // an address from left to right, apart from what stands around it; U+2068 ... U+2069: the
    // text between, in its own direction, apart as well. The shown text holds none of these
    // characters (they draw nothing, and are left out of names), so none can end an isolate early.
    std::u16string drawn = u"\u200E";
    size_t at = 0;
    // The blanks at either end of a name stay outside its isolate: inside one of right-to-left
    // text they would move to its other side.
    const auto name = [&](size_t start, size_t end) {
        size_t first = start;
        size_t last = end;
        while (first < last && text[first] == u' ')
            ++first;
        while (last > first && text[last - 1] == u' ')
            --last;
        drawn.append(text, start, first - start);
        if (last > first)
            drawn += u'\u2068' + text.substr(first, last - first) + u'\u2069';
        drawn.append(text, last, end - last);
    };
    // The text between two addresses: its names apart, the list's separators between them
    // outside every isolate, where they are written.
    size_t separator = 0;
    const auto between = [&](size_t end) {
        size_t start = at;
        for (; separator < separators.size() && separators[separator].start < end; ++separator) {
            const size_t place = separators[separator].start;
            if (place < start || separators[separator].end != place + 1)
                continue;
            name(start, place);
            drawn += text[place];
            start = place + 1;
        }
        name(start, end);
    };
    for (const PreviewTextSpan& span : addresses) {
        if (span.start < at || span.end <= span.start || span.end > text.size())
            continue;
        between(span.start);
        // Within the address each label between "@", "." and the brackets is apart from the
        // others: the labels and the separators stand in their written order, and only a
        // label's own letters may run from right to left.
        drawn += u'\u2066';
        size_t label = span.start;
        for (size_t i = span.start; i <= span.end; ++i) {
            if (i < span.end && std::u16string_view(u"@.<>").find(text[i]) == std::u16string_view::npos)
                continue;
            if (i > label)
                drawn += u'\u2068' + text.substr(label, i - label) + u'\u2069';
            if (i < span.end)
                drawn += text[i];
            label = i + 1;
        }
        drawn += u'\u2069';
        at = span.end;
    }
    between(text.size());
    return drawn;
}

std::u16string WithoutDirectionMarks(std::u16string text)
{
    std::erase_if(text, [](char16_t c) { return c == u'\u200E' || (c >= u'\u2066' && c <= u'\u2069'); });
    return text;
}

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

std::optional<PreviewPage> MakeBodyPreviewPage(const std::u16string& bodyHtml)
{
    PreviewPage page = MakeEmptyPreviewPage();
    if (!page.document->Write(u"<HTML><HEAD><META charset=utf-8>" + std::u16string(kPagePolicy) + u"</HEAD><BODY>" +
                              bodyHtml + u"</BODY></HTML>"))
        return std::nullopt;
    return page;
}

bool IsPreviewMarkupTooLarge(std::u16string_view markup)
{
    return IsHtmlMarkupOverLimits(markup) || Utf8Length(markup) > HtmlParseLimits::kMaxInputBytes;
}

PreviewPage MakePlainTextPreviewPage(const std::u16string& text, const std::function<std::u16string()>& tooLargeLine)
{
    const std::u16string markup = PageMarkup(EscapeHtmlText(text), u"<PRE>", u"</PRE>");
    PreviewPage page = MakeEmptyPreviewPage();
    const bool overLimits = IsPreviewMarkupTooLarge(markup);
    if (!overLimits && page.document->Write(markup))
        return page;
    const bool tooLarge = overLimits || LastHtmlParseStats().overCap;
    return NoticePage(tooLarge ? tooLargeLine() : u"The message's body cannot be shown.");
}

std::u16string PreviewHeaderValue(const std::u16string& value)
{
    std::u16string shown;
    if (!AppendShownText(shown, value, kPreviewHeaderMostUnits))
        TrimTrailingBlank(shown);
    return shown;
}

std::u16string PreviewAddressValue(const std::string& raw, std::vector<PreviewTextSpan>& addresses, int rawCodePage,
                                   std::vector<PreviewTextSpan>* separators)
{
    // The field as a mail reader reads it (text/address_fields.h): each address is shown as the
    // addr-spec read, in its brackets where it was written in them, with the comments written
    // among its tokens after it; names, comments and the rest are shown around it as written.
    addresses.clear();
    if (separators != nullptr)
        separators->clear();
    const AddressField field = ReadAddressField(raw);
    const auto partText = [&raw](const AddressPart& part) { return raw.substr(part.start, part.end - part.start); };
    std::u16string shown;
    std::u16string piece;
    std::string words;
    bool afterAddress = false;
    // The words of a name are decoded together (the blanks between two encoded words vanish);
    // a comment is shown with its encoded words decoded (RFC 2047 section 5 allows them there), as
    // the list shows it; a quoted string as it stands (no encoded word can stand in one, and one
    // read there could carry the string's closing quote away).
    const auto decodeWords = [&] {
        if (!words.empty())
            DecodeHeaderValue(words, piece, rawCodePage);
        words.clear();
    };
    const auto flush = [&] {
        decodeWords();
        if (piece.empty())
            return;
        // What follows an address stands apart from it, unless it ends a list's entry.
        if (afterAddress && piece.front() != u' ' && piece.front() != u',' && piece.front() != u';' &&
            piece.front() != u':')
            shown += u' ';
        AppendShownText(shown, piece, kPreviewHeaderMostUnits);
        piece.clear();
        afterAddress = false;
    };
    for (const AddressPart& part : field.parts) {
        if (shown.size() > kPreviewAddressLineMostUnits) {
            if (shown.back() != u' ')
                shown += u' ';
            shown += u'\u2026';
            return shown;
        }
        if (part.kind == AddressPartKind::Text) {
            if (part.apart)
                words += ' ';
            // A separator of the list (outside quoted strings and comments, which are parts of
            // their own) ends the name before it and stands by itself.
            const std::string text = partText(part);
            size_t from = 0;
            for (size_t at = text.find_first_of(",;:"); at != std::string::npos; at = text.find_first_of(",;:", from)) {
                words.append(text, from, at - from);
                flush();
                if (separators != nullptr)
                    separators->push_back({shown.size(), shown.size() + 1});
                shown += static_cast<char16_t>(text[at]);
                afterAddress = false;
                from = at + 1;
                // A blank or a fold after the separator stays a blank.
                if (from < text.size() && std::string_view(" \t\r\n").find(text[from]) != std::string_view::npos)
                    shown += u' ';
            }
            words.append(text, from, std::string::npos);
            continue;
        }
        if (part.kind == AddressPartKind::Quoted || part.kind == AddressPartKind::Comment) {
            decodeWords();
            if (part.apart && !piece.empty() && piece.back() != u' ')
                piece += u' ';
            if (part.kind == AddressPartKind::Comment) {
                std::u16string decoded;
                DecodeHeaderValue(partText(part), decoded, rawCodePage);
                piece += decoded;
            } else {
                piece += RawHeaderText(partText(part), rawCodePage);
            }
            continue;
        }
        flush();
        std::u16string address;
        AppendShownText(address, RawHeaderText(part.address, rawCodePage), std::u16string::npos, ShownAs::Address);
        TrimTrailingBlank(address);
        CutAddressInTheMiddle(address, kPreviewHeaderMostUnits - (part.angle ? 2 : 0));
        if (address.empty())
            continue;
        if (part.angle)
            address = u'<' + address + u'>';
        // An address stands apart from the text before it, whether the message writes a blank or not.
        if (!shown.empty() && shown.back() != u' ')
            shown += u' ';
        addresses.push_back({shown.size(), shown.size() + address.size()});
        shown += address;
        afterAddress = true;
    }
    flush();
    TrimTrailingBlank(shown);
    return shown;
}

PreviewPage MakeMessagePreviewPage(const std::u16string& path, const std::u16string& tempFolder,
                                   const std::atomic<bool>* cancelled)
{
    CMimeMessage message;
    // Only a regular file is read (a missing one is not waited for, a pipe never blocks the view).
    // The parts stay in memory: the page is given their bytes, and nothing is left on the disk.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(ToNativePath(path)), error) ||
        !message.LoadFromFile(path, tempFolder, 0, 0, MimeLoadDisplay,
                              kMimeReadPlainRecords | kMimeReadPartsInMemory | kMimeReadRegularFileOnly |
                                  kMimeReadNoPostParse)) {
        // A message whose parts have nowhere to go is no unreadable message: the page says what
        // is wrong instead.
        const std::u16string problem = GetTempFolder().empty() ? GetTempFolderProblem() : std::u16string();
        PreviewPage page = MakeHtmlPreviewPage(PageMarkup(
            problem.empty() ? u"The message file " + EscapeHtmlText(path) + u" cannot be read." : EscapeHtmlText(problem)));
        WritePreviewPageMarkup(page);
        return page;
    }
    // Of the steps after reading, the page needs only the files the message lists in a field; its
    // images are resolved below, in the one document.
    message.ReadAttachmentList();
    if (Cancelled(cancelled))
        return MakeEmptyPreviewPage();

    PreviewPage page;
    if (!message.htmlText.empty()) {
        const HtmlDocumentPtr own = HtmlDocument::Create();
        const std::u16string html = std::move(message.htmlText);
        message.htmlText.clear();
        page = MakeHtmlPreviewPage(PageMarkup({}));
        TakenDataUrls taken;
        taken.stamp = MarkerStamp(html);
        const std::u16string shortened = TakeLongDataUrls(html, taken);
        if (Cancelled(cancelled))
            return MakeEmptyPreviewPage();
        const std::u16string& markup = taken.runs.empty() ? html : shortened;
        const bool overLimits = IsPreviewMarkupTooLarge(markup);
        if (!overLimits && own->Write(markup)) {
            if (Cancelled(cancelled))
                return MakeEmptyPreviewPage();
            if (!taken.runs.empty())
                ResolveTakenDataUrls(taken, html, *own, page);
            PointImagesAtParts(message, *own, page);
            AdoptMessageDocument(own, page);
        } else {
            // The header lines still show; the body says why it does not.
            const bool tooLarge = overLimits || LastHtmlParseStats().overCap;
            page = NoticePage(tooLarge ? TooLargeLine(path) : u"The message's body cannot be shown.");
        }
    } else {
        page = MakePlainTextPreviewPage(message.plainText, [&path] { return TooLargeLine(path); });
    }
    if (Cancelled(cancelled))
        return MakeEmptyPreviewPage();

    // Every field of a name has its line, in the file's order: a message with two From fields
    // shows both (folds stand for blanks in the lines).
    const int rawCodePage = message.RawHeaderCodePage(message);
    for (const auto& [label, name] : {std::pair{u"From:", "from"}, std::pair{u"Sender:", "sender"},
                                      std::pair{u"Reply-To:", "reply-to"}, std::pair{u"To:", "to"},
                                      std::pair{u"Cc:", "cc"}}) {
        // A message with thousands of fields of a name gets a few lines, not thousands.
        size_t fields = 0;
        for (const STR_MIME_HEADER& field : message.headerList) {
            if (EqualsNoCaseA(field.name, name) && ++fields <= kPreviewMostLinesOfAField)
                AddAddressLine(page, label, field.value, rawCodePage);
        }
        if (fields > kPreviewMostLinesOfAField)
            AddHeaderLine(page, label, u"\u2026 " + ULongToText(static_cast<unsigned long>(fields - kPreviewMostLinesOfAField)) + u" more");
    }
    // The Date field read as folded: its lines become one as a mail reader unfolds them, each fold
    // a blank (RFC 5322), as in the Subject.
    std::u16string value;
    if (message.GetHeader(message, "Date", value, false, true))
        AddHeaderLine(page, u"Date:", value);
    AddHeaderLine(page, u"Subject:", message.GetSubject());
    // One line for each attachment, so that no name can look like two: a name may hold any
    // separator the block could put between them. The first line has the label.
    size_t attachments = 0;
    for (const STR_FILE_INFO& file : message.attachments) {
        const std::u16string& name = file.partName.empty() ? file.fileName : file.partName;
        if (name.empty() || ++attachments > kPreviewMostLinesOfAField)
            continue;
        AddHeaderLine(page, attachments == 1 ? u"Attachments:" : u"", name);
    }
    if (attachments > kPreviewMostLinesOfAField)
        AddHeaderLine(page, u"",
                      u"\u2026 " + ULongToText(static_cast<unsigned long>(attachments - kPreviewMostLinesOfAField)) +
                          u" more");

    WritePreviewPageMarkup(page);
    if (Cancelled(cancelled))
        return MakeEmptyPreviewPage();
    page.links.emplace();
    CollectElementsOfKind(page.document, *page.links, ElementKindLink);
    page.hasImages = page.document->GetElementsByTagName(u"IMG").Length() > 0;
    return page;
}

std::u16string PreviewPageMarkup(const PreviewPage& page)
{
    return page.document ? SerializeNode(*page.document) : std::u16string();
}

void WritePreviewPageMarkup(PreviewPage& page)
{
    // No form control of a message can be worked in the view.
    if (page.document)
        MakeFormControlsInert(*page.document);
    const std::u16string markup = PreviewPageMarkup(page);
    page.markup = QStringView(markup.data(), static_cast<qsizetype>(markup.size())).toUtf8();
}
