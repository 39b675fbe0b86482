#pragma once
// Byte streams saved to files and read as text.

#include "platform/sequential_stream.h"

#include <string>

// Writes the header, the stream's bytes and the trailer into the file, which takes its new
// content only when all of it was written. False for a null stream or a failed read or write.
[[nodiscard]] bool SaveStreamToFile(ISequentialStream* stream, const std::u16string& path, const std::string& header,
                      const std::string& trailer);

// Appends the stream's bytes, read in blocks of up to 1024, as UTF-16 units (low byte first)
// to the text; each block is taken up to its first zero unit. The last read's result
// (E_POINTER for a null stream).
HRESULT ReadStreamAsUtf16(ISequentialStream* stream, std::u16string& text);

// Appends the stream's bytes to the byte string; each block is taken up to its first zero byte.
HRESULT ReadStreamBytes(ISequentialStream* stream, std::string& bytes);

// The stream's bytes (ReadStreamBytes) as text in the code page, 65001 when it is not valid.
void ReadStreamAsText(ISequentialStream* stream, std::u16string& text, int codePage);
