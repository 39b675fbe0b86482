#include "engine/comparison_key.h"

#include "engine/key_fields.h"
#include "text/native_path.h"
#include "store/mime_message.h"
#include "store/mime_syntax.h"
#include "text/case_folding.h"
#include "text/block_file_reader.h"
#include "text/crc32.h"
#include "text/decoded_pieces.h"
#include "text/file_block_hooks.h"
#include "text/header_values.h"
#include "text/line_endings.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/priority.h"
#include "text/stringhash.h"
#include "text/trim.h"

#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Additions of fingerprints wrap modulo 2^32.
int32_t WrapAdd(int32_t sum, int32_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(value));
}

// The streaming digest of the key material. Every piece is tagged and length-prefixed, so that
// material moved from one piece into the next cannot give the same digest.
class CKeyDigest {
public:
    // The library's update for the widest vector instructions the processor has: the same hash
    // as its plain update gives, faster on long material.
    static void Update(XXH3_state_t* state, const void* data, size_t size)
    {
#if defined(__x86_64__) || defined(__i386__)
        XXH3_128bits_update_dispatch(state, data, size);
#else
        XXH3_128bits_update(state, data, size);
#endif
    }

    CKeyDigest() : m_state(XXH3_createState(), &XXH3_freeState)
    {
        if (m_state)
            XXH3_128bits_reset(m_state.get());
    }

    void Add(char tag, const void* data, size_t size)
    {
        if (!m_state)
            return;
        const uint64_t length = size;
        Update(m_state.get(), &tag, 1);
        Update(m_state.get(), &length, sizeof length);
        if (size != 0)
            Update(m_state.get(), data, size);
    }
    void AddText(char tag, std::u16string_view text) { Add(tag, text.data(), text.size() * sizeof(char16_t)); }

    // A piece streamed in parts: its tag, its bytes, then its length.
    void BeginStream(char tag)
    {
        if (m_state)
            Update(m_state.get(), &tag, 1);
    }
    void Stream(const void* data, size_t size)
    {
        if (m_state && size != 0)
            Update(m_state.get(), data, size);
    }
    void EndStream(uint64_t length) { Stream(&length, sizeof length); }

    bool Valid() const { return m_state != nullptr; }

    STR_KEY_DIGEST Result() const
    {
        STR_KEY_DIGEST digest;
        if (!m_state)
            return digest;
        const XXH128_hash_t hash = XXH3_128bits_digest(m_state.get());
        digest.Low = hash.low64;
        digest.High = hash.high64;
        return digest;
    }

private:
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> m_state;
};

std::u16string RawHeader(const CMimeMessage& message, const char* name)
{
    const std::string* value = CMimeMessage::FindFieldValue(message, name);
    if (value == nullptr)
        return {};
    return NarrowToWideKeepingBytes(*value, 65001, 65001);
}

// Whether the message has a Message-Id: a field whose value is more than white space.
bool HasMessageId(const CMimeMessage& message)
{
    const std::string* value = CMimeMessage::FindFieldValue(message, "Message-Id");
    return value != nullptr && !IsBlankValue(*value);
}

// Deletes every file the reader saved for the message; a failed delete is not reported.
void DeleteSavedFiles(const CMimeMessage& message)
{
    if (message.KeptPartsInMemory())
        return;
    for (const std::vector<STR_FILE_INFO>* list : {&message.attachments, &message.embedded})
        for (const STR_FILE_INFO& file : *list)
            if (!file.path.empty())
                std::remove(ToNativePath(file.path).c_str());
}

// A fingerprint's CRC-32 in its non-negative form (-2147483648 has none and stays).
int32_t NonNegative(uint32_t crc)
{
    const auto value = static_cast<int32_t>(crc);
    return value < 0 && value != INT32_MIN ? -value : value;
}

// The CRC-32 of a file in its non-negative form, and its bytes into the digest, from one read
// in 4096-byte blocks (the thread's pending events are served after each block), so that the
// fingerprint and the digest cover the same bytes. False when the file cannot be read whole.
bool AddFileContent(const std::u16string& path, CKeyDigest& digest, int32_t& crc)
{
    const FileBlockHooks hooks = GetFileBlockHooks();
    uint32_t running = 0xFFFFFFFFu;
    uint64_t length = 0;
    digest.BeginStream('c');
    const uint32_t failure = ReadFileInBlocks(
        path, 4096,
        [&](const uint8_t* data, size_t size) {
            CCrc32Static::UpdateCrcBlock(data, size, running);
            digest.Stream(data, size);
            length += size;
        },
        [&] { RunFileBlockStep(hooks, false, 0, 100); });
    digest.EndStream(length);
    if (failure != 0)
        return false;
    crc = NonNegative(~running);
    return true;
}

// Whether a field names the transfer encoding, which is the transport's business: a relay that
// re-encodes a body (8bit, quoted-printable, Base64) rewrites it, while the reader compares
// what it decoded.
bool IsTransferEncodingField(const std::string& name)
{
    return EqualsNoCaseA(name, "Content-Transfer-Encoding");
}

// Appends a piece of material with its length before it, so that no piece runs into the next.
void AppendPiece(std::string& material, std::string_view piece)
{
    const uint64_t size = piece.size();
    material.append(reinterpret_cast<const char*>(&size), sizeof size);
    material.append(piece);
}

// A text's UTF-16 units as a piece of material: every unit as it is, a kept byte and a NUL too.
std::string_view UnitBytes(std::u16string_view text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

// The names a part of a message takes part with: the name the message gives it and, where its
// Content-Disposition gives another, that one too; none for a part the message names not (the
// name the reader made for it, "part3.dat", is no name two messages share).
struct STR_PART_NAMES
{
    std::u16string_view first;
    std::u16string_view second;
    // The two name parameters as written, where reading them gave a replacement character: bytes
    // that their charset does not decode would all read as that one character.
    std::string written;
    bool none = false;
};

STR_PART_NAMES PartNames(const STR_FILE_INFO& file)
{
    STR_PART_NAMES names;
    if (file.madeName != 0)
    {
        names.none = true;
        return names;
    }
    names.first = file.partName;
    if (!file.dispositionName.empty() && file.dispositionName != file.partName)
        names.second = file.dispositionName;
    const auto replaced = [](std::u16string_view name) { return name.find(u'\uFFFD') != std::u16string_view::npos; };
    if (replaced(names.first) || replaced(names.second))
    {
        const MimeFieldValue type = ReadMimeFieldValue(file.contentType, MimeFieldKind::ContentType);
        const MimeFieldValue disposition = ReadMimeFieldValue(file.contentDisposition, MimeFieldKind::ContentDisposition);
        for (const std::string* value : {type.Parameter("name"), disposition.Parameter("filename")})
            AppendPiece(names.written, value != nullptr ? *value : std::string());
    }
    return names;
}

// Whether the attachment-name list holds one of the part's names.
bool NamesInList(const std::vector<std::u16string>& list, const STR_PART_NAMES& names)
{
    if (names.none)
        return false;
    return IsAttachmentInList(list, names.first) || (!names.second.empty() && IsAttachmentInList(list, names.second));
}

// What a part says beside its bytes: where a message/external-body part points (the parameters
// of its Content-Type: its body only repeats the header of what it points at), and the
// Content-ID of a file the message's HTML shows (which picture stands where). Empty when neither.
std::string PartReference(const STR_FILE_INFO& file, bool embedded)
{
    std::string material;
    if (FindNoCaseA(file.contentType, "external-body") >= 0 &&
        EqualsNoCaseA(ReadMimeFieldValue(file.contentType, MimeFieldKind::ContentType).type, "message/external-body"))
    {
        AppendPiece(material, "points at");
        std::string meaning;
        AppendMimeFieldMeaning(file.contentType, true, meaning);
        AppendPiece(material, meaning);
    }
    if (embedded && !file.contentId.empty())
    {
        AppendPiece(material, "content id");
        std::string id;
        AppendComparedValue("Content-ID", file.contentId, id);
        AppendPiece(material, id);
    }
    return material;
}

// Whether a NUL stands in a line of an enclosed message that the reader reads as text, whose
// text ends at its NUL: a line of a header block (the message's own, or a part's after a line
// that begins with "--"), such a line itself, or a line of a body the header block before it
// declares Base64. Other lines (of 8-bit and binary bodies) are read as the bytes they are.
bool NulInTextLines(std::string_view bytes)
{
    if (bytes.find('\0') == std::string_view::npos)
        return false;
    bool header = true;
    bool base64Part = false;
    bool base64Body = false;
    for (std::size_t start = 0; start < bytes.size();)
    {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        const bool nul = line.find('\0') != std::string_view::npos;
        if (header)
        {
            if (line.empty() || line == "\r")
            {
                header = false;
                base64Body = base64Part;
                base64Part = false;
                continue;
            }
            if (nul)
                return true;
            if (BeginsWithNoCaseA(line, "Content-Transfer-Encoding:") && FindNoCaseA(std::string(line), "base64") >= 0)
                base64Part = true;
        }
        else if (line.starts_with("--"))
        {
            if (nul)
                return true;
            header = true;
            base64Body = false;
        }
        else if (nul && base64Body)
            return true;
    }
    return false;
}

// Enclosed messages inside enclosed messages are read this deep; deeper ones by their lines.
constexpr int kEnclosedDepth = 8;

// An enclosed message that is not read as a message (EnclosedMaterial) as the key compares it:
// its lines, each ended by CR LF. A message's lines end so (RFC 5322 section 2.1); a mailbox that
// keeps them ended by LF alone holds the same message, as it does for one that is read.
void EnclosedLines(const std::string& bytes, std::string& lines)
{
    lines = bytes;
    EndLinesWithCrLf(lines);
}

// What an enclosed message (a message/rfc822 part) says, as the key compares a message, read as
// a message file of its bytes is read: its header fields by what they mean (names without case,
// values as AppendComparedValue reads them, Content-Type and Content-Disposition by their
// meaning, the transfer encoding left out), each text part's units, and its files by their names,
// what they point at and their decoded bytes (an enclosed message in it read the same way). A
// relay or a client that re-encodes or re-writes the fields of a forwarded message makes no other
// message. False when the bytes are not read that way (a load that fails, too deep, a NUL in a
// line the reader reads as text): the caller compares them by their lines (EnclosedLines).
bool EnclosedMaterial(const std::string& bytes, const std::u16string& tempFolder, int depth, std::string& material)
{
    if (depth >= kEnclosedDepth || NulInTextLines(bytes))
        return false;
    CMimeMessage inner;
    if (!inner.LoadFromBytes(bytes, tempFolder, MimeLoadScan, kMimeReadPlainRecords | kMimeReadPartsInMemory))
        return false;
    material.clear();
    std::string value;
    for (const STR_MIME_HEADER& field : inner.headerList)
    {
        if (IsTransferEncodingField(field.name))
            continue;
        value.clear();
        AppendComparedFieldName(field.name, value);
        AppendPiece(material, value);
        value.clear();
        AppendComparedField(field.name, field.value, value);
        AppendPiece(material, value);
    }
    // Each text part on its own, so that texts split otherwise between parts differ.
    for (const bool html : {false, true})
    {
        AppendPiece(material, html ? "html" : "plain");
        for (const CMimeMessage::TextPartBytesView& part : inner.TextPartBytes(html))
        {
            const std::u16string text = CMimeMessage::MakeTextOfPart(part);
            if (!text.empty())
                AppendPiece(material, UnitBytes(text));
        }
    }
    for (const bool embedded : {false, true})
    {
        for (const STR_FILE_INFO& file : embedded ? inner.embedded : inner.attachments)
        {
            const std::string* content = inner.FindSavedContent(file.path);
            if (content == nullptr)
                return false;
            AppendPiece(material, embedded ? "embedded" : "attachment");
            const STR_PART_NAMES names = PartNames(file);
            if (names.none)
                AppendPiece(material, "no name");
            else
            {
                AppendPiece(material, "names");
                AppendPiece(material, UnitBytes(names.first));
                AppendPiece(material, UnitBytes(names.second));
                AppendPiece(material, names.written);
            }
            AppendPiece(material, PartReference(file, embedded));
            std::string enclosed;
            if (!inner.IsEnclosedMessage(file.path))
            {
                AppendPiece(material, "bytes");
                AppendPiece(material, *content);
            }
            else if (EnclosedMaterial(*content, tempFolder, depth + 1, enclosed))
            {
                AppendPiece(material, "enclosed");
                AppendPiece(material, enclosed);
            }
            else
            {
                EnclosedLines(*content, enclosed);
                AppendPiece(material, "lines");
                AppendPiece(material, enclosed);
            }
        }
    }
    return true;
}

// The same from the bytes the reader kept of the part: those it held in memory in place of the
// file, or those of the file it wrote when that file is still there with that size (else the
// file is read): the same blocks, the same steps between them.
bool AddSavedContent(const CMimeMessage& message, const std::u16string& path, const std::u16string& tempFolder,
                     CKeyDigest& digest, int32_t& crc)
{
    const std::string* bytes = message.FindSavedContent(path);
    if (bytes == nullptr && message.KeptPartsInMemory())
        return false;
    // An enclosed message is compared by what it says, or else by its lines.
    std::string material;
    if (bytes != nullptr && message.IsEnclosedMessage(path))
    {
        if (EnclosedMaterial(*bytes, tempFolder, 0, material))
            digest.Add('e', material.data(), material.size());
        else
        {
            EnclosedLines(*bytes, material);
            digest.Add('l', material.data(), material.size());
        }
        uint32_t running = 0xFFFFFFFFu;
        CCrc32Static::UpdateCrcBlock(material.data(), material.size(), running);
        crc = NonNegative(~running);
        return true;
    }
    struct stat info {};
    if (bytes == nullptr ||
        (!message.KeptPartsInMemory() &&
         (::stat(ToNativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
          static_cast<uint64_t>(info.st_size) != bytes->size())))
        return AddFileContent(path, digest, crc);
    const FileBlockHooks hooks = GetFileBlockHooks();
    uint32_t running = 0xFFFFFFFFu;
    digest.BeginStream('c');
    constexpr size_t kBlock = 4096;
    for (size_t done = 0; done < bytes->size(); done += kBlock)
    {
        const size_t size = std::min(kBlock, bytes->size() - done);
        CCrc32Static::UpdateCrcBlock(bytes->data() + done, size, running);
        digest.Stream(bytes->data() + done, size);
        RunFileBlockStep(hooks, false, 0, 100);
    }
    digest.EndStream(bytes->size());
    crc = NonNegative(~running);
    return true;
}

// The header text of the root part's fields, as the settings select them, into text. Every field
// takes part, in file order, repeated names (Received, Comments) included: two messages that
// differ in any compared field line are not duplicates, even when the last field of each name
// is the same in both. Each name is compared without case (AppendComparedFieldName), each value
// as AppendComparedField reads it (one line, its white space as a writer's folding means it; the
// Content-Type and Content-Disposition by their meaning): how a relay or a client spells a name,
// breaks a long line or writes a parameter makes no other message. The transfer encoding takes
// no part (IsTransferEncodingField).
void BuildHeaderText(const STR_KEY_SETTINGS& settings, const CMimeMessage& message, std::string& text)
{
    text.clear();
    for (const STR_MIME_HEADER& field : message.headerList)
    {
        if (IsTransferEncodingField(field.name))
            continue;
        if (settings.m_nHeadersCompare == 2 && !IsHeaderInList(settings.m_HeaderNames, field.name))
            continue;
        if (settings.m_nHeadersCompare == 1 && IsHeaderInList(settings.m_HeaderNames, field.name))
            continue;
        if (settings.m_nHeaderCriteria == 1 || settings.m_nHeaderCriteria == 2)
            AppendComparedFieldName(field.name, text);
        if (settings.m_nHeaderCriteria == 0 || settings.m_nHeaderCriteria == 2)
        {
            text += ": ";
            AppendComparedField(field.name, field.value, text);
        }
        text += "\r\n";
    }
}

STR_KEY_RESULT Failure(KeyStatus status, std::u16string description)
{
    STR_KEY_RESULT result;
    result.Status = status;
    result.Description = std::move(description);
    return result;
}

// Adds one compared attachment or embedded file to the fingerprint and the digest, unless the
// name lists leave it out, and counts it in compared; a failure when it was not saved or cannot be
// read. A part the message names not is compared by its bytes, whatever the criteria.
STR_KEY_RESULT AddAttachment(const STR_KEY_SETTINGS& settings, const CMimeMessage& message, const STR_FILE_INFO& file,
                             bool embedded, STR_FILE_ITEM& item, CKeyDigest& digest, size_t& compared)
{
    const STR_PART_NAMES names = PartNames(file);
    if (settings.m_nAttachmentsCompare == 2 && !NamesInList(settings.m_AttachmentNames, names))
        return {};
    if (settings.m_nAttachmentsCompare == 1 && NamesInList(settings.m_AttachmentNames, names))
        return {};
    ++compared;
    const bool byName = settings.m_nAttachmentCriteria == 1 || settings.m_nAttachmentCriteria == 2;
    const bool byContent = settings.m_nAttachmentCriteria == 0 || settings.m_nAttachmentCriteria == 2 ||
                           (settings.m_nAttachmentCriteria == 1 && names.none);
    if (byName && !names.none)
    {
        const auto addName = [&](char tag, std::u16string_view name) {
            item.AttachmentsFingerprint = WrapAdd(item.AttachmentsFingerprint, HashTextW(name, false));
            digest.AddText(tag, name);
        };
        addName('n', names.first);
        if (!names.second.empty())
            addName('N', names.second);
        if (!names.written.empty())
        {
            item.AttachmentsFingerprint = WrapAdd(item.AttachmentsFingerprint, HashTextA(names.written, false));
            digest.Add('w', names.written.data(), names.written.size());
        }
    }
    if (byContent)
    {
        const std::u16string& shown = file.partName;
        if (file.path.empty())
            return Failure(KeyAttachmentNotSaved, u"Attachment \"" + shown + u"\" was not saved.");
        int32_t crc = 0;
        if (!AddSavedContent(message, file.path, settings.m_strTempFolder, digest, crc))
            return Failure(KeyAttachmentUnreadable, u"Attachment \"" + shown + u"\" could not be read.");
        item.AttachmentsFingerprint = WrapAdd(item.AttachmentsFingerprint, crc);
        const std::string reference = PartReference(file, embedded);
        if (!reference.empty())
        {
            // Its CRC goes on from that of the bytes: two pictures whose Content-IDs are swapped
            // give another sum.
            uint32_t running = ~static_cast<uint32_t>(crc);
            CCrc32Static::UpdateCrcBlock(reference.data(), reference.size(), running);
            item.AttachmentsFingerprint = WrapAdd(item.AttachmentsFingerprint, NonNegative(~running));
            digest.Add('x', reference.data(), reference.size());
        }
    }
    return {};
}

// Adds the compared attachments, and after them the files the body shows (embedded, such as
// inline pictures), which take part as attachments do: a message whose picture differs is not
// a copy of another.
STR_KEY_RESULT AddAttachments(const STR_KEY_SETTINGS& settings, const CMimeMessage& message, STR_FILE_ITEM& item,
                              CKeyDigest& digest, size_t& compared)
{
    for (const bool embedded : {false, true})
    {
        for (const STR_FILE_INFO& file : embedded ? message.embedded : message.attachments)
        {
            STR_KEY_RESULT added = AddAttachment(settings, message, file, embedded, item, digest, compared);
            if (!added)
                return added;
        }
    }
    return {};
}

// The storage of a loaded message's header fields (the list's capacity and the map's buckets)
// goes back to the thread when the message is done with, and the next message of the thread
// starts with it, empty: a scan does not allocate and grow that storage for every message.
// A list or a bucket table that grew past the common size is let go instead.
constexpr std::size_t kKeptHeaderFields = 64;
constexpr std::size_t kKeptHeaderTextBytes = 65536;

struct SpareHeaderStorage
{
    std::vector<STR_MIME_HEADER> list;
    CMimeHeaderMap map;
};

SpareHeaderStorage& ThreadSpareHeaders()
{
    thread_local SpareHeaderStorage spare;
    return spare;
}

// A message loaded for the key; it gives its header storage back to the thread.
class CLoadedMessage
{
public:
    CLoadedMessage() = default;
    CLoadedMessage(const CLoadedMessage&) = delete;
    CLoadedMessage& operator=(const CLoadedMessage&) = delete;
    ~CLoadedMessage() { Release(); }

    // A new, empty message that has the thread's spare header storage.
    CMimeMessage& Fresh()
    {
        Release();
        m_message = std::make_unique<CMimeMessage>();
        SpareHeaderStorage& spare = ThreadSpareHeaders();
        m_message->headerList.swap(spare.list);
        std::swap(m_message->headerMap, spare.map);
        return *m_message;
    }

    CMimeMessage& operator*() const { return *m_message; }
    CMimeMessage* operator->() const { return m_message.get(); }

private:
    void Release() noexcept
    {
        if (!m_message)
            return;
        SpareHeaderStorage& spare = ThreadSpareHeaders();
        if (m_message->headerList.capacity() <= kKeptHeaderFields &&
            m_message->headerList.capacity() > spare.list.capacity())
        {
            m_message->headerList.clear();
            spare.list.swap(m_message->headerList);
        }
        if (m_message->headerMap.bucket_count() <= kKeptHeaderFields)
        {
            m_message->headerMap.clear();
            std::swap(spare.map, m_message->headerMap);
        }
        m_message.reset();
    }

    std::unique_ptr<CMimeMessage> m_message;
};

// A text buffer of the thread's own, kept from one use to the next unless a long text made it
// larger than kKept units; a use that begins while another is under way on the thread (from the
// events served between the blocks of an attachment) has a buffer of its own.
template <typename String, std::size_t kKept>
class CThreadTextBuffer
{
public:
    CThreadTextBuffer()
    {
        Shared& shared = ThreadShared();
        if (!shared.busy)
        {
            shared.busy = true;
            m_text = &shared.text;
        }
        m_text->clear();
    }
    CThreadTextBuffer(const CThreadTextBuffer&) = delete;
    CThreadTextBuffer& operator=(const CThreadTextBuffer&) = delete;
    ~CThreadTextBuffer()
    {
        Shared& shared = ThreadShared();
        if (m_text != &shared.text)
            return;
        if (shared.text.capacity() > kKept)
            String().swap(shared.text);
        shared.busy = false;
    }

    String& Text() { return *m_text; }

private:
    struct Shared
    {
        String text;
        bool busy = false;
    };
    static Shared& ThreadShared()
    {
        thread_local Shared shared;
        return shared;
    }

    String m_own;
    String* m_text = &m_own;
};

// The buffer the compared header text is built in.
using CHeaderTextBuffer = CThreadTextBuffer<std::string, kKeptHeaderTextBytes>;
// The buffer a short body text is decoded into.
using CSmallTextBuffer = CThreadTextBuffer<std::u16string, 65536>;

// Whether the text parts' units are their bytes: every byte below 0x80, in a code page that
// reads such bytes as themselves (an invalid code page is read as UTF-8, as DecodeInPieces does).
bool UnitsAreBytes(const std::vector<CMimeMessage::TextPartBytesView>& parts)
{
    for (const CMimeMessage::TextPartBytesView& part : parts)
    {
        const int codePage = IsValidCodePage(part.codePage) ? part.codePage : kCodePageUtf8;
        if (!ReadsAsciiAsItself(codePage) || !IsAsciiBytes(part.bytes))
            return false;
    }
    return true;
}

// Calls visit with the runs of a part's bytes that make its text, in order, where its units are
// its bytes: with its line ends made CR LF where it asks, a CR of its own goes before every LF
// that no CR precedes (as DecodeInPieces puts it in).
template <typename Visit>
void ForEachByteRun(const CMimeMessage::TextPartBytesView& part, Visit&& visit)
{
    const std::string_view bytes = part.bytes;
    std::size_t from = 0;
    if (part.lineEnds == PieceLineEnds::MadeCrLf)
        for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
            if (at == 0 || bytes[at - 1] != '\r')
            {
                visit(bytes.substr(from, at - from));
                visit(std::string_view("\r", 1));
                from = at;
            }
    visit(bytes.substr(from));
}

// The units [begin, end) of a text of the given units that its material holds: from the first
// kept one and up to the end of the last where the blank ends are trimmed.
struct STR_KEPT_UNITS
{
    uint64_t begin = 0;
    uint64_t end = 0;
};

// No unit found.
constexpr uint64_t kNoUnit = UINT64_MAX;

// The kept units of a text; the digest gets the text's tag and their length in bytes first.
template <typename Add>
STR_KEPT_UNITS StartTextMaterial(char tag, Add& add, bool trimLeading, bool trimTrailing, uint64_t firstKept,
                                 uint64_t endKept, uint64_t units)
{
    STR_KEPT_UNITS kept;
    kept.begin = trimLeading ? std::min(firstKept, units) : 0;
    kept.end = std::max(kept.begin, trimTrailing ? endKept : units);
    const uint64_t length = (kept.end - kept.begin) * sizeof(char16_t);
    add(&tag, 1);
    add(&length, sizeof length);
    return kept;
}

// The CRC step over the low bytes of a text's units, every unit (a NUL too).
void UpdateLowByteCrc(std::u16string_view text, uint32_t& running)
{
    uint8_t low[1024];
    for (std::size_t done = 0; done < text.size();)
    {
        const std::size_t count = std::min(sizeof low, text.size() - done);
        for (std::size_t i = 0; i < count; ++i)
            low[i] = static_cast<uint8_t>(text[done + i] & 0xFFu);
        CCrc32Static::UpdateCrcBlock(low, count, running);
        done += count;
    }
}

// Ends a text's material: its CRC from the running one, and where its parts join inside its kept
// units (counted from the first kept unit; none at either end, none twice), which go to the
// digest after the units and, as their CRC, to the text's CRC: texts that their parts split
// otherwise ("ab" and "c", "a" and "bc") differ.
template <typename Add>
void EndTextMaterial(const std::vector<uint64_t>& partStarts, const STR_KEPT_UNITS& kept, Add& add, uint32_t running,
                     int32_t& crc)
{
    crc = NonNegative(~running);
    std::vector<uint64_t> joins;
    for (const uint64_t start : partStarts)
        if (start > kept.begin && start < kept.end && (joins.empty() || joins.back() != start - kept.begin))
            joins.push_back(start - kept.begin);
    if (joins.empty())
        return;
    const char tag = 'j';
    const uint64_t length = joins.size() * sizeof(uint64_t);
    add(&tag, 1);
    add(&length, sizeof length);
    add(joins.data(), length);
    crc = WrapAdd(crc, NonNegative(CCrc32Static::CrcOfBytes(joins.data(), length)));
}

// AddBodyTextMaterial for text parts whose units are their bytes (UnitsAreBytes): the same
// length, CRC, units and joins, read from the bytes where they lie; the units go to the digest
// widened a block at a time.
template <typename Add>
bool AddByteTextMaterial(const std::vector<CMimeMessage::TextPartBytesView>& parts, bool trimLeading,
                         bool trimTrailing, char tag, Add& add, int32_t& crc, bool& visible)
{
    const auto white = [](char byte) { return IsWideWhiteSpaceChar(static_cast<unsigned char>(byte)); };
    uint64_t units = 0;
    uint64_t firstKept = kNoUnit;
    uint64_t endKept = 0;
    std::vector<uint64_t> partStarts;
    for (const CMimeMessage::TextPartBytesView& part : parts)
    {
        if (&part != &parts.front())
            partStarts.push_back(units);
        ForEachByteRun(part, [&](std::string_view run) {
            if (firstKept == kNoUnit)
            {
                const auto kept = std::find_if_not(run.begin(), run.end(), white);
                if (kept != run.end())
                    firstKept = units + static_cast<uint64_t>(kept - run.begin());
            }
            if (trimTrailing)
            {
                const auto last = std::find_if_not(run.rbegin(), run.rend(), white);
                if (last != run.rend())
                    endKept = units + static_cast<uint64_t>(run.rend() - last);
            }
            units += run.size();
        });
    }
    visible = firstKept != kNoUnit;
    const STR_KEPT_UNITS kept = StartTextMaterial(tag, add, trimLeading, trimTrailing, firstKept, endKept, units);
    uint32_t running = 0xFFFFFFFFu;
    uint64_t position = 0;
    char16_t wide[2048];
    for (const CMimeMessage::TextPartBytesView& part : parts)
        ForEachByteRun(part, [&](std::string_view run) {
            const uint64_t at = position;
            position += run.size();
            const uint64_t from = std::max(kept.begin, at);
            const uint64_t to = std::min(kept.end, position);
            if (from >= to)
                return;
            const std::string_view bytes = run.substr(from - at, to - from);
            CCrc32Static::UpdateCrcBlock(bytes.data(), bytes.size(), running);
            for (std::size_t done = 0; done < bytes.size();)
            {
                const std::size_t count = std::min(std::size(wide), bytes.size() - done);
                WidenBytes(bytes.substr(done, count), wide);
                add(wide, count * sizeof(char16_t));
                done += count;
            }
        });
    EndTextMaterial(partStarts, kept, add, running, crc);
    return kept.end > kept.begin;
}

// AddBodyTextMaterial, add any callable taking (const void*, std::size_t).
template <typename Add>
bool AddBodyText(const CMimeMessage& message, bool html, bool trimLeading, bool trimTrailing, char tag, Add& add,
                 int32_t& crc, std::size_t pieceBytes, bool& visible)
{
    // The trims take the wide white space class (the no-break space and the other Unicode
    // spaces too), so bodies that differ only by such spaces at their ends are equal.
    const auto addWhole = [&](std::u16string_view text, const std::vector<uint64_t>& partStarts) {
        uint64_t firstKept = kNoUnit;
        uint64_t endKept = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!IsWideWhiteSpaceChar(text[i]))
            {
                firstKept = i;
                break;
            }
        for (std::size_t i = text.size(); i > 0 && firstKept != kNoUnit; --i)
            if (!IsWideWhiteSpaceChar(text[i - 1]))
            {
                endKept = i;
                break;
            }
        visible = firstKept != kNoUnit;
        const STR_KEPT_UNITS kept = StartTextMaterial(tag, add, trimLeading, trimTrailing, firstKept, endKept, text.size());
        const std::u16string_view units = text.substr(kept.begin, kept.end - kept.begin);
        uint32_t running = 0xFFFFFFFFu;
        UpdateLowByteCrc(units, running);
        if (!units.empty())
            add(units.data(), units.size() * sizeof(char16_t));
        EndTextMaterial(partStarts, kept, add, running, crc);
        return !units.empty();
    };
    const std::vector<CMimeMessage::TextPartBytesView> parts = message.TextPartBytes(html);
    // Where the parts after the first begin in a text made whole; none when the text is not theirs
    // (a step after the load rewrote it).
    const auto wholeTextStarts = [&parts](std::u16string_view text) {
        std::vector<uint64_t> starts;
        uint64_t units = 0;
        for (const CMimeMessage::TextPartBytesView& part : parts)
        {
            if (&part != &parts.front())
                starts.push_back(units);
            units += parts.size() > 1 ? CMimeMessage::MakeTextOfPart(part).size() : 0;
        }
        if (parts.size() > 1 && units != text.size())
            starts.clear();
        return starts;
    };
    if (!message.LeftTextsUnmade())
    {
        const std::u16string& text = html ? message.htmlText : message.plainText;
        return addWhole(text, wholeTextStarts(text));
    }
    const auto addMade = [&]() {
        const std::u16string text = message.MakeTextFromParts(html);
        return addWhole(text, wholeTextStarts(text));
    };

    if (UnitsAreBytes(parts))
        return AddByteTextMaterial(parts, trimLeading, trimTrailing, tag, add, crc, visible);
    // A text of no more bytes than one piece is decoded once, into the thread's buffer, and
    // taken whole.
    std::size_t totalBytes = 0;
    for (const CMimeMessage::TextPartBytesView& part : parts)
        totalBytes += part.bytes.size();
    if (totalBytes <= pieceBytes)
    {
        CSmallTextBuffer buffer;
        std::u16string& text = buffer.Text();
        std::vector<uint64_t> partStarts;
        for (const CMimeMessage::TextPartBytesView& part : parts)
        {
            if (&part != &parts.front())
                partStarts.push_back(text.size());
            if (!DecodeInPieces(
                    part.bytes, part.codePage, 65001, part.lineEnds,
                    [&text](std::u16string_view piece) { text.append(piece); }, pieceBytes))
                return addMade();
        }
        return addWhole(text, partStarts);
    }

    // The digest takes the length first: a first pass counts the units and finds where the
    // white space to cut begins and ends; the second gives the units between.
    uint64_t units = 0;
    uint64_t firstKept = kNoUnit;
    uint64_t endKept = 0;
    std::vector<uint64_t> partStarts;
    for (const CMimeMessage::TextPartBytesView& part : parts)
    {
        if (&part != &parts.front())
            partStarts.push_back(units);
        const bool decoded = DecodeInPieces(
            part.bytes, part.codePage, 65001, part.lineEnds,
            [&](std::u16string_view piece) {
                if (firstKept == kNoUnit)
                {
                    for (size_t i = 0; i < piece.size(); ++i)
                        if (!IsWideWhiteSpaceChar(piece[i]))
                        {
                            firstKept = units + i;
                            break;
                        }
                }
                for (size_t i = piece.size(); i > 0; --i)
                    if (!IsWideWhiteSpaceChar(piece[i - 1]))
                    {
                        endKept = units + i;
                        break;
                    }
                units += piece.size();
            },
            pieceBytes);
        if (!decoded)
            return addMade();
    }
    visible = firstKept != kNoUnit;
    const STR_KEPT_UNITS kept = StartTextMaterial(tag, add, trimLeading, trimTrailing, firstKept, endKept, units);
    uint32_t running = 0xFFFFFFFFu;
    uint64_t position = 0;
    for (const CMimeMessage::TextPartBytesView& part : parts)
    {
        // The same bytes decoded in the first pass: only a lack of memory can make them fail now,
        // and the key then fails as it does for that.
        const bool again = DecodeInPieces(
            part.bytes, part.codePage, 65001, part.lineEnds,
            [&](std::u16string_view piece) {
                const uint64_t from = std::max(kept.begin, position);
                const uint64_t to = std::min(kept.end, position + piece.size());
                if (from < to)
                {
                    const std::u16string_view taken = piece.substr(from - position, to - from);
                    add(taken.data(), taken.size() * sizeof(char16_t));
                    UpdateLowByteCrc(taken, running);
                }
                position += piece.size();
            },
            pieceBytes);
        if (!again)
            throw std::bad_alloc();
    }
    EndTextMaterial(partStarts, kept, add, running, crc);
    return kept.end > kept.begin;
}

// Adds the compared bodies; true when one of them has text. "Plain text" and "HTML" choose
// between the two versions of a message that has both: a message whose chosen version has no
// text but white space has its other version compared as well, so that a message with one
// version has that one compared whichever the settings prefer.
bool AddBodies(const STR_KEY_SETTINGS& settings, const CMimeMessage& message, STR_FILE_ITEM& item,
               CKeyDigest& digest)
{
    const auto add = [&digest](const void* data, size_t size) { digest.Stream(data, size); };
    bool text = false;
    // Adds one text; true when it has a character other than white space.
    const auto addText = [&](bool html, char tag) {
        int32_t crc = 0;
        bool visible = false;
        text = AddBodyText(message, html, settings.m_bTrimTextLeading, settings.m_bTrimTextTrailing, tag, add, crc,
                           kDecodedPieceBytes, visible) ||
               text;
        item.TextFingerprint = WrapAdd(item.TextFingerprint, crc);
        return visible;
    };
    switch (settings.m_nTextPartsCompare)
    {
    case 0:
        if (!addText(false, 'p'))
            addText(true, 'h');
        break;
    case 1:
        if (!addText(true, 'h'))
            addText(false, 'p');
        break;
    case 2:
        addText(false, 'p');
        addText(true, 'h');
        break;
    default:
        break;
    }
    return text;
}

bool LoadMessage(const STR_KEY_SETTINGS& settings, const std::u16string& path, MimeLoadMode mode,
                 CLoadedMessage& holder)
{
    CMimeMessage* message = &holder.Fresh();
    // The key reads only the parts' names and contents: the reader keeps the contents in
    // memory and writes no files, and the records need no file times or icons. A file that is
    // gone fails at once, without the reader's wait for a locked file.
    // The body texts are read from the parts' bytes piece by piece rather than made whole.
    const MimeReadOptions options =
        kMimeReadPlainRecords | kMimeReadRegularFileOnly | kMimeReadPartsInMemory | kMimeReadTextsUnmade;
    const bool loaded = message->LoadFromFile(path, settings.m_strTempFolder, 0, 0, mode, options);
    if (!loaded)
        DeleteSavedFiles(*message);
    return loaded;
}

// A failed load, told apart by what became of the file.
STR_KEY_RESULT LoadFailure(const std::u16string& path)
{
    const char16_t text[] = u"Loading message into the buffer failed.";
    const std::string native = ToNativePath(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0)
        return Failure(errno == ENOENT || errno == ENOTDIR ? KeyFileMissing : KeyLoadFailed, text);
    if (S_ISREG(info.st_mode) && ::access(native.c_str(), R_OK) != 0 && errno == EACCES)
        return Failure(KeyFileUnreadable, text);
    return Failure(KeyLoadFailed, text);
}

STR_KEY_RESULT BuildKey(const STR_KEY_SETTINGS& settings, STR_FILE_ITEM& item, std::string* headerText,
                        std::u16string* plainText, std::u16string* htmlText)
{
    const bool light = settings.m_nMethod == 1;
    MimeLoadMode mode = light && settings.m_nAttachmentsCompare == 3 ? MimeLoadHeaders : MimeLoadScan;
    CLoadedMessage message;
    if (!LoadMessage(settings, item.FilePath.Raw(), mode, message))
        return LoadFailure(item.FilePath.Raw());
    // A Light key without Message-Id falls back to the bodies, which a headers-only load lacks.
    if (mode == MimeLoadHeaders && settings.m_nAlternativeCriteriaLight == 1 && !HasMessageId(*message))
    {
        mode = MimeLoadScan;
        if (!LoadMessage(settings, item.FilePath.Raw(), mode, message))
            return LoadFailure(item.FilePath.Raw());
    }

    CKeyDigest digest;
    if (!digest.Valid())
    {
        DeleteSavedFiles(*message);
        return Failure(KeyOutOfMemory, u"Out of memory.");
    }
    // Whether anything of the message takes part: a message with nothing compared would equal
    // every other such message.
    bool compared = false;

    CHeaderTextBuffer headerBuffer;
    std::string& headers = headerBuffer.Text();
    if (settings.m_nHeadersCompare != 3)
    {
        BuildHeaderText(settings, *message, headers);
        compared = !headers.empty();
        item.HeadersFingerprint = HashTextA(headers, false);
        item.ComparisonKey = WrapAdd(item.ComparisonKey, item.HeadersFingerprint);
        digest.Add('H', headers.data(), headers.size());
    }

    if (item.From.empty())
        item.From = message->GetFrom();
    if (item.Subject.empty())
        item.Subject = message->GetSubject();
    if (item.To.empty())
        item.To = message->GetTo();
    // Without a date from the store, the message's own field, one line as RFC 5322 unfolds it.
    if (item.SentDate.empty())
        item.SentDate = CMessageDate::Written(OutsideText(UnfoldHeaderValue(RawHeader(*message, "Date"))));
    if (item.ReceivedDate.empty())
        item.ReceivedDate = item.SentDate;
    item.MessageIdHeader = RawHeader(*message, "Message-Id");
    item.PriorityText = PriorityToText(static_cast<int16_t>(message->GetHeaderShort(*message, "X-Priority", 3)), false);

    STR_KEY_RESULT attachments;
    if (settings.m_nAttachmentsCompare != 3)
    {
        size_t comparedAttachments = 0;
        attachments = AddAttachments(settings, *message, item, digest, comparedAttachments);
        compared = compared || comparedAttachments != 0;
        item.ComparisonKey = WrapAdd(item.ComparisonKey, item.AttachmentsFingerprint);
    }
    DeleteSavedFiles(*message);
    if (!attachments)
        return attachments;

    if (headerText)
        *headerText = headers;
    if (plainText)
        *plainText = message->MakeTextFromParts(false);
    if (htmlText)
        *htmlText = message->MakeTextFromParts(true);

    const bool messageId = HasMessageId(*message);
    if (!light || (!messageId && settings.m_nAlternativeCriteriaLight == 1))
        compared = AddBodies(settings, *message, item, digest) || compared;
    else if (messageId)
    {
        // The field's own bytes, read as a structured value: bytes that are no UTF-8 would all
        // read as one replacement character, and different Message-Ids as one.
        std::string id;
        AppendComparedValue("Message-Id", *CMimeMessage::FindFieldValue(*message, "Message-Id"), id);
        item.TextFingerprint = WrapAdd(item.TextFingerprint, HashTextA(id, false));
        digest.Add('m', id.data(), id.size());
        compared = true;
    }
    else
        return Failure(KeyNoMessageId, u"No message-id.");
    item.ComparisonKey = WrapAdd(item.ComparisonKey, item.TextFingerprint);

    if (!settings.m_bCrossFoldersComparison)
    {
        item.FolderFingerprint = item.FolderId;
        item.ComparisonKey = WrapAdd(item.ComparisonKey, item.FolderId);
        digest.Add('f', &item.FolderId, sizeof item.FolderId);
    }
    item.KeyDigest = digest.Result();
    if (!compared)
        return Failure(KeyNothingCompared, u"Nothing to compare: the message has no header line, attachment or body "
                                           u"text of the kinds the settings compare.");
    return {};
}

} // namespace

STR_KEY_RESULT BuildComparisonKey(const STR_KEY_SETTINGS& settings, STR_FILE_ITEM& item, std::string* headerText,
                                  std::u16string* plainText, std::u16string* htmlText)
{
    try
    {
        return BuildKey(settings, item, headerText, plainText, htmlText);
    }
    catch (const std::bad_alloc&)
    {
        return Failure(KeyOutOfMemory, u"Out of memory.");
    }
    catch (const std::length_error&)
    {
        return Failure(KeyOutOfMemory, u"Out of memory.");
    }
    catch (const std::exception& exception)
    {
        return Failure(KeyFailed, u"Keying the message failed: " + NarrowToWide(exception.what(), 65001, 65001));
    }
}

bool AddBodyTextMaterial(const CMimeMessage& message, bool html, bool trimLeading, bool trimTrailing, char tag,
                         const std::function<void(const void*, std::size_t)>& add, int32_t& crc, std::size_t pieceBytes,
                         bool* visible)
{
    bool hasVisible = false;
    const bool text = AddBodyText(message, html, trimLeading, trimTrailing, tag, add, crc, pieceBytes, hasVisible);
    if (visible != nullptr)
        *visible = hasVisible;
    return text;
}

bool IsHeaderInList(const std::vector<std::u16string>& headerNames, const std::string& name)
{
    // Header names are nearly always ASCII without NUL, which widens unit by unit exactly as
    // the conversion from UTF-8 would: such a name is compared with the entries in place,
    // folding A-Z on both sides as EqualsNoCaseW does.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) {
        const auto unit = static_cast<unsigned char>(c);
        return unit != 0 && unit < 0x80;
    });
    if (!ascii)
    {
        const std::u16string wide = NarrowToWideKeepingBytes(name, 65001, 65001);
        for (const std::u16string& entry : headerNames)
            if (EqualsNoCaseW(wide, entry))
                return true;
        return false;
    }
    const auto fold = [](char16_t unit) { return LowerAscii(unit); };
    for (const std::u16string& entry : headerNames)
    {
        if (entry.size() != name.size())
            continue;
        std::size_t i = 0;
        while (i < name.size() && fold(static_cast<unsigned char>(name[i])) == fold(entry[i]))
            ++i;
        if (i == name.size())
            return true;
    }
    return false;
}

bool IsAttachmentInList(const std::vector<std::u16string>& attachmentNames, std::u16string_view name)
{
    for (const std::u16string& entry : attachmentNames)
        if (EqualsFoldingCase(name, entry))
            return true;
    return false;
}
