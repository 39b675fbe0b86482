#pragma once

#include <cstdint>
#include <string>

// Records of the mail client's own message store that the message model fills or reads.

// A stored message of the mail client.
struct STR_MAIL_ITEM
{
    std::uint32_t start = 0;  // offset in the mailbox file
    std::uint32_t length = 0; // bytes in the mailbox file
    std::uint32_t date = 0;   // seconds since 1970
    std::u16string uidl;      // X-UIDL
    std::u16string from;
    std::u16string subject;
    std::u16string to;
    std::u16string cc;
    std::u16string bcc;
    char16_t previewFirst[121] = {};
    char16_t previewSecond[121] = {};
    std::u16string path; // the message file
};

// A mailbox of the mail client.
struct STR_MAIL_FOLDER
{
    std::u16string mailboxPath;
    std::u16string indexPath;
};

// The editor's compose options.
struct STR_COMPOSE_OPTIONS
{
    std::int16_t explicitFormat = 0;
    std::int16_t html = 0;
    std::int16_t bothForms = 0;
    std::int16_t simpleFormat = 0;
    std::uint32_t boundaryNumber = 0;
    std::uint32_t contentIdNumber = 0;
    std::int32_t codePage = 0;
    std::uint8_t wantPlain = 0;
    std::uint8_t wantHtml = 0;
};
