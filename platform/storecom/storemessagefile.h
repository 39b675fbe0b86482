// What the store interface tells of one message file: its sender and recipients for display,
// its subject with and without reply prefixes, its sent and received times, priority and size,
// all read from the raw header block (texts in UTF-8).
#pragma once

#include <cstdint>
#include <string>

struct STR_MESSAGE_FILE_PROPS
{
    std::string displayFrom;
    std::string displayTo;
    std::string subject;
    std::string normalSubject;
    int64_t sentTime = 0;     // seconds since 1970, 0 when unknown
    int64_t receivedTime = 0; // from the first Received field; the sent time when there is none
    uint32_t priority = 3;    // 1 high, 3 normal, 5 low
    uint64_t size = 0;
};

// False when the file cannot be read.
[[nodiscard]] bool ReadMessageFileProps(const std::string& path, STR_MESSAGE_FILE_PROPS& props);

// The display form of an address list: each address's name, or the address itself when it has
// none, joined by "; ".
std::string DisplayAddresses(const std::string& decoded);

// The subject without its leading "Re:", "Fw:" and "Fwd:" prefixes.
std::string NormalSubject(const std::string& subject);

// The message id that a store file's name carries: the hexadecimal digits after the first "-"
// of its title; false when the name has no "-" or no digit follows it.
bool MessageIdFromFileName(const std::string& fileName, uint32_t& messageId);
