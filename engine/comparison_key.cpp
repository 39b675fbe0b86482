#include "engine/comparison_key.h"

#include "platform/native_path.h"
#include "system/file_tests.h"
#include "store/mime_message.h"
#include "text/checksum.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/priority.h"
#include "text/stringhash.h"
#include "text/trim.h"

#include <xxhash.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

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
        XXH3_128bits_update(m_state.get(), &tag, 1);
        XXH3_128bits_update(m_state.get(), &length, sizeof length);
        if (size != 0)
            XXH3_128bits_update(m_state.get(), data, size);
    }
    void AddText(char tag, const std::u16string& text) { Add(tag, text.data(), text.size() * sizeof(char16_t)); }

    // The bytes of a file, as one piece (streamed, its length after it); false when the file
    // cannot be read to its end.
    bool AddFile(char tag, const std::u16string& path)
    {
        if (!m_state)
            return false;
        std::FILE* file = std::fopen(ToNativePath(path).c_str(), "rb");
        if (file == nullptr)
            return false;
        XXH3_128bits_update(m_state.get(), &tag, 1);
        std::vector<char> block(65536);
        uint64_t length = 0;
        size_t read = 0;
        while ((read = std::fread(block.data(), 1, block.size(), file)) > 0)
        {
            XXH3_128bits_update(m_state.get(), block.data(), read);
            length += read;
        }
        const bool ok = std::ferror(file) == 0;
        std::fclose(file);
        XXH3_128bits_update(m_state.get(), &length, sizeof length);
        return ok;
    }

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
    std::string value;
    if (!message.FindHeaderValue(message, name, value, false))
        return {};
    return NarrowToWide(value, 65001, 65001);
}

// Deletes every file the reader saved for the message; a failed delete is not reported.
void DeleteSavedFiles(const CMimeMessage& message)
{
    for (const std::vector<STR_FILE_INFO>* list : {&message.attachments, &message.embedded})
        for (const STR_FILE_INFO& file : *list)
            if (!file.path.empty())
                std::remove(ToNativePath(file.path).c_str());
}

int32_t TextCrc(const std::u16string& text)
{
    CChecksumCalculator calculator;
    calculator.SetSource(ChecksumSourceText);
    calculator.SetAlgorithm(ChecksumCrc32);
    calculator.SetText(text);
    return calculator.ComputeCrc32(true, 0, 100);
}

// The header text of the root part's fields, as the settings select them.
std::string BuildHeaderText(const STR_KEY_SETTINGS& settings, const CMimeMessage& message)
{
    std::string text;
    for (const STR_MIME_HEADER& field : message.headerList)
    {
        if (settings.m_nHeadersCompare == 2 && !IsHeaderInList(settings.m_HeaderNames, field.name))
            continue;
        if (settings.m_nHeadersCompare == 1 && IsHeaderInList(settings.m_HeaderNames, field.name))
            continue;
        if (settings.m_nHeaderCriteria == 1 || settings.m_nHeaderCriteria == 2)
            text += field.name;
        if (settings.m_nHeaderCriteria == 0 || settings.m_nHeaderCriteria == 2)
            text += ": " + field.value;
        text += "\r\n";
    }
    return text;
}

// Adds the compared attachments to the fingerprint and the digest; false with the reason in
// error when a compared attachment was not saved or cannot be read.
bool AddAttachments(const STR_KEY_SETTINGS& settings, const CMimeMessage& message, STR_FILE_ITEM& item,
                    CKeyDigest& digest, std::u16string& error)
{
    for (const STR_FILE_INFO& file : message.attachments)
    {
        const std::u16string& name = file.fileName;
        if (settings.m_nAttachmentsCompare == 2 && !IsAttachmentInList(settings.m_AttachmentNames, name))
            continue;
        if (settings.m_nAttachmentsCompare == 1 && IsAttachmentInList(settings.m_AttachmentNames, name))
            continue;
        if (settings.m_nAttachmentCriteria == 1 || settings.m_nAttachmentCriteria == 2)
        {
            item.AttachmentsFingerprint = WrapAdd(item.AttachmentsFingerprint, HashStringW(name.c_str(), false));
            digest.AddText('n', name);
        }
        if (settings.m_nAttachmentCriteria == 0 || settings.m_nAttachmentCriteria == 2)
        {
            if (file.path.empty() || !FileExists(file.path))
            {
                error = u"Attachment \"" + name + u"\" was not saved.";
                return false;
            }
            CChecksumCalculator calculator;
            calculator.SetSource(ChecksumSourceFile);
            calculator.SetAlgorithm(ChecksumCrc32);
            calculator.SetFilePath(file.path);
            const int32_t crc = calculator.ComputeCrc32(true, 0, 100);
            if (calculator.GetLastFileError() != 0 || !digest.AddFile('c', file.path))
            {
                error = u"Attachment \"" + name + u"\" could not be read.";
                return false;
            }
            item.AttachmentsFingerprint = WrapAdd(item.AttachmentsFingerprint, crc);
        }
    }
    return true;
}

void AddBodies(const STR_KEY_SETTINGS& settings, const CMimeMessage& message, STR_FILE_ITEM& item,
               CKeyDigest& digest)
{
    std::u16string plain = message.plainText;
    std::u16string html = message.htmlText;
    if (settings.m_bTrimTextLeading)
    {
        TrimLeftWhiteSpace(plain);
        TrimLeftWhiteSpace(html);
    }
    if (settings.m_bTrimTextTrailing)
    {
        TrimRightWhiteSpace(plain);
        TrimRightWhiteSpace(html);
    }
    if (settings.m_nTextPartsCompare == 0 || settings.m_nTextPartsCompare == 2)
    {
        item.TextFingerprint = WrapAdd(item.TextFingerprint, TextCrc(plain));
        digest.AddText('p', plain);
    }
    if (settings.m_nTextPartsCompare == 1 || settings.m_nTextPartsCompare == 2)
    {
        item.TextFingerprint = WrapAdd(item.TextFingerprint, TextCrc(html));
        digest.AddText('h', html);
    }
}

bool LoadMessage(const STR_KEY_SETTINGS& settings, const std::u16string& path, MimeLoadMode mode,
                 std::unique_ptr<CMimeMessage>& message)
{
    message = std::make_unique<CMimeMessage>();
    // A file that is gone fails at once, without the reader's wait for a locked file.
    if (!FileExists(path))
        return false;
    const bool loaded = message->LoadFromFile(path, settings.m_strTempFolder, 0, 0, mode);
    if (!loaded)
        DeleteSavedFiles(*message);
    return loaded;
}

bool BuildKey(const STR_KEY_SETTINGS& settings, STR_FILE_ITEM& item, std::u16string& error, std::string* headerText,
              std::u16string* plainText, std::u16string* htmlText)
{
    const bool light = settings.m_nMethod == 1;
    MimeLoadMode mode = light && settings.m_nAttachmentsCompare == 3 ? MimeLoadHeaders : MimeLoadScan;
    std::unique_ptr<CMimeMessage> message;
    if (!LoadMessage(settings, item.FilePath, mode, message))
    {
        error = u"Loading message into the buffer failed.";
        return false;
    }
    // A Light key without Message-Id falls back to the bodies, which a headers-only load lacks.
    if (mode == MimeLoadHeaders && settings.m_nAlternativeCriteriaLight == 1 && RawHeader(*message, "Message-Id").empty())
    {
        mode = MimeLoadScan;
        if (!LoadMessage(settings, item.FilePath, mode, message))
        {
            error = u"Loading message into the buffer failed.";
            return false;
        }
    }

    CKeyDigest digest;
    if (!digest.Valid())
    {
        DeleteSavedFiles(*message);
        error = u"Out of memory.";
        return false;
    }

    std::string headers;
    if (settings.m_nHeadersCompare != 3)
    {
        headers = BuildHeaderText(settings, *message);
        item.HeadersFingerprint = HashStringA(headers.c_str(), false);
        item.ComparisonKey = WrapAdd(item.ComparisonKey, item.HeadersFingerprint);
        digest.Add('H', headers.data(), headers.size());
    }

    if (item.From.empty())
        item.From = message->GetFrom();
    if (item.Subject.empty())
        item.Subject = message->GetSubject();
    if (item.To.empty())
        item.To = message->GetTo();
    if (item.SentDate.empty())
        item.SentDate = RawHeader(*message, "Date");
    if (item.ReceivedDate.empty())
        item.ReceivedDate = item.SentDate;
    item.MessageIdHeader = RawHeader(*message, "Message-Id");
    item.PriorityText = PriorityToText(static_cast<int16_t>(message->GetHeaderShort(*message, "X-Priority", 3)), false);

    bool attachmentsOk = true;
    if (settings.m_nAttachmentsCompare != 3)
    {
        attachmentsOk = AddAttachments(settings, *message, item, digest, error);
        item.ComparisonKey = WrapAdd(item.ComparisonKey, item.AttachmentsFingerprint);
    }
    DeleteSavedFiles(*message);
    if (!attachmentsOk)
        return false;

    if (headerText)
        *headerText = headers;
    if (plainText)
        *plainText = message->plainText;
    if (htmlText)
        *htmlText = message->htmlText;

    if (!light)
        AddBodies(settings, *message, item, digest);
    else if (!item.MessageIdHeader.empty())
    {
        item.TextFingerprint = WrapAdd(item.TextFingerprint, HashStringW(item.MessageIdHeader.c_str(), false));
        digest.AddText('m', item.MessageIdHeader);
    }
    else if (settings.m_nAlternativeCriteriaLight == 1)
        AddBodies(settings, *message, item, digest);
    else
    {
        error = u"No message-id.";
        return false;
    }
    item.ComparisonKey = WrapAdd(item.ComparisonKey, item.TextFingerprint);

    if (!settings.m_bCrossFoldersComparison)
    {
        item.FolderFingerprint = item.FolderId;
        item.ComparisonKey = WrapAdd(item.ComparisonKey, item.FolderId);
        digest.Add('f', &item.FolderId, sizeof item.FolderId);
    }
    item.KeyDigest = digest.Result();
    return true;
}

} // namespace

bool BuildComparisonKey(const STR_KEY_SETTINGS& settings, STR_FILE_ITEM& item, std::u16string& error,
                        std::string* headerText, std::u16string* plainText, std::u16string* htmlText)
{
    error.clear();
    try
    {
        return BuildKey(settings, item, error, headerText, plainText, htmlText);
    }
    catch (const std::exception&)
    {
        error = u"Out of memory.";
        return false;
    }
}

bool IsHeaderInList(const std::vector<std::u16string>& headerNames, const std::string& name)
{
    const std::u16string wide = NarrowToWide(name, 65001, 65001);
    for (const std::u16string& entry : headerNames)
        if (CompareNoCaseW(wide, entry) == 0)
            return true;
    return false;
}

bool IsAttachmentInList(const std::vector<std::u16string>& attachmentNames, const std::u16string& name)
{
    for (const std::u16string& entry : attachmentNames)
        if (CompareNoCaseW(name, entry) == 0)
            return true;
    return false;
}
