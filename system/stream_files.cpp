/*
 * Pulls ISequentialStream data through one block reader into a replacement file, a UTF-16 string
 * or a byte string. ReadBlocks owns the loop and the result codes, and each public function only
 * supplies a taker that consumes one block. A taker that gives false, after a failed write or a
 * thrown allocation, ends the loop with E_OUTOFMEMORY.
 */
#include "system/stream_files.h"

#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "text/codepage.h"

#include <functional>
#include <string_view>

namespace {

constexpr std::uint32_t kBlock = 1024;

// Reads the stream block by block and hands every block read to the taker, until a read
// gives no bytes, fails or reports the end; the last read's result. A taker that gives false
// stops the reading.
HRESULT ReadBlocks(ISequentialStream* stream, const std::function<bool(std::string_view)>& take)
{
    if (stream == nullptr)
        return E_POINTER;
    char buffer[kBlock];
    while (true) {
        std::uint32_t read = 0;
        const HRESULT result = stream->Read(buffer, kBlock, &read);
        if (result < 0)
            return result;
        // A count larger than the buffer is reported as STG_E_READFAULT instead of being used.
        if (read > kBlock)
            return STG_E_READFAULT;
        if (read > 0 && !take(std::string_view(buffer, read)))
            return E_OUTOFMEMORY;
        // A success code other than S_OK, such as S_FALSE at the end, ends the loop after its
        // bytes are taken, and that code is returned as it is.
        if (read == 0 || result != S_OK)
            return result;
    }
}

} // namespace

bool SaveStreamToFile(ISequentialStream* stream, const std::u16string& path, const std::string& header,
                      const std::string& trailer)
{
    if (stream == nullptr || path.empty())
        return false;
    CReplacementFile file(ToNativePath(path));
    if (!file.IsOpen() || !file.Write(header))
        return false;
    // A failed write makes the taker give false, so ReadBlocks returns E_OUTOFMEMORY and Commit is
    // never reached.
    const HRESULT result = ReadBlocks(stream, [&file](std::string_view block) { return file.Write(block); });
    return result >= 0 && file.Write(trailer) && file.Commit();
}

HRESULT ReadStreamAsUtf16(ISequentialStream* stream, std::u16string& text)
{
    std::string pending;
    return ReadBlocks(stream, [&text, &pending](std::string_view block) {
        try {
            pending.append(block);
            const std::size_t units = pending.size() / 2;
            std::size_t i = 0;
            for (; i < units; ++i) {
                // Bytes pair low byte first: 'A',0 gives u'A'; with 'A',0,'B' the 'B' waits in
                // pending for its high byte.
                const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(pending[2 * i]) |
                                                            (static_cast<unsigned char>(pending[2 * i + 1]) << 8));
                if (unit == 0)
                    break;
                text += unit;
            }
            // A block ends at its first zero unit; an odd byte waits for the next block.
            pending = i < units ? std::string() : pending.substr(units * 2);
            return true;
        } catch (...) {
            return false;
        }
    });
}

HRESULT ReadStreamBytes(ISequentialStream* stream, std::string& bytes)
{
    return ReadBlocks(stream, [&bytes](std::string_view block) {
        try {
            bytes.append(block.substr(0, block.find('\0')));
            return true;
        } catch (...) {
            return false;
        }
    });
}

void ReadStreamAsText(ISequentialStream* stream, std::u16string& text, int codePage)
{
    std::string bytes;
    // The read's result is not checked, so bytes read before a failure are still converted.
    ReadStreamBytes(stream, bytes);
    try {
        text = NarrowToWide(bytes, IsValidCodePage(codePage) ? codePage : kCodePageUtf8, kCodePageUtf8);
    } catch (...) {
        text.clear();
    }
}
