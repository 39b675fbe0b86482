#pragma once

#include "store/mime_message.h"

#include <string>
#include <vector>

// Adds header lines to a part the way the reader does.
inline void AddLines(CMimeMessage& message, CMimePart& part, const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
    {
        STR_HEADER_LINE info;
        message.ClassifyHeaderLine(line, part, info);
        message.AddHeaderLine(line, part, info);
    }
}
