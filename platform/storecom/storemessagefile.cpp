#include "platform/storecom/storemessagefile.h"
#include "text/block_file_reader.h"

#include "platform/fd_io.h"
#include "platform/held_message_file.h"
#include "platform/storecom/storecom.h"

#include "text/address_fields.h"
#include "text/charsets.h"
#include "text/codepage.h"
#include "text/encoded_words.h"
#include "text/header_values.h"
#include "text/nocase.h"
#include "text/priority.h"
#include "text/date_time.h"
#include "text/rfc822_date.h"

#include <algorithm>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kHeaderReadLimit = 1 << 20;
constexpr std::size_t kHeaderReadBlock = 16384;
constexpr std::size_t kKeptValueBytes = 4096;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimView(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The header fields that the properties come from; of each name the first field counts.
enum FieldSlot { kFrom, kTo, kSubject, kDate, kReceived, kPriority, kImportance, kContentType, kSlotCount };
constexpr std::string_view kSlotNames[kSlotCount] = {"From",     "To",         "Subject",    "Date",
                                                     "Received", "X-Priority", "Importance", "Content-Type"};

struct HeaderFields
{
    bool found[kSlotCount] = {};
    // Unfolded: the first line trimmed, continuation lines as they are. A value of one line is
    // seen in the header where it stands; one with continuation lines is put together in joined.
    std::string_view value[kSlotCount];
    std::string joined[kSlotCount];

    void Clear()
    {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            found[slot] = false;
            value[slot] = {};
            if (joined[slot].capacity() > kKeptValueBytes)
                std::string().swap(joined[slot]);
        }
    }

    void Continue(int slot, std::string_view line)
    {
        std::string& text = joined[slot];
        if (value[slot].data() != text.data())
            text.assign(value[slot]);
        text.append(line);
        value[slot] = text;
    }
};

// Reads the header's lines up to the first empty one: "Name: value" lines start fields (lines
// without a colon are passed over), lines that start with a blank or tab continue the last field.
void ReadHeaderFields(std::string_view header, HeaderFields& fields)
{
    bool anyField = false;
    int last = -1; // the slot of the last field, -1 when it is not one of them
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view line = header.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = end + 1;
        if (line.empty())
            break;
        if ((line[0] == ' ' || line[0] == '\t') && anyField) {
            if (last >= 0)
                fields.Continue(last, line);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        anyField = true;
        last = -1;
        const std::string_view name = TrimView(line.substr(0, colon));
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (!fields.found[slot] && EqualsNoCaseA(name, kSlotNames[slot])) {
                fields.found[slot] = true;
                fields.value[slot] = TrimView(line.substr(colon + 1));
                last = slot;
                break;
            }
        }
    }
}

// Whether a value is ASCII without a NUL, a CR or an encoded word: such a value comes out of
// the decoding and the UTF-8 round trip as it went in.
bool IsPlain(std::string_view raw)
{
    for (const char c : raw)
        if (c <= 0 || c == '\r')
            return false;
    return raw.find("=?") == std::string_view::npos;
}

// Raw 8-bit bytes in a value are read in this code page (see DecodeHeaderValue). The text is
// given in UTF-8 that keeps every unit (a NUL, a byte that did not decode: WideToUtf8KeepingUnits),
// as the properties hand it on.
std::string Decode(std::string_view raw, int rawCodePage)
{
    if (IsPlain(raw))
        return std::string(raw);
    std::u16string text;
    DecodeHeaderValue(std::string(raw), text, rawCodePage);
    return WideToUtf8KeepingUnits(text);
}

// The UTF-16 form of a value for the date and priority readers.
std::u16string Widened(std::string_view text)
{
    return NarrowToWide(text, 65001, 65001);
}

// The time of a header date, 0 for a text that names no date or one the time type does not hold
// (before 1970, after 3000): the store then gives no date rather than another one.
int64_t HeaderTime(std::string_view text)
{
    COleDateTime date;
    if (!ReadRfc822DateText(Widened(TrimView(text)), date))
        return 0;
    const int64_t value = OleDateTimeToUnixTime(date);
    return value > 0 ? value : 0;
}

// The end of the comment that opens at the place (the comments it nests included); the text's
// end when it is not closed.
std::size_t CommentEndOf(std::string_view text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

std::string DisplayName(std::string_view address)
{
    address = TrimView(address);
    // The angle address begins at the first "<" outside a quoted name and outside comments: a
    // name may itself hold "<...>" ("Bank <help@bank.example>" <someone@elsewhere.example>).
    std::size_t open = std::string_view::npos;
    bool quoted = false;
    for (std::size_t at = 0; at < address.size() && open == std::string_view::npos; ++at) {
        if (address[at] == '\\' && quoted)
            ++at; // a quoted pair
        else if (address[at] == '"')
            quoted = !quoted;
        else if (address[at] == '(' && !quoted)
            at = CommentEndOf(address, at) - 1;
        else if (address[at] == '<' && !quoted)
            open = at;
    }
    if (open == std::string_view::npos)
        return std::string(address);
    std::string_view name = TrimView(address.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (!name.empty())
        return std::string(name);
    // Without a name, the text inside the brackets; where comments stand in them (which may
    // hold ">" or an address of their own), the address as the mail syntax reads it.
    const std::size_t close = address.find('>', open);
    if (address.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open).find('(') !=
        std::string_view::npos) {
        const AddressField field = ReadAddressField(address.substr(open));
        if (!field.addresses.empty())
            return field.addresses.front();
    }
    return std::string(
        TrimView(address.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1)));
}

std::string DisplayAddressesOf(std::string_view decoded)
{
    std::string result;
    bool quoted = false;
    int angle = 0;
    std::size_t start = 0; // of the current address: the text since the last separator
    auto flush = [&](std::size_t end) {
        const std::string name = DisplayName(decoded.substr(start, end - start));
        if (!name.empty()) {
            if (!result.empty())
                result += "; ";
            result += name;
        }
    };
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        const char c = decoded[at];
        if (c == '\\' && quoted)
            ++at;
        else if (c == '"')
            quoted = !quoted;
        else if (c == '(' && !quoted)
            at = CommentEndOf(decoded, at) - 1; // a "," or ">" in a comment ends nothing
        else if (c == '<' && !quoted)
            ++angle;
        else if (c == '>' && !quoted && angle > 0)
            --angle;
        else if ((c == ',' || c == ';') && !quoted && angle == 0) {
            flush(at);
            start = at + 1;
        }
    }
    flush(decoded.size());
    return result;
}

// The display form of a raw address list: a plain one is read where it stands.
std::string DisplayRawAddresses(std::string_view raw, int rawCodePage)
{
    return IsPlain(raw) ? DisplayAddressesOf(raw) : DisplayAddressesOf(Decode(raw, rawCodePage));
}

} // namespace

std::string DisplayAddresses(const std::string& decoded)
{
    return DisplayAddressesOf(decoded);
}

std::string NormalSubject(const std::string& subject)
{
    // The prefixes are passed over in a view, and the rest is copied once.
    std::string_view text = TrimView(subject);
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string_view prefix : {"re:", "fw:", "fwd:"}) {
            if (EqualsNoCaseA(text.substr(0, prefix.size()), prefix)) {
                text = TrimView(text.substr(prefix.size()));
                cut = true;
            }
        }
    }
    return std::string(text);
}

bool MessageIdFromFileName(const std::string& fileName, uint32_t& messageId)
{
    const std::string_view name(fileName);
    return MessageIdFromTitle(name.substr(0, std::min(name.rfind('.'), name.size())), messageId);
}

namespace {

// The properties from the bytes read of the file's start: the header block up to its empty line
// (CR LF CR LF, or LF LF when there is none), or all of them when there is neither.
void PropsFromStart(std::string_view header, uint64_t size, STR_MESSAGE_FILE_PROPS& props)
{
    std::size_t end = header.find("\r\n\r\n");
    if (end == std::string_view::npos)
        end = header.find("\n\n");
    if (end != std::string_view::npos)
        header = header.substr(0, end + 2);

    // The fields (and the text of continued values) stay with the thread for the next message.
    thread_local HeaderFields fields;
    fields.Clear();
    ReadHeaderFields(header, fields);
    STR_MESSAGE_FILE_PROPS result;
    result.size = size;
    // Raw 8-bit header bytes are read in the message's charset, as mail readers do, else in the
    // code page found from the header's bytes (the answer every window gives); asked only where a
    // value read holds such bytes.
    bool rawBytes = false;
    for (const FieldSlot slot : {kFrom, kTo, kSubject})
        rawBytes = rawBytes || (fields.found[slot] && !IsAsciiBytes(fields.value[slot]));
    const int rawCodePage =
        !rawBytes ? 0
                  : RawHeaderCodePage(header, fields.found[kContentType]
                                                  ? ContentTypeCodePageA(std::string(fields.value[kContentType]), 65001)
                                                  : 0);
    if (fields.found[kFrom])
        result.displayFrom = DisplayRawAddresses(fields.value[kFrom], rawCodePage);
    if (fields.found[kTo])
        result.displayTo = DisplayRawAddresses(fields.value[kTo], rawCodePage);
    if (fields.found[kSubject])
        result.subject = Decode(fields.value[kSubject], rawCodePage);
    result.normalSubject = NormalSubject(result.subject);
    if (fields.found[kDate])
        result.sentTime = HeaderTime(fields.value[kDate]);
    result.receivedTime = result.sentTime;
    if (fields.found[kReceived]) {
        const std::string_view received = fields.value[kReceived];
        std::size_t semicolon = received.rfind(';');
        if (semicolon != std::string_view::npos) {
            // The same text as the Date field's is the same time: it is not read twice.
            const std::string_view stamp = TrimView(received.substr(semicolon + 1));
            const bool sameText = fields.found[kDate] && stamp == TrimView(fields.value[kDate]);
            int64_t when = sameText ? result.sentTime : HeaderTime(stamp);
            if (when > 0)
                result.receivedTime = when;
        }
    }
    int level = 3;
    if (fields.found[kPriority]) {
        level = PriorityFromText(Widened(TrimView(fields.value[kPriority])));
    } else if (fields.found[kImportance]) {
        const std::string_view importance = TrimView(fields.value[kImportance]);
        level = EqualsNoCaseA(importance, "high") ? 1 : EqualsNoCaseA(importance, "low") ? 5 : 3;
    }
    result.priority = level < 3 ? 1u : level > 3 ? 5u : 3u;
    props = std::move(result);
}

} // namespace

bool ReadMessageFileProps(const std::string& path, STR_MESSAGE_FILE_PROPS& props)
{
    try {
        // The file the scan holds for this message has its start read already: it answers when
        // that start holds what the reading below would find (the CR LF CR LF end, or the whole
        // file, which is then no larger than the read limit).
        if (const CHeldMessageFile* held = CHeldMessageFile::Find(path)) {
            const std::string_view head = held->Head();
            if (held->HeadIsWhole() || head.find("\r\n\r\n") != std::string_view::npos) {
                PropsFromStart(head, static_cast<uint64_t>(held->Info().st_size), props);
                return true;
            }
        }
        UniqueFd file(OpenRegularFileForReading(path));
        struct stat info {};
        if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || info.st_size < 0)
            return false;
        const off_t size = info.st_size;
        // The header is read in blocks until its CR LF CR LF end has come (a large message is
        // not read whole); without one, up to the limit. The buffer stays with the thread for the
        // next message unless a long header made it large.
        thread_local std::string buffer;
        struct Release {
            ~Release()
            {
                if (buffer.size() > 4 * kHeaderReadBlock)
                    std::string().swap(buffer);
            }
        } release;
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(size, kHeaderReadLimit));
        std::size_t filled = 0;
        while (filled < wanted) {
            const std::size_t before = filled;
            const std::size_t next = std::min(wanted, before + kHeaderReadBlock);
            if (buffer.size() < next)
                buffer.resize(next);
            const std::size_t block = next - before;
            if (ReadFull(file.Get(), buffer.data() + before, block) != static_cast<ssize_t>(block))
                return false;
            filled = next;
            if (std::string_view(buffer.data(), filled).find("\r\n\r\n", before < 3 ? 0 : before - 3) !=
                std::string_view::npos)
                break;
        }
        PropsFromStart(std::string_view(buffer.data(), filled), static_cast<uint64_t>(size), props);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
