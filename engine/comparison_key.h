// The comparison key of one message file: the four fingerprints (headers, attachments, body
// texts or Message-Id, folder), their wrapping sum, and a strong digest of the same material.
#pragma once

#include "engine/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CMimeMessage;

// The settings the key reads, named and defaulted as the application's settings mirror holds them.
struct STR_KEY_SETTINGS {
    int16_t m_nMethod = 0;                     // 1 Light (by Message-Id), any other value Standard
    bool m_bCrossFoldersComparison = true;     // false: the folder id joins the key
    int32_t m_nHeadersCompare = 2;             // 0 all, 1 all except listed, 2 only listed, 3 none
    int16_t m_nHeaderCriteria = 2;             // 0 content, 1 name, 2 both
    std::vector<std::u16string> m_HeaderNames; // the lines of "Headers.lst"
    bool m_bTrimTextLeading = false;
    bool m_bTrimTextTrailing = false;
    int16_t m_nTextPartsCompare = 2;           // 0 plain text, 1 HTML, 2 both
    int16_t m_nAlternativeCriteriaLight = 0;   // 1: Light keys a message without Message-Id by its bodies
    int32_t m_nAttachmentsCompare = 0;         // 0 all, 1 all except listed, 2 only listed, 3 none
    int16_t m_nAttachmentCriteria = 2;         // 0 content, 1 name, 2 both
    std::vector<std::u16string> m_AttachmentNames; // the lines of "Attachments.lst"
    std::u16string m_strTempFolder;            // where the reader saves the message's parts
};

// Why a message has no usable key. The load failures and KeyNoMessageId keep the texts the
// error log has always shown; their codes tell a missing or unreadable file from one the reader
// could not take.
enum KeyStatus : int32_t {
    KeyOk = 0,
    KeyLoadFailed = 1,            // "Loading message into the buffer failed."
    KeyNoMessageId = 2,           // "No message-id." (Light method without the alternative)
    KeyNothingCompared = 3,       // the settings leave nothing of this message to compare
    KeyAttachmentNotSaved = 4,    // a compared attachment was not saved by the reader
    KeyAttachmentUnreadable = 5,  // a compared attachment's saved file cannot be read
    KeyOutOfMemory = 6,           // "Out of memory."
    KeyFailed = 7,                // any other failure while keying
    KeyFileMissing = 8,           // "Loading message into the buffer failed.": the file is gone
    KeyFileUnreadable = 9,        // "Loading message into the buffer failed.": no permission to read it
};

// The outcome of keying one message: true when keyed; otherwise the code and the text that the
// error log shows after "Error: ".
struct STR_KEY_RESULT {
    KeyStatus Status = KeyOk;
    std::u16string Description;

    explicit operator bool() const { return Status == KeyOk; }
};

// Keys the message file at item.FilePath (item.FolderId is used when folders are not compared
// with each other). Fills the fingerprints, the key, the digest, MessageIdHeader and PriorityText,
// and From, Subject, To, SentDate and ReceivedDate where they are empty. A result that is not
// KeyOk says why the key is not to be used. A message of which the settings compare nothing (no
// header line, no attachment and no body text of the compared kind, or no Message-Id in the
// Light method with its bodies empty) gives KeyNothingCompared: such messages would all be
// equal to each other. The optional outputs receive the compared header text and the untrimmed
// plain-text and HTML bodies. Every file the reader saved is deleted again.
STR_KEY_RESULT BuildComparisonKey(const STR_KEY_SETTINGS& settings, STR_FILE_ITEM& item,
                                  std::string* headerText = nullptr, std::u16string* plainText = nullptr,
                                  std::u16string* htmlText = nullptr);

// Whether a header name (UTF-8 bytes) is in the header-name list, without regard to case.
bool IsHeaderInList(const std::vector<std::u16string>& headerNames, const std::string& name);

// Whether an attachment name is in the attachment-name list, without regard to case in any script
// (Unicode's full case folding).
bool IsAttachmentInList(const std::vector<std::u16string>& attachmentNames, std::u16string_view name);

// What one body text of a loaded message gives the key: crc, the CRC-32 of the low bytes of all
// its units, in non-negative form (0 for an empty text), and to the digest (through add, in order)
// the tag, the text's length in bytes (8 bytes, host order) and its UTF-16 units. Where the text
// is made of more than one text part, where they join inside it goes to the digest after the units
// (tag 'j', the length in bytes, each join as an 8-byte unit offset) and the CRC of those bytes,
// non-negative, is added to crc.
// The text is the message's HTML or plain text, its leading and trailing white space cut as asked.
// visible, when given, tells whether the text (uncut) has a unit other than white space.
// A message whose load left the texts unmade gives it from its text parts' bytes: read where they
// lie when every byte is ASCII in a code page that reads it as itself (a text's units are then its
// bytes); else decoded once when they are no more than pieceBytes bytes, else in pieces of about
// pieceBytes bytes twice (once to find its length and ends), never whole.
// True when the text (cut) is not empty.
bool AddBodyTextMaterial(const CMimeMessage& message, bool html, bool trimLeading, bool trimTrailing, char tag,
                         const std::function<void(const void*, std::size_t)>& add, int32_t& crc,
                         std::size_t pieceBytes = 65536, bool* visible = nullptr);
