#include "store/mime_message.h"

#include "platform/fd_io.h"
#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "store/message_output.h"
#include "system/file_tests.h"
#include "system/file_unlock.h"
#include "text/base64.h"
#include "text/block_file_reader.h"
#include "text/date_types.h"
#include "text/mbox_lines.h"
#include "text/nocase.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <ostream>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kUnlockWaitSeconds = 10;
constexpr std::size_t kBase64Block = 90;         // bytes of one Base64 line of 120 characters
constexpr std::size_t kReadBlocks = 728;         // Base64 blocks read at once
constexpr const char* kLineEnd = "\r\n";

const STR_FILE_INFO* FindRecordByPath(const std::vector<STR_FILE_INFO>& records, const std::u16string& path)
{
    if (path.empty())
        return nullptr;
    for (const STR_FILE_INFO& record : records)
    {
        if (record.path == path)
            return &record;
    }
    return nullptr;
}

// Copies a saved part file into the output: Base64 in lines of 120 characters (90 bytes
// each), or the bytes as they are. A file that does not exist adds nothing; one that exists
// but cannot be read fails the output.
bool CopyFileBody(const std::u16string& path, MimeTransferEncoding encoding, CMessageOutput& output)
{
    const std::string native = ToNativePath(path);
    struct stat info = {};
    if (native.empty() || (::stat(native.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return true;
    const int descriptor = OpenRegularFileForReading(native);
    if (descriptor < 0)
    {
        output.Fail();
        return false;
    }
    UniqueFd file(descriptor);
    std::string block(kBase64Block * kReadBlocks, '\0');
    char line[kBase64Block / 3 * 4 + 4];
    for (;;)
    {
        const ssize_t got = ReadFull(file.Get(), block.data(), block.size());
        if (got < 0)
        {
            output.Fail();
            return false;
        }
        const auto count = static_cast<std::size_t>(got);
        if (encoding == MimeEncodingBase64)
        {
            for (std::size_t at = 0; at < count; at += kBase64Block)
            {
                const std::size_t piece = std::min(kBase64Block, count - at);
                const std::size_t length =
                    Base64EncodeBuffer(block.data() + at, piece, line, sizeof line, kBase64NoLineBreaks);
                if (length == 0)
                    continue;
                output.Write(std::string_view(line, length));
                output.Write(kLineEnd);
            }
        }
        else
            output.Write(std::string_view(block.data(), count));
        if (output.Failed())
            return false;
        if (count < block.size())
            return true;
    }
}

CMessageOutput FileOutput(std::FILE* file)
{
    return CMessageOutput([file](std::string_view bytes) {
        return file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

CMessageOutput StreamOutput(std::ostream& stream)
{
    return CMessageOutput([&stream](std::string_view bytes) {
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return stream.good();
    });
}

CMessageOutput DescriptorOutput(int descriptor)
{
    return CMessageOutput([descriptor](std::string_view bytes) { return WriteAll(descriptor, bytes); });
}

bool FlushFile(std::FILE* file, bool written)
{
    return file != nullptr && std::fflush(file) == 0 && written;
}

bool FlushStream(std::ostream& stream, bool written)
{
    stream.flush();
    return stream.good() && written;
}

} // namespace

struct CMimeMessage::WriteState
{
    bool ownSpans[2] = {false, false}; // plain, HTML: each text part writes its own span
    bool written[3] = {false, false, false}; // plain, HTML, notification: the whole text is out
    // The part just written ended with a line end of its own content (a body written as it is,
    // not Base64 data): the delimiter after it needs one more, which is the delimiter's.
    bool ownLineEndAtEnd = false;
};

// A text part writes its own decoded body when the text parts of the tree together hold the
// whole text; otherwise the first text part of a kind writes the message's whole text of
// that kind and later ones nothing, so that no text is written twice.
void CMimeMessage::BeginWrite(const CMimePart& part, WriteState& state) const
{
    for (int html = 0; html < 2; ++html)
    {
        const MimePartKind kind = html != 0 ? MimeKindHtml : MimeKindPlainText;
        const std::string& bytes = html != 0 ? htmlBytes : plainBytes;
        std::set<std::int32_t> numbers;
        bool unique = true;
        const auto collect = [&](const auto& self, const CMimePart& node) -> void {
            if (node.kind == kind && !numbers.insert(node.number).second)
                unique = false;
            if (IsMultipart(node))
            {
                for (const CMimePart& child : node.children)
                    self(self, child);
            }
        };
        collect(collect, part);
        if (!unique || numbers.empty())
            continue;
        std::size_t covered = 0;
        std::set<std::int32_t> found;
        bool inside = true;
        for (const TextSpan& span : textSpans_)
        {
            if ((span.html ? 1 : 0) != html || numbers.count(span.number) == 0 || !found.insert(span.number).second)
                continue;
            if (span.inImage || span.offset > bytes.size() || span.length > bytes.size() - span.offset)
                inside = false;
            covered += span.length;
        }
        state.ownSpans[html] = inside && found.size() == numbers.size() && covered == bytes.size();
    }
}

void CMimeMessage::WriteTextBody(const CMimePart& part, CMessageOutput& output, WriteState& state) const
{
    const int html = part.kind == MimeKindHtml ? 1 : 0;
    const std::string& bytes = html != 0 ? htmlBytes : plainBytes;
    if (state.ownSpans[html])
    {
        for (const TextSpan& span : textSpans_)
        {
            if ((span.html ? 1 : 0) == html && span.number == part.number)
            {
                output.Write(std::string_view(bytes).substr(span.offset, span.length));
                return;
            }
        }
        return;
    }
    if (state.written[html])
        return;
    state.written[html] = true;
    output.Write(bytes);
}

// The fields in the order they were read, repeated names included; a field changed since
// (or added) is written once with its new value, at the place of its name's first field; a
// removed name is left out; fields that were only added follow in map order.
void CMimeMessage::WriteHeaderBlock(const CMimePart& part, CMessageOutput& output) const
{
    const auto writeField = [&output](const STR_MIME_HEADER& field) {
        output.Write(field.name);
        output.Write(": ");
        output.Write(field.value);
        output.Write(kLineEnd);
    };
    std::set<std::string> written;
    for (const STR_MIME_HEADER& field : part.headerList)
    {
        const std::string key = ToLowerA(field.name);
        const auto it = part.headerMap.find(key);
        if (it == part.headerMap.end())
            continue;
        if (it->second.changes == 0)
        {
            writeField(field);
            written.insert(key);
        }
        else if (written.insert(key).second)
            writeField(it->second);
    }
    for (const auto& [key, field] : part.headerMap)
    {
        if (written.count(key) == 0)
            writeField(field);
    }
}

void CMimeMessage::WritePart(const CMimePart& part, CMessageOutput& output, WriteState& state) const
{
    WriteHeaderBlock(part, output);
    output.Write(kLineEnd);
    const std::size_t bodyStart = output.Size();
    WritePartBody(part, output, state);
    state.ownLineEndAtEnd = !IsMultipart(part) && part.transferEncoding != MimeEncodingBase64 &&
                            output.Size() > bodyStart && output.AtLineStart();
}

void CMimeMessage::WritePartBody(const CMimePart& part, CMessageOutput& output, WriteState& state) const
{
    if (part.kind == MimeKindPlainText || part.kind == MimeKindHtml)
        WriteTextBody(part, output, state);
    else if (part.kind == MimeKindNotification)
    {
        if (!state.written[2])
            output.Write(notificationText);
        state.written[2] = true;
    }
    else if (IsMultipart(part))
    {
        // A delimiter begins a line, and the line end before it belongs to it (RFC 2046): a part
        // whose content ends with a line end of its own gets one more, so that every part reads
        // back as it was written.
        state.ownLineEndAtEnd = false;
        for (const CMimePart& child : part.children)
        {
            if (!output.AtLineStart() || state.ownLineEndAtEnd)
                output.Write(kLineEnd);
            output.Write("--" + part.boundary + kLineEnd);
            WritePart(child, output, state);
        }
        if (!output.AtLineStart() || state.ownLineEndAtEnd)
            output.Write(kLineEnd);
        output.Write("--" + part.boundary + "--" + kLineEnd);
    }
    else if (part.kind == MimeKindFile)
    {
        const STR_FILE_INFO* record = nullptr;
        if (IsAttachment(part))
            record = FindRecordByPath(attachments, part.savedPath);
        if (record == nullptr && IsEmbedded(part))
            record = FindRecordByPath(embedded, part.savedPath);
        // A Base64 part was saved decoded; any other part was saved as it stood.
        if (record != nullptr)
            CopyFileBody(part.savedPath, part.transferEncoding, output);
    }
    else if (part.kind == MimeKindMessage)
    {
        // An enclosed message was saved as it stood in the message.
        if (FindRecordByPath(attachments, part.savedPath) != nullptr)
            CopyFileBody(part.savedPath, MimeEncoding8Bit, output);
    }
}

bool CMimeMessage::WriteTree(const CMimePart& part, CMessageOutput& output) const
{
    try
    {
        WriteState state;
        BeginWrite(part, state);
        WritePart(part, output, state);
    }
    catch (const std::exception&)
    {
        output.Fail();
    }
    return !output.Failed();
}

bool CMimeMessage::WritePartToFile(const CMimePart& part, std::FILE* file)
{
    CMessageOutput output = FileOutput(file);
    return FlushFile(file, WriteTree(part, output));
}

bool CMimeMessage::WritePartToStream(const CMimePart& part, std::ostream& stream)
{
    CMessageOutput output = StreamOutput(stream);
    return FlushStream(stream, WriteTree(part, output));
}

bool CMimeMessage::WriteFileBodyToFile(const std::u16string& path, MimeTransferEncoding encoding, std::FILE* file)
{
    CMessageOutput output = FileOutput(file);
    return FlushFile(file, CopyFileBody(path, encoding, output));
}

bool CMimeMessage::WriteFileBodyToStream(const std::u16string& path, MimeTransferEncoding encoding,
                                         std::ostream& stream)
{
    CMessageOutput output = StreamOutput(stream);
    return FlushStream(stream, CopyFileBody(path, encoding, output));
}

// The message replaces the file's content in one piece: a write that fails leaves the file
// as it was.
bool CMimeMessage::SaveToFile(const std::u16string& path)
{
    if (FileExists(path) && WaitForFileUnlock(path, kUnlockWaitSeconds))
        return false;
    const std::string native = ToNativePath(path);
    if (native.empty())
        return false;
    CReplacementFile file(native);
    if (!file.IsOpen())
        return false;
    CMessageOutput output([&file](std::string_view bytes) { return file.Write(bytes); });
    if (!WriteTree(*this, output))
    {
        file.Discard();
        return false;
    }
    return file.Commit();
}

// The entry goes to the end of the mailbox; when anything fails, the mailbox is cut back to
// its old size, so no half-written entry stays behind.
bool CMimeMessage::AppendToMailbox(const STR_MAIL_FOLDER& folder, STR_MAIL_ITEM& item, bool copyFile)
{
    const std::string native = ToNativePath(folder.mailboxPath);
    if (native.empty())
        return false;
    if (!FileExists(folder.mailboxPath))
    {
        const int created = OpenRegularFileForWriting(native, O_WRONLY | O_CREAT, 0600);
        if (created < 0)
            return false;
        ::close(created);
    }
    if (WaitForFileUnlock(folder.mailboxPath, kUnlockWaitSeconds))
        return false;
    // A mailbox that has no index file yet has nothing to wait for.
    if (!folder.indexPath.empty() && FileExists(folder.indexPath) &&
        WaitForFileUnlock(folder.indexPath, kUnlockWaitSeconds))
        return false;

    const int descriptor = OpenRegularFileForWriting(native, O_RDWR);
    if (descriptor < 0)
        return false;
    UniqueFd mailbox(descriptor);
    const off_t oldSize = ::lseek(mailbox.Get(), 0, SEEK_END);
    if (oldSize < 0)
        return false;

    CMessageOutput output = DescriptorOutput(mailbox.Get());
    if (oldSize == 0)
        output.Write(kLineEnd);
    const std::uint64_t start = static_cast<std::uint64_t>(oldSize) + output.Size();
    output.Write(FormatMboxFromLineA(COleDateTime::GetCurrentTime()) + kLineEnd);
    if (copyFile)
    {
        if (!FileExists(item.path))
            output.Fail();
        else
            CopyFileBody(item.path, MimeEncoding8Bit, output);
    }
    else
        WriteTree(*this, output);
    const std::uint64_t end = static_cast<std::uint64_t>(oldSize) + output.Size();
    const bool fits = end - start <= UINT32_MAX && start <= UINT32_MAX;
    if (output.Failed() || !fits)
    {
        const int ignored = ::ftruncate(mailbox.Get(), oldSize);
        (void)ignored;
        return false;
    }
    if (!mailbox.Close())
    {
        const int ignored = ::truncate(native.c_str(), oldSize);
        (void)ignored;
        return false;
    }
    item.start = static_cast<std::uint32_t>(start);
    item.length = static_cast<std::uint32_t>(end - start);
    return true;
}

bool CMimeMessage::ReadEntryBytes(const std::u16string& mailboxPath, const STR_MAIL_ITEM& item, std::string& bytes)
{
    if (item.length == 0)
        return false;
    const std::string native = ToNativePath(mailboxPath);
    if (native.empty())
        return false;
    int64_t size = 0;
    const int descriptor = OpenRegularFileForReading(native, &size);
    if (descriptor < 0)
        return false;
    UniqueFd file(descriptor);
    // An entry that reaches past the file's end is not handed out in part (nor is room made
    // for what a damaged length claims).
    if (static_cast<int64_t>(item.start) + static_cast<int64_t>(item.length) > size)
        return false;
    if (::lseek(file.Get(), static_cast<off_t>(item.start), SEEK_SET) < 0)
        return false;
    std::string read(item.length, '\0');
    const ssize_t got = ReadFull(file.Get(), read.data(), read.size());
    if (got < 0 || static_cast<std::size_t>(got) != read.size())
        return false;
    bytes.swap(read);
    return true;
}
