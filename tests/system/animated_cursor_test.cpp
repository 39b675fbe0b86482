// The frame walk of animated cursors: the first frame of a well-formed file, and nothing, never
// a read past the bytes, for every malformed one (an odd last chunk without its pad byte, sizes
// past the end, every prefix of a good file).
#include "system/animated_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Little32(uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

enum class Pad { Even, Missing };

std::string Chunk(const std::string& id, const std::string& data, Pad pad = Pad::Even)
{
    std::string chunk = id + Little32(static_cast<uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0 && pad == Pad::Even)
        chunk += '\0';
    return chunk;
}

std::string Riff(const std::string& form)
{
    return "RIFF" + Little32(static_cast<uint32_t>(form.size())) + form;
}

const std::string kHeader = Little32(36) + Little32(1) + Little32(1) + std::string(16, '\0') + Little32(10) + Little32(1);
const std::string kFrame = "first frame"; // the walk hands the frame on without reading it
const std::string kGood = Riff("ACON" + Chunk("anih", kHeader) + Chunk("LIST", "INFO" + Chunk("INAM", "odd")) +
                               Chunk("LIST", "fram" + Chunk("icon", kFrame) + Chunk("icon", "second")));

// Each case in a buffer of its own size, so that a read past its end is one past the allocation.
std::string_view Walk(const std::string& bytes, std::string& copy)
{
    copy = bytes;
    copy.shrink_to_fit();
    return FirstCursorFrame(copy);
}

} // namespace

TEST(AnimatedCursor, TheFirstFrameOfAWellFormedFile)
{
    std::string copy;
    EXPECT_EQ(Walk(kGood, copy), kFrame);
    // Rate and sequence chunks after the frames, an odd-sized frame with its pad byte.
    EXPECT_EQ(Walk(Riff("ACON" + Chunk("LIST", "fram" + Chunk("icon", "odd")) + Chunk("rate", Little32(5))), copy),
              "odd");
    // Anything that is no animated cursor is handed on unchanged.
    EXPECT_EQ(Walk("\0\0\2\0picture", copy), std::string_view("\0\0\2\0picture"));
}

TEST(AnimatedCursor, MalformedFilesHaveNoFrame)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // An odd-sized last chunk without its pad byte, wherever it ends the data.
        {"odd header alone", Riff("ACON" + Chunk("anih", kHeader + "x", Pad::Missing))},
        {"odd title alone", Riff("ACON" + Chunk("INAM", "abc", Pad::Missing))},
        {"odd chunk ending the frame list", Riff("ACON" + Chunk("anih", kHeader) +
                                                 Chunk("LIST", "fram" + Chunk("junk", "abc", Pad::Missing)))},
        {"no frame", Riff("ACON" + Chunk("anih", kHeader) + Chunk("LIST", "fram"))},
        {"nothing in it", Riff("ACON")},
        {"sizes past the end", "RIFF" + Little32(0x7FFFFFFF) + "ACONLIST" + Little32(0xFFFFFFF0)},
        {"a chunk size past the end", Riff("ACON" + Chunk("LIST", "fram" + std::string("icon") + Little32(1000)))},
    };
    for (const auto& test : cases) {
        std::string copy;
        EXPECT_TRUE(Walk(test.bytes, copy).empty()) << test.name;
    }
    // Every prefix of a good file: the frame or nothing, and a frame only once it is whole.
    for (size_t length = 0; length < kGood.size(); ++length) {
        std::string copy;
        const std::string_view frame = Walk(kGood.substr(0, length), copy);
        EXPECT_TRUE(frame.empty() || frame == kFrame || (length < 12 && frame.size() == length)) << length;
    }
}
