#include "platform/storecom/storemessagefile.h"

#include "platform/fd_io.h"

#include "text/codepage.h"
#include "text/encoded_words.h"
#include "text/priority.h"
#include "text/rfc822_date.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kHeaderReadLimit = 1 << 20;
constexpr std::size_t kHeaderReadBlock = 16384;

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const std::string& left, const std::string& right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (FoldAscii(left[i]) != FoldAscii(right[i]))
            return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

struct Field
{
    std::string name;
    std::string value; // unfolded
};

std::vector<Field> SplitFields(const std::string& header)
{
    std::vector<Field> fields;
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string::npos)
            end = header.size();
        std::string line = header.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        if (line.empty())
            break;
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            fields.back().value += line;
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        fields.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
    }
    return fields;
}

const Field* FindField(const std::vector<Field>& fields, const char* name)
{
    for (const Field& field : fields)
        if (EqualsNoCase(field.name, name))
            return &field;
    return nullptr;
}

std::string Decode(const std::string& raw)
{
    std::u16string text;
    DecodeHeaderValue(raw, text);
    return WideToNarrow(text, 65001, 65001);
}

int64_t HeaderTime(const std::string& text)
{
    int64_t value = DateTextToUnixTime(NarrowToWide(Trim(text), 65001, 65001), 1);
    return value > 0 ? value : 0;
}

std::string DisplayName(std::string address)
{
    address = Trim(address);
    std::size_t open = address.find('<');
    if (open == std::string::npos)
        return address;
    std::string name = Trim(address.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (!name.empty())
        return name;
    std::size_t close = address.find('>', open);
    return Trim(address.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

} // namespace

std::string DisplayAddresses(const std::string& decoded)
{
    std::string result, current;
    bool quoted = false;
    int angle = 0;
    auto flush = [&] {
        std::string name = DisplayName(current);
        if (!name.empty())
            result += (result.empty() ? "" : "; ") + name;
        current.clear();
    };
    for (char c : decoded) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '<' && !quoted)
            ++angle;
        else if (c == '>' && !quoted && angle > 0)
            --angle;
        if ((c == ',' || c == ';') && !quoted && angle == 0)
            flush();
        else
            current += c;
    }
    flush();
    return result;
}

std::string NormalSubject(const std::string& subject)
{
    std::string text = Trim(subject);
    for (bool cut = true; cut;) {
        cut = false;
        for (const char* prefix : {"re:", "fw:", "fwd:"}) {
            std::string head = text.substr(0, std::string(prefix).size());
            if (EqualsNoCase(head, prefix)) {
                text = Trim(text.substr(head.size()));
                cut = true;
            }
        }
    }
    return text;
}

bool MessageIdFromFileName(const std::string& fileName, uint32_t& messageId)
{
    std::size_t dot = fileName.rfind('.');
    std::string title = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    std::size_t hyphen = title.find('-');
    if (hyphen == std::string::npos)
        return false;
    uint32_t value = 0;
    std::size_t digits = 0;
    for (std::size_t at = hyphen + 1; at < title.size(); ++at, ++digits) {
        char c = title[at];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        value = (value << 4) | static_cast<uint32_t>(digit); // more than eight digits keep the low 32 bits
    }
    if (digits == 0)
        return false;
    messageId = static_cast<uint32_t>(value);
    return true;
}

bool ReadMessageFileProps(const std::string& path, STR_MESSAGE_FILE_PROPS& props)
{
    try {
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || info.st_size < 0)
            return false;
        const off_t size = info.st_size;
        // The header is read in blocks until its CR LF CR LF end has come (a large message is
        // not read whole); without one, up to the limit.
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(size, kHeaderReadLimit));
        std::string header;
        while (header.size() < wanted) {
            const std::size_t before = header.size();
            header.resize(std::min(wanted, before + kHeaderReadBlock));
            const std::size_t block = header.size() - before;
            if (ReadFull(file.Get(), header.data() + before, block) != static_cast<ssize_t>(block))
                return false;
            if (header.find("\r\n\r\n", before < 3 ? 0 : before - 3) != std::string::npos)
                break;
        }
        std::size_t end = header.find("\r\n\r\n");
        if (end == std::string::npos)
            end = header.find("\n\n");
        if (end != std::string::npos)
            header.resize(end + 2);

        std::vector<Field> fields = SplitFields(header);
        STR_MESSAGE_FILE_PROPS result;
        result.size = static_cast<uint64_t>(size);
        if (const Field* from = FindField(fields, "From"))
            result.displayFrom = DisplayAddresses(Decode(from->value));
        if (const Field* to = FindField(fields, "To"))
            result.displayTo = DisplayAddresses(Decode(to->value));
        if (const Field* subject = FindField(fields, "Subject"))
            result.subject = Decode(subject->value);
        result.normalSubject = NormalSubject(result.subject);
        if (const Field* date = FindField(fields, "Date"))
            result.sentTime = HeaderTime(date->value);
        result.receivedTime = result.sentTime;
        if (const Field* received = FindField(fields, "Received")) {
            std::size_t semicolon = received->value.rfind(';');
            if (semicolon != std::string::npos) {
                int64_t when = HeaderTime(received->value.substr(semicolon + 1));
                if (when > 0)
                    result.receivedTime = when;
            }
        }
        int level = 3;
        if (const Field* priority = FindField(fields, "X-Priority"))
            level = PriorityFromText(NarrowToWide(Trim(priority->value), 65001, 65001));
        else if (const Field* importance = FindField(fields, "Importance"))
            level = EqualsNoCase(Trim(importance->value), "high") ? 1
                    : EqualsNoCase(Trim(importance->value), "low") ? 5 : 3;
        result.priority = level < 3 ? 1u : level > 3 ? 5u : 3u;
        props = std::move(result);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
