#include "system/animated_cursor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

uint32_t Little32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The chunk of the given id among the RIFF chunks of the bytes (each an id, a 32-bit size and
// the data, padded to an even size); empty when there is none or a size runs past the end. The
// last chunk may lack its pad byte: the walk ends there, never past the bytes.
std::string_view FindChunk(std::string_view chunks, std::string_view id)
{
    size_t at = 0;
    while (chunks.size() - at >= 8) {
        const size_t left = chunks.size() - at - 8;
        const uint32_t size = Little32(chunks, at + 4);
        if (size > left)
            return {};
        if (chunks.substr(at, 4) == id)
            return chunks.substr(at + 8, size);
        const size_t padded = static_cast<size_t>(size) + (size & 1u);
        if (padded >= left)
            return {};
        at += 8 + padded;
    }
    return {};
}

} // namespace

std::string_view FirstCursorFrame(std::string_view bytes)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "ACON")
        return bytes;
    const size_t formSize = std::min<size_t>(Little32(bytes, 4), bytes.size() - 8); // from "ACON" on
    if (formSize < 4)
        return {};
    std::string_view chunks = bytes.substr(12, formSize - 4);
    while (!chunks.empty()) {
        const std::string_view list = FindChunk(chunks, "LIST");
        if (list.size() < 4)
            return {};
        if (list.substr(0, 4) == "fram")
            return FindChunk(list.substr(4), "icon");
        // Another list (the title and author): look on after it.
        const size_t next = static_cast<size_t>(list.data() + list.size() - chunks.data()) + (list.size() & 1u);
        chunks = next < chunks.size() ? chunks.substr(next) : std::string_view();
    }
    return {};
}
