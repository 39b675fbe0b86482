#include "store/mime_message.h"
#include "store/mime_syntax.h"
#include "text/block_file_reader.h"

#include "platform/held_message_file.h"
#include "text/native_path.h"
#include "system/file_unlock.h"
#include "system/path_text.h"
#include "text/codepage.h"
#include "text/header_values.h"
#include "text/nocase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLineBufferSize = 50000; // the bytes a line is looked for in at first
constexpr std::size_t kSeparatorLineLength = 33;
constexpr int kMaxNestingDepth = 64;
constexpr int kUnlockWaitSeconds = 10;
constexpr std::size_t kKeptImageBytes = std::size_t{1} << 20; // the largest image buffer a thread keeps
// ... and while a CKeptReadBuffers lives on it
constexpr std::size_t kKeptScanImageBytes = std::size_t{16} << 20;

// A mailbox separator line, ended by CR LF (or the bytes in its place) or by a bare LF.
bool IsSeparatorLine(std::string_view line)
{
    const bool bareLf = line.size() == kSeparatorLineLength - 1 && line.back() == '\n' && line[line.size() - 2] != '\r';
    return (line.size() == kSeparatorLineLength || bareLf) && line.substr(0, 7) == "From - ";
}

// Lines of a part in a file, read from the bytes of the message's range: each line up to and
// including its LF (or up to the range's end), however long. A line counts all its bytes, NULs
// included; its text (what the line says) is the line without its line break (CR LF or a bare LF),
// a NUL a byte of it like any other.
class FileLineReader
{
public:
    FileLineReader(CMimeMessage::FileImage& image, std::uint64_t start)
        : image_(image), at_(start >= image.start ? start - image.start : UINT64_MAX)
    {
    }

    bool Read(std::string_view& line)
    {
        if (at_ == UINT64_MAX)
            return false;
        // The bytes are read a line buffer at a time until the line's LF or the range's end is
        // among them; only the bytes not yet looked at are searched.
        std::uint64_t want = at_ + kLineBufferSize - 1;
        std::size_t searched = 0;
        const void* lf = nullptr;
        for (;;)
        {
            if (std::min<std::uint64_t>(want, image_.limit) > image_.bytes.size())
                image_.Ensure(want);
            if (at_ >= image_.bytes.size())
                return false;
            const std::size_t available = image_.bytes.size() - static_cast<std::size_t>(at_);
            lf = std::memchr(image_.bytes.data() + at_ + searched, '\n', available - searched);
            if (lf != nullptr || image_.bytes.size() >= image_.limit || image_.atEnd)
                break;
            searched = available;
            want = at_ + 2 * static_cast<std::uint64_t>(available);
        }
        const char* begin = image_.bytes.data() + at_;
        const std::size_t taken = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1
                                                : image_.bytes.size() - static_cast<std::size_t>(at_);
        at_ += taken;
        line = std::string_view(begin, taken);
        return true;
    }

    // Bytes of the range already read (a header block), from a file offset.
    std::string_view Bytes(std::uint64_t start, std::uint64_t count) const
    {
        if (start < image_.start || start - image_.start > image_.bytes.size())
            return {};
        return image_.bytes.view().substr(static_cast<std::size_t>(start - image_.start), static_cast<std::size_t>(count));
    }

    // The line Read would give next, without taking it.
    bool Peek(std::string_view& line)
    {
        const std::uint64_t at = at_;
        const bool read = Read(line);
        at_ = at;
        return read;
    }

    std::string_view TextOf(std::string_view line, std::string&) const
    {
        if (!line.empty() && line.back() == '\n')
        {
            line.remove_suffix(1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
        }
        return line;
    }

    static bool EndsHeaderBlock(std::string_view line) { return line == "\r\n" || line == "\n"; }

    // The Base64 body of a file part is decoded from the image where it stands (see
    // ParseImagePart), not gathered line by line.
    static constexpr bool kLeavesBase64FileBodies = true;

    // Passes over the lines that Read would give next as long as each is a plain line of a
    // multipart body: it does not begin with "-" (so it is no boundary line), it ends with its LF
    // inside one line buffer, and the bytes passed over stay below the budget (so that the line
    // that reaches the range's end is read as usual). The bytes are read as Read reads them.
    // Returns the bytes passed over; count is raised by the lines.
    static constexpr bool kSkipsPlainLines = true;
    std::uint64_t SkipPlainLines(std::uint64_t budget, std::size_t& count)
    {
        std::uint64_t skipped = 0;
        if (at_ == UINT64_MAX)
            return 0;
        for (;;)
        {
            if (std::min<std::uint64_t>(at_ + kLineBufferSize - 1, image_.limit) > image_.bytes.size())
                image_.Ensure(at_ + kLineBufferSize - 1);
            if (at_ >= image_.bytes.size())
                break;
            const char* begin = image_.bytes.data() + at_;
            if (*begin == '-')
                break;
            const std::size_t available = std::min<std::size_t>(image_.bytes.size() - at_, kLineBufferSize - 1);
            const void* lf = std::memchr(begin, '\n', available);
            if (lf == nullptr)
                break;
            const std::size_t taken = static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1;
            if (skipped + taken >= budget)
                break;
            at_ += taken;
            skipped += taken;
            ++count;
        }
        return skipped;
    }

private:
    CMimeMessage::FileImage& image_;
    std::uint64_t at_;
};

// Lines of a part in a text: up to and including LF or up to the part's end; CR and LF
// bytes are left out of a line's text wherever they stand.
class TextLineReader
{
public:
    TextLineReader(const char* text, std::uint64_t start, std::uint64_t end)
        : text_(text), at_(text + start), end_(text + end)
    {
    }

    std::string_view Bytes(std::uint64_t start, std::uint64_t count) const
    {
        return std::string_view(text_ + start, static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - text_ - start)));
    }

    bool Read(std::string_view& line)
    {
        if (at_ >= end_)
            return false;
        const void* lf = std::memchr(at_, '\n', static_cast<std::size_t>(end_ - at_));
        const char* stop = lf != nullptr ? static_cast<const char*>(lf) + 1 : end_;
        line = std::string_view(at_, static_cast<std::size_t>(stop - at_));
        at_ = stop;
        return true;
    }

    std::string_view TextOf(std::string_view line, std::string& scratch) const
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (line.find_first_of("\r\n") == std::string_view::npos)
            return line;
        scratch.clear();
        for (const char c : line)
        {
            if (c != '\r' && c != '\n')
                scratch.push_back(c);
        }
        return scratch;
    }

    bool Peek(std::string_view& line)
    {
        const char* at = at_;
        const bool read = Read(line);
        at_ = at;
        return read;
    }

    static bool EndsHeaderBlock(std::string_view line)
    {
        return line == "\n" ||
               (line.size() == 2 && (line[0] == '\r' || line[0] == '\n') && (line[1] == '\r' || line[1] == '\n'));
    }

    static constexpr bool kLeavesBase64FileBodies = false;
    static constexpr bool kSkipsPlainLines = false;
    std::uint64_t SkipPlainLines(std::uint64_t, std::size_t&) { return 0; }

private:
    const char* text_;
    const char* at_;
    const char* end_;
};

// Whether a line of a Base64 body holds Base64 only: alphabet characters and "=", with blanks
// before or after them (which a decoder passes over, as it passes over line breaks); an empty
// line is one too.
bool IsBase64Line(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=';
    });
}

// A continuation line added to the value of the field it continues.
void AppendContinuation(std::string_view line, STR_MIME_HEADER& last)
{
    const bool blankFirst = line[0] == ' ' || line[0] == '\t';
    // Room for both pieces at once.
    last.value.reserve(last.value.size() + (last.value.empty() ? 0 : 3) + line.size() - (blankFirst ? 1 : 0));
    if (!last.value.empty())
        last.value += "\r\n\t";
    if (blankFirst)
        last.value.append(line, 1, std::string_view::npos);
    else
        last.value += line;
}

// The map holds the last field of each name: the part's last field takes its value there.
void StoreLastField(CMimePart& part)
{
    const STR_MIME_HEADER& last = part.headerList.back();
    part.headerMap.insert_or_assign_any_case(last.name, last);
}

// One header line classified: the type, and the positions of the first colon, blank and tab.
void ClassifyLineFully(std::string_view line, const CMimePart& part, STR_HEADER_LINE& info)
{
    if (line.empty())
    {
        info.type = 2;
        return;
    }
    const auto position = [&line](char c) {
        const std::size_t at = line.find(c);
        return at == std::string_view::npos ? -1 : static_cast<std::int32_t>(at);
    };
    info.colon = position(':');
    info.blank = position(' ');
    info.tab = position('\t');
    if (info.colon >= 0)
    {
        const bool spaceFirst = (info.blank >= 0 && info.blank < info.colon) || (info.tab >= 0 && info.tab < info.colon);
        info.type = spaceFirst ? 1 : 0;
        return;
    }
    if (part.headerList.empty() && part.headerMap.empty())
        info.type = 3;
    else if (line[0] == ' ' || line[0] == '\t')
        info.type = 1;
}

// The bytes that end a field name: colon, blank and tab.
constexpr auto kNameStops = [] {
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(':')] = true;
    stops[static_cast<unsigned char>(' ')] = true;
    stops[static_cast<unsigned char>('\t')] = true;
    return stops;
}();

// The type and colon of ClassifyLineFully, from one search for the colon and a look at the
// bytes before it (the positions of blank and tab are left out).
void ClassifyLine(std::string_view line, const CMimePart& part, STR_HEADER_LINE& info)
{
    if (line.size() > static_cast<std::size_t>(INT32_MAX))
    {
        ClassifyLineFully(line, part, info);
        return;
    }
    if (line.empty())
    {
        info.type = 2;
        return;
    }
    // The name runs up to the first colon, blank or tab.
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t stop = 0;
    while (stop < line.size() && !kNameStops[bytes[stop]])
        ++stop;
    if (stop < line.size() && line[stop] == ':')
    {
        info.colon = static_cast<std::int32_t>(stop);
        info.type = 0;
        return;
    }
    // A blank or tab before the colon makes a continuation.
    const void* colon = stop < line.size() ? std::memchr(line.data() + stop, ':', line.size() - stop) : nullptr;
    if (colon != nullptr)
    {
        info.colon = static_cast<std::int32_t>(static_cast<const char*>(colon) - line.data());
        info.type = 1;
        return;
    }
    if (part.headerList.empty() && part.headerMap.empty())
        info.type = 3;
    else if (line[0] == ' ' || line[0] == '\t')
        info.type = 1;
}

// A classified header line stored: a new field goes to the list and the map, a continuation
// to the last field (a continuation before any field continues one named "x-unknown").
void AddLine(std::string_view line, CMimePart& part, const STR_HEADER_LINE& info)
{
    if (info.type == 0)
    {
        if (part.headerList.empty())
            part.headerList.reserve(8);
        // The name and the value are made at their size at once.
        std::string_view name = line;
        std::string_view value = line;
        if (info.colon >= 0)
        {
            const auto colon = static_cast<std::size_t>(info.colon);
            name = line.substr(0, colon);
            std::size_t from = colon + 1;
            if (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
                ++from;
            value = line.substr(std::min(from, line.size()));
        }
        part.headerList.push_back(STR_MIME_HEADER{std::string(name), std::string(value), 0});
        const STR_MIME_HEADER& field = part.headerList.back();
        part.headerMap.insert_or_assign_any_case(field.name, field);
        return;
    }
    if (info.type != 1)
        return;
    if (part.headerList.empty())
    {
        STR_MIME_HEADER unknown;
        unknown.name = "x-unknown";
        part.headerMap.insert_or_assign("x-unknown", unknown);
        part.headerList.push_back(std::move(unknown));
    }
    AppendContinuation(line, part.headerList.back());
    StoreLastField(part);
}

// Whether the first line of a message is an envelope line of a mailbox ("From sender date",
// "From sender"): it begins "From " and the line after it is a header field. A "From " line
// that text follows is the text's first line.
template <typename Reader>
bool IsEnvelopeLine(std::string_view text, Reader& reader, const CMimePart& part)
{
    if (!text.starts_with("From "))
        return false;
    std::string_view next;
    if (!reader.Peek(next))
        return false;
    std::string scratch;
    STR_HEADER_LINE info;
    ClassifyLine(reader.TextOf(next, scratch), part, info);
    return info.type == 0 && info.colon >= 0;
}

} // namespace

// The line loop shared by the file and the text form. Returns false only for a root that
// has fewer than 2 lines; the caller goes on with the body.
template <typename Reader>
bool CMimeMessage::ReadPartLines(Reader& reader, std::uint32_t start, std::uint32_t length, CMimePart& part, std::string& body,
                                 std::vector<STR_PART_RANGE>& ranges)
{
    const bool root = IsRoot(part);
    std::uint64_t position = 0; // relative to the part's start
    std::uint64_t consumed = 0;
    bool headerDone = false;
    bool multipart = false; // the part's kind, settled once its header block is read
    std::size_t lineCount = 0;
    std::string openText;
    std::string closeText;
    std::string_view line;
    std::string scratch;
    // The continuation lines of the last field go to the map once the field is complete: when
    // the next field starts, and before the fields are analysed.
    bool continued = false;
    // Whether a line of the root's header block holds an 8-bit byte.
    bool headerHighBytes = false;
    // A text body in Base64 may be followed by plain lines (a mailing list's footer): from the
    // first line after the data that is no Base64, the lines are kept as they are.
    bool splitsFooter = false;
    bool inFooter = false;
    // A Base64 file part's body is left to the caller (Reader::kLeavesBase64FileBodies).
    bool leavesBody = false;
    base64Footer_.clear();
    const auto storeContinued = [&part, &continued] {
        if (continued)
            StoreLastField(part);
        continued = false;
    };

    for (;;)
    {
        // The plain lines of a multipart body only lengthen the open child's range: they are
        // passed over together.
        if constexpr (Reader::kSkipsPlainLines)
        {
            if (multipart && consumed < length)
            {
                std::size_t lines = 0;
                const std::uint64_t skipped = reader.SkipPlainLines(length - consumed, lines);
                lineCount += lines;
                position += skipped;
                consumed += skipped;
                if (skipped != 0 && !ranges.empty() && !ranges.back().closed)
                    ranges.back().length += static_cast<std::uint32_t>(skipped);
            }
        }
        if (!reader.Read(line))
            break;
        ++lineCount;
        if (line.empty())
            break;
        position += line.size();
        consumed += line.size();
        if (!headerDone)
            part.headerLength += static_cast<std::uint32_t>(line.size());
        std::string_view text;
        if (consumed > length)
        {
            const std::uint64_t excess = consumed - length;
            position -= excess;
            consumed -= excess;
            line.remove_suffix(static_cast<std::size_t>(excess));
            text = line;
        }
        else
            text = reader.TextOf(line, scratch);

        // A line of the body, or the line that ended the header block as the body's first.
        bool bodyLine = headerDone;
        if (!headerDone)
        {
            if (root && !headerHighBytes)
                headerHighBytes = !IsAsciiBytes(line);
            // A mailbox's separator line on top of the message is no part of it: the program's
            // own, and any "From " line that header fields follow (an envelope line, with or
            // without a date: no field begins "From " and a blank).
            if (root && lineCount == 1 && (IsSeparatorLine(line) || (consumed < length && IsEnvelopeLine(text, reader, part))))
            {
                if (consumed >= length)
                    break;
                continue;
            }
            STR_HEADER_LINE info;
            ClassifyLine(text, part, info);
            // A line that is no field (no colon, no blank first) ends the header block and is the
            // body's first line, as RFC 5322 readers take it; a misplaced mailbox separator does not.
            const bool startsBody = info.type == 3 || (info.type == 0 && info.colon < 0 && !text.starts_with("From "));
            if (Reader::EndsHeaderBlock(line) || startsBody)
            {
                storeContinued();
                AnalyzePartHeaders(part);
                if (startsBody)
                    part.headerLength -= static_cast<std::uint32_t>(line.size());
                // (A part without fields has a body of plain lines: its first line is read with it.)
                bodyLine = startsBody && info.type != 3;
                headerDone = true;
                // The header block's 8-bit bytes are what raw header texts are read by.
                if (root && headerHighBytes)
                    rawHeaderBlock_.assign(reader.Bytes(start, part.headerLength));
                if (root && loadMode == MimeLoadHeaders)
                    break;
                if (IsMultipart(part))
                {
                    if (!part.boundary.empty())
                    {
                        openText = "--" + part.boundary;
                        closeText = openText + "--";
                    }
                    else
                        part.kind = MimeKindNone;
                    multipart = IsMultipart(part);
                }
                else if (part.transferEncoding == MimeEncodingBase64)
                {
                    splitsFooter = IsTextBody(part);
                    leavesBody = Reader::kLeavesBase64FileBodies && LeavesBase64Body(part);
                    if (!leavesBody && length > part.headerLength)
                        body.reserve(length - part.headerLength); // the lines are gathered without their breaks
                }
            }
            else if (info.type == 1 && !part.headerList.empty())
            {
                AppendContinuation(text, part.headerList.back());
                continued = true;
            }
            else
            {
                storeContinued();
                AddLine(text, part, info);
            }
        }
        if (bodyLine && multipart)
        {
            // A boundary line may have blanks after it (padding some gateways add).
            std::string_view delimiter = text;
            while (!delimiter.empty() && (delimiter.back() == ' ' || delimiter.back() == '\t'))
                delimiter.remove_suffix(1);
            if (!openText.empty() && delimiter == openText)
                ranges.push_back(STR_PART_RANGE{static_cast<std::uint32_t>(start + position), 0, false});
            else if (!closeText.empty() && delimiter == closeText)
            {
                if (!ranges.empty())
                    ranges.back().closed = true;
            }
            else if (!ranges.empty() && !ranges.back().closed)
                ranges.back().length += static_cast<std::uint32_t>(line.size());
        }
        else if (bodyLine)
        {
            if (part.transferEncoding != MimeEncodingBase64 || leavesBody)
                break;
            if (!inFooter && splitsFooter && !body.empty() && !IsBase64Line(text))
                inFooter = true;
            if (inFooter)
                base64Footer_.append(line);
            else
                body += text;
        }
        if (consumed >= length)
            break;
    }

    storeContinued();
    if (root && lineCount < 2)
        return false;
    if (!headerDone)
    {
        AnalyzePartHeaders(part);
        if (root && headerHighBytes)
            rawHeaderBlock_.assign(reader.Bytes(start, part.headerLength));
    }
    return true;
}

// Steps after the lines of a part have been read: the root's kind settled, the body handled
// by the part's kind, the children parsed.
template <typename ParseChild>
bool CMimeMessage::FinishPart(CMimePart& part, std::string& body, const std::vector<STR_PART_RANGE>& ranges,
                              const std::u16string& tempFolder, ParseChild parseChild)
{
    if (!IsRoot(part) && part.unsplit)
        part.kind = IsMarkupBody(body) ? MimeKindHtml : MimeKindPlainText;
    if (IsRoot(part) && part.kind == MimeKindNone)
    {
        // A message without Content-Type is text/plain in US-ASCII (RFC 2045 section 5.2), which
        // the text's 8-bit bytes, if it has any, overrule; only a body that is markup from its
        // start is shown as HTML.
        if (loadMode == MimeLoadHeaders)
            part.kind = MimeKindPlainText;
        else
            part.kind = IsMarkupBody(body) ? MimeKindHtml : MimeKindPlainText;
        if (part.codePage == 0)
            part.codePage = kCodePageUsAscii;
        part.contentType = BuildContentType(part);
        StoreHeader(part, "Content-Type", part.contentType, false);
    }
    if ((part.kind == MimeKindPlainText || part.kind == MimeKindHtml) &&
        part.disposition == MimeDispositionAttachment)
    {
        part.kind = MimeKindFile;
        TakeNameParameter(part);
    }
    if (loadMode == MimeLoadHeaders)
        return true;

    if (!IsMultipart(part))
        return HandlePartBody(part, body, tempFolder);
    if (depth_ >= kMaxNestingDepth)
    {
        // Parts nested deeper are not read. The duplicate search cannot compare what it has not
        // read: its load fails rather than give a key that leaves them out.
        if (loadMode == MimeLoadScan && !ranges.empty())
            partsUnread_ = true;
        return true;
    }
    ++depth_;
    // A part without Content-Type is text/plain in US-ASCII, in a digest an enclosed message
    // (RFC 2045 section 5.2, RFC 2046 section 5.1.5).
    const bool digest = part.kind == MimeKindMultipart &&
                        EqualsNoCaseA(ReadMimeFieldValue(part.contentType, MimeFieldKind::ContentType).type, "multipart/digest");
    for (std::size_t i = 0; i < ranges.size(); ++i)
    {
        CMimePart child;
        child.kind = digest ? MimeKindMessage : MimeKindPlainText;
        // A range that the next boundary line (or the closing one) ends gives that line its
        // last line break.
        boundaryFollows_ = i + 1 < ranges.size() || ranges[i].closed;
        parseChild(ranges[i], child);
        part.children.push_back(std::move(child));
    }
    boundaryFollows_ = false;
    --depth_;
    return true;
}

// Reads more of the range, in blocks of at least 64 KB straight into the image, until it holds
// `size` bytes or the range or the file ends.
bool CMimeMessage::FileImage::Ensure(std::uint64_t size)
{
    constexpr std::uint64_t kBlock = 65536;
    size = std::min<std::uint64_t>(size, limit);
    // Past the first reservation the image takes room for the whole range at once, rather than
    // growing (and copying what it holds) step by step; pages not read into stay unused.
    if (size > bytes.capacity())
        bytes.reserve(static_cast<std::size_t>(limit));
    while (bytes.size() < size && !atEnd)
    {
        const std::size_t had = bytes.size();
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(kBlock, size - had), limit - had));
        char* room = bytes.Extend(count);
        const ssize_t got = ::pread(descriptor, room, count, static_cast<off_t>(start + had));
        const std::size_t taken = got > 0 ? static_cast<std::size_t>(got) : 0;
        bytes.Commit(taken);
        if (taken == 0)
            atEnd = true;
    }
    return bytes.size() >= size;
}

void CMimeMessage::ReadBuffer::Release::operator()(char* data) const noexcept
{
    if (mapped != 0)
        ::munmap(data, mapped);
    else
        delete[] data;
}

namespace {

// A buffer of at least this size is mapped on its own, aligned for huge pages and marked for
// them: a large message is read into a few of them rather than thousands of 4 KB pages, each
// taken by a fault of its own, which costs much system time.
constexpr std::size_t kMappedBufferBytes = std::size_t{4} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A mapping of at least count bytes at a huge-page boundary, its length in mapped; null when
// the system gives none.
char* MapBuffer(std::size_t count, std::size_t& mapped)
{
    const std::size_t length = (count + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::size_t room = length + kHugePageBytes;
    void* area = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned != start)
        ::munmap(area, aligned - start);
    if (start + room != aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), start + room - (aligned + length));
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    mapped = length;
    return reinterpret_cast<char*>(aligned);
}

} // namespace

void CMimeMessage::ReadBuffer::reserve(std::size_t count)
{
    if (count <= capacity_)
        return;
    std::size_t mapped = 0;
    char* room = count >= kMappedBufferBytes ? MapBuffer(count, mapped) : nullptr;
    std::unique_ptr<char[], Release> larger(room != nullptr ? room : new char[count], Release(mapped));
    if (size_ != 0)
        std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    // A mapping's room past count (up to its huge page's end) is used too.
    capacity_ = std::max(count, mapped);
}

char* CMimeMessage::ReadBuffer::Extend(std::size_t count)
{
    if (count > capacity_ - size_)
        reserve(std::max(size_ + count, capacity_ + capacity_ / 2));
    return data_.get() + size_;
}

void CMimeMessage::ReadBuffer::assign(std::string_view bytes)
{
    size_ = 0;
    reserve(bytes.size());
    if (!bytes.empty())
        std::memcpy(data_.get(), bytes.data(), bytes.size());
    size_ = bytes.size();
}

void CMimeMessage::ReadBuffer::swap(ReadBuffer& other) noexcept
{
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

namespace {

// The image buffer a thread keeps from one load to the next, so that it does not allocate a
// message-sized buffer for every message.
struct SpareImage
{
    CMimeMessage::ReadBuffer buffer;
    int keepers = 0; // the CKeptReadBuffers alive on the thread
    ~SpareImage();
};
// Set once the thread's spare has gone with the thread: a message that thread-local storage
// still holds may let go of its image after that.
thread_local bool spareImageGone = false;
SpareImage::~SpareImage()
{
    spareImageGone = true;
}

SpareImage& ThreadSpareImage()
{
    thread_local SpareImage spare;
    return spare;
}

// The buffer becomes the thread's spare when the thread keeps one of its size and has none as
// large; otherwise it is left as it is.
void OfferSpareImage(CMimeMessage::ReadBuffer& buffer)
{
    if (spareImageGone)
        return;
    SpareImage& spare = ThreadSpareImage();
    const std::size_t most = spare.keepers > 0 ? kKeptScanImageBytes : kKeptImageBytes;
    if (buffer.capacity() <= most && buffer.capacity() > spare.buffer.capacity())
    {
        buffer.clear();
        spare.buffer.swap(buffer);
    }
}

} // namespace

CKeptReadBuffers::CKeptReadBuffers()
{
    ++ThreadSpareImage().keepers;
}

CKeptReadBuffers::~CKeptReadBuffers()
{
    SpareImage& spare = ThreadSpareImage();
    if (--spare.keepers == 0 && spare.buffer.capacity() > kKeptImageBytes)
        CMimeMessage::ReadBuffer().swap(spare.buffer);
}

std::size_t CKeptReadBuffers::KeptCapacity()
{
    return ThreadSpareImage().buffer.capacity();
}

// A multipart whose boundary parameter is missing, or whose boundary line never comes, holds no
// part the reader can find: its body is read whole, as a text (the root's kind is settled with
// its body). Nothing of it is lost to the comparison: two such messages with other bodies differ.
void CMimeMessage::SettleUnsplitMultipart(CMimePart& part, const std::vector<STR_PART_RANGE>& ranges) const
{
    if (loadMode == MimeLoadHeaders)
        return;
    const bool noBoundary = part.kind == MimeKindNone && part.boundary.empty() && !part.contentType.empty() &&
                            FindNoCaseA(ReadMimeFieldValue(part.contentType, MimeFieldKind::ContentType).type, "multipart") >= 0;
    if (!noBoundary && !(IsMultipart(part) && ranges.empty()))
        return;
    part.unsplit = true;
    part.kind = MimeKindNone;
    // A multipart carries no transfer encoding of its own; its lines were not gathered as Base64.
    if (part.transferEncoding == MimeEncodingBase64)
        part.transferEncoding = MimeEncoding7Bit;
}

// After a part's lines: a multipart whose parts cannot be found settled, and whether the part's
// body follows its header block as one block of bytes, or there is none and the part is finished
// (an empty body that no file part keeps).
CMimeMessage::BodyBlock CMimeMessage::SettleBodyBlock(CMimePart& part, const std::vector<STR_PART_RANGE>& ranges,
                                                      std::uint32_t length) const
{
    SettleUnsplitMultipart(part, ranges);
    if (IsMultipart(part) || part.transferEncoding == MimeEncodingBase64 || loadMode == MimeLoadHeaders)
        return BodyBlock::None;
    if (part.headerLength < length)
        return BodyBlock::Bytes;
    return KeepsEmptyBody(part) ? BodyBlock::None : BodyBlock::Finished;
}

// An empty body is still a part: a named file part (or an enclosed message) counts whatever
// transfer encoding it declares, as one that Base64 declares does.
bool CMimeMessage::KeepsEmptyBody(const CMimePart& part)
{
    return part.kind == MimeKindFile || part.kind == MimeKindMessage ||
           ((part.kind == MimeKindPlainText || part.kind == MimeKindHtml) &&
            part.disposition == MimeDispositionAttachment);
}

bool CMimeMessage::LeavesBase64Body(const CMimePart& part)
{
    return part.kind == MimeKindFile && !IsTextBody(part);
}

bool CMimeMessage::ParsePart(std::FILE* file, std::uint32_t start, std::uint32_t length, CMimePart& part,
                             const std::u16string& tempFolder)
{
    if (file == nullptr)
        return false;
    return ParseFileRange(::fileno(file), start, length, part, tempFolder);
}

bool CMimeMessage::ParseFileRange(int descriptor, std::uint32_t start, std::uint32_t length, CMimePart& part,
                                  const std::u16string& tempFolder, std::string_view head)
{
    // Without a file, the head holds the whole range.
    if ((descriptor < 0 && head.size() < length) || length == 0)
        return false;
    // The range is read as the lines ask for it; the part's children are parsed from the
    // same image. The image's buffer is the thread's spare, and goes back to it after the
    // load (or after the message that takes it over, see below).
    struct ImageBuffer
    {
        FileImage image;
        ImageBuffer()
        {
            if (!spareImageGone)
                image.bytes.swap(ThreadSpareImage().buffer);
        }
        ~ImageBuffer() { OfferSpareImage(image.bytes); }
        ImageBuffer(const ImageBuffer&) = delete;
        ImageBuffer& operator=(const ImageBuffer&) = delete;
    } buffer;
    FileImage& image = buffer.image;
    image.bytes.clear();
    image.descriptor = descriptor;
    image.start = start;
    image.limit = length;
    image.bytes.reserve(static_cast<std::size_t>(std::min<std::uint32_t>(length, 1u << 24)));
    // The bytes already read from the range's start begin the image; the rest is read as asked.
    if (!head.empty())
        image.bytes.assign(head.substr(0, length));
    // Text parts left in the image keep it: the message takes it over after the parse. Only
    // one image is kept, that of the first parse of a load.
    const auto spansBefore = textSpans_.size();
    textsInImage_ = LeftTextsUnmade() && !imageBytes_;
    parsingImage_ = textsInImage_ ? &image : nullptr;
    struct EndTextsInImage
    {
        bool& flag;
        const FileImage*& image;
        ~EndTextsInImage()
        {
            flag = false;
            image = nullptr;
        }
    } endTextsInImage{textsInImage_, parsingImage_};
    const bool parsed = ParseImagePart(image, start, length, part, tempFolder);
    if (std::any_of(textSpans_.begin() + static_cast<std::ptrdiff_t>(spansBefore), textSpans_.end(),
                    [](const TextSpan& span) { return span.inImage; }))
    {
        // The buffer is offered back to the thread that lets go of the message last.
        std::shared_ptr<ReadBuffer> kept(new ReadBuffer, [](ReadBuffer* taken) {
            OfferSpareImage(*taken);
            delete taken;
        });
        kept->swap(image.bytes);
        imageBytes_ = std::move(kept);
    }
    return parsed;
}

std::string_view CMimeMessage::WithoutBoundaryBreak(std::string_view bytes) const
{
    // The line break before a boundary line belongs to that line, not to the part before it
    // (RFC 2046): a part's text reads the same whichever transfer encoding carried it.
    if (!boundaryFollows_ || bytes.empty() || bytes.back() != '\n')
        return bytes;
    bytes.remove_suffix(bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' ? 2 : 1);
    return bytes;
}

bool CMimeMessage::ParseImagePart(FileImage& image, std::uint32_t start, std::uint32_t length, CMimePart& part,
                                  const std::u16string& tempFolder)
{
    if (length == 0 || start < image.start)
        return false;

    std::string body;
    std::vector<STR_PART_RANGE> ranges;
    FileLineReader reader(image, start);
    if (!ReadPartLines(reader, start, length, part, body, ranges))
        return false;
    const BodyBlock block = SettleBodyBlock(part, ranges, length);
    if (block == BodyBlock::Finished)
        return true;
    if (block == BodyBlock::Bytes)
    {
        const std::uint64_t from = static_cast<std::uint64_t>(start) + part.headerLength - image.start;
        image.Ensure(from + (length - part.headerLength));
        if (from < image.bytes.size())
        {
            const std::string_view bytes = WithoutBoundaryBreak(
                image.bytes.view().substr(static_cast<std::size_t>(from), length - part.headerLength));
            if (!KeepTextInImage(part, bytes, static_cast<std::size_t>(from)))
                body.assign(bytes);
        }
    }
    else if (!IsMultipart(part) && part.transferEncoding == MimeEncodingBase64)
        base64Footer_ = WithoutBoundaryBreak(base64Footer_);
    // A Base64 file part's body, left where it stands: the decoder passes over line breaks as
    // the gathered lines leave them out.
    struct ClearBase64Body
    {
        std::string_view& view;
        ~ClearBase64Body() { view = {}; }
    } clearBase64Body{base64Body_};
    if (!IsMultipart(part) && part.transferEncoding == MimeEncodingBase64 && loadMode != MimeLoadHeaders &&
        LeavesBase64Body(part) && part.headerLength < length)
    {
        const std::uint64_t from = static_cast<std::uint64_t>(start) + part.headerLength - image.start;
        const std::uint64_t size = length - part.headerLength;
        image.Ensure(from + size);
        const std::size_t begin = static_cast<std::size_t>(std::min<std::uint64_t>(from, image.bytes.size()));
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, image.bytes.size() - begin));
        base64Body_ = std::string_view(image.bytes.data() + begin, count);
    }
    const bool finished = FinishPart(part, body, ranges, tempFolder, [&](const STR_PART_RANGE& range, CMimePart& child) {
        ParseImagePart(image, range.start, range.length, child, tempFolder);
    });
    imageSpanPending_ = false;
    return finished;
}

bool CMimeMessage::ParsePartFromText(const char* text, std::uint32_t start, std::uint32_t length,
                                     CMimePart& part, const std::u16string& tempFolder)
{
    if (text == nullptr || length == 0)
        return false;

    std::string body;
    std::vector<STR_PART_RANGE> ranges;
    TextLineReader reader(text, start, static_cast<std::uint64_t>(start) + length);
    if (!ReadPartLines(reader, start, length, part, body, ranges))
        return false;
    const BodyBlock block = SettleBodyBlock(part, ranges, length);
    if (block == BodyBlock::Finished)
        return true;
    if (block == BodyBlock::Bytes)
    {
        body.assign(WithoutBoundaryBreak(std::string_view(text + start + part.headerLength, length - part.headerLength)));
    }
    else if (!IsMultipart(part) && part.transferEncoding == MimeEncodingBase64)
        base64Footer_ = WithoutBoundaryBreak(base64Footer_);
    return FinishPart(part, body, ranges, tempFolder, [&](const STR_PART_RANGE& range, CMimePart& child) {
        ParsePartFromText(text, range.start, range.length, child, tempFolder);
    });
}

void CMimeMessage::ClassifyHeaderLine(const std::string& line, const CMimePart& part, STR_HEADER_LINE& info) const
{
    ClassifyLineFully(line, part, info);
}

void CMimeMessage::AddHeaderLine(const std::string& line, CMimePart& part, const STR_HEADER_LINE& info)
{
    AddLine(line, part, info);
}

bool CMimeMessage::FinishLoad(bool result)
{
    parsed = result;
    if (!result)
        return false;
    try
    {
        PostParse();
    }
    catch (const std::exception&)
    {
        parsed = false;
        return false;
    }
    // A part that could not be written fails the load, so that no caller takes its
    // record for the part's content; the files that were written stay listed for deletion.
    if (writeFailed_ || partsUnread_)
    {
        parsed = false;
        return false;
    }
    return true;
}

void CMimeMessage::BeginLoad(MimeLoadMode mode, MimeReadOptions options)
{
    loadMode = mode;
    options_ = options;
    writeFailed_ = false;
    partsUnread_ = false;
    boundaryFollows_ = false;
    depth_ = 0;
    partNames_.Clear();
    rawHeaderBlock_.clear();
    rawHeaderCodePage_.reset();
}

bool CMimeMessage::LoadFromFile(const std::u16string& path, const std::u16string& tempFolder, std::uint32_t start,
                                std::uint32_t length, MimeLoadMode mode, MimeReadOptions options)
{
    // A whole file is read only once nobody else has it open; the open that finds it free is
    // the one read from. Any other kind of file is opened again for reading only, as a plain
    // open would find it.
    const bool whole = start == 0 && length == 0;
    // The file the scan holds for this message was opened after the same test and has its
    // start read: it is read from, not opened again.
    if (const CHeldMessageFile* held = whole ? CHeldMessageFile::Find(ToNativePath(path)) : nullptr)
    {
        BeginLoad(mode, options);
        SetLoadFolder(tempFolder);
        const auto size = static_cast<std::uint64_t>(held->Info().st_size);
        bool result = false;
        try
        {
            result = ParseFileRange(held->Descriptor(), 0, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX)),
                                    *this, tempFolder, held->Head());
        }
        catch (const std::exception&)
        {
            result = false;
        }
        return FinishLoad(result);
    }
    struct stat info = {};
    const bool looked = whole && (options & kMimeReadRegularFileOnly) != 0; // the open gives the file's status as well
    int descriptor = looked  ? OpenRegularWhenUnlocked(path, kUnlockWaitSeconds, info)
                     : whole ? OpenWhenUnlocked(path, kUnlockWaitSeconds)
                             : OpenRegularFileForReading(ToNativePath(path));
    if (descriptor < 0)
        return false;
    if (!looked && ::fstat(descriptor, &info) != 0)
    {
        ::close(descriptor);
        return false;
    }
    if (whole && !S_ISREG(info.st_mode) && IsLocalPath(path))
    {
        ::close(descriptor);
        descriptor = OpenRegularFileForReading(ToNativePath(path));
        if (descriptor < 0)
            return false;
        if (::fstat(descriptor, &info) != 0)
        {
            ::close(descriptor);
            return false;
        }
    }
    if (S_ISDIR(info.st_mode))
    {
        ::close(descriptor);
        return false;
    }
    BeginLoad(mode, options);
    SetLoadFolder(tempFolder);
    if (length == 0)
        length = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), UINT32_MAX));
    bool result = false;
    try
    {
        result = ParseFileRange(descriptor, start, length, *this, tempFolder);
    }
    catch (const std::exception&)
    {
        result = false;
    }
    ::close(descriptor);
    return FinishLoad(result);
}

bool CMimeMessage::LoadFromBytes(std::string_view bytes, const std::u16string& tempFolder, MimeLoadMode mode,
                                 MimeReadOptions options)
{
    BeginLoad(mode, options);
    SetLoadFolder(tempFolder);
    if (bytes.size() > UINT32_MAX)
        return FinishLoad(false);
    bool result = false;
    try
    {
        result = ParseFileRange(-1, 0, static_cast<std::uint32_t>(bytes.size()), *this, tempFolder, bytes);
    }
    catch (const std::exception&)
    {
        result = false;
    }
    return FinishLoad(result);
}

bool CMimeMessage::LoadFromText(const char* text, const std::u16string& tempFolder, MimeLoadMode mode,
                                MimeReadOptions options)
{
    if (text == nullptr)
        return false;
    BeginLoad(mode, options);
    SetLoadFolder(tempFolder);
    const std::size_t size = std::strlen(text);
    const auto length = static_cast<std::uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
    bool result = false;
    try
    {
        result = ParsePartFromText(text, 0, length, *this, tempFolder);
    }
    catch (const std::exception&)
    {
        result = false;
    }
    return FinishLoad(result);
}
