#pragma once

#include <cstdint>
#include <string>

// One header field of a message part.
struct STR_MIME_HEADER
{
    std::string name;        // the field name as written (case kept)
    std::string value;       // the raw value: unfolded with CR LF TAB, encoded words left encoded
    std::int16_t changes = 0; // 0 for a field read from the file; grows with every change made by SetHeader
};
