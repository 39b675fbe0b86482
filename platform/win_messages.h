#pragma once
// The system's message texts for error codes (the stand-in for FormatMessage's system table).

#include <cstdint>
#include <string>

// The English text of a Windows error code, empty for a code without a text here.
std::u16string SystemErrorMessage(uint32_t code);
