/*
 * Decodes column values stored compressed and splits multi-valued columns into their values.
 * DecompressEseValue picks the decoder from the header byte's scheme. Each decoder appends to
 * plain and checks every read against the stored bytes, returning Damaged instead of reading past
 * them. SplitEseMultiValue only cuts views into the stored bytes, so its items live only as long
 * as those bytes.
 */
#include "platform/esevalue.h"

namespace {

// The compression scheme is the header byte's upper five bits.
constexpr unsigned kScheme7BitAscii = 1;
constexpr unsigned kScheme7BitUnicode = 2;
constexpr unsigned kSchemeXpress = 3;

// No half byte is pending: the next extended length takes a new byte's low four bits, and the one
// after that takes the same byte's high four bits.
constexpr size_t kNoHalfByte = static_cast<size_t>(-1);

unsigned Byte(std::string_view bytes, size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]);
}

uint32_t LittleEndian16(std::string_view bytes, size_t offset)
{
    return Byte(bytes, offset) | (Byte(bytes, offset + 1) << 8);
}

uint32_t LittleEndian32(std::string_view bytes, size_t offset)
{
    return LittleEndian16(bytes, offset) | (LittleEndian16(bytes, offset + 2) << 16);
}

// A stream of 7-bit values, lowest bits first. Every bit of the stream is a whole value: the
// header's count of bits used in the last byte must leave no partial value.
EseDecodeResult DecodeSevenBit(std::string_view stored, bool unicode, std::string& plain)
{
    const size_t packed = stored.size() - 1;
    if (packed == 0)
        return EseDecodeResult::Damaged;
    const unsigned lastBits = (Byte(stored, 0) & 7) + 1;
    // Example: two packed bytes with low header bits 5 give 8 + 6 = 14 bits, which is two values;
    // low bits 6 would give 15 bits, not a whole count, so the value is Damaged.
    const size_t bits = (packed - 1) * 8 + lastBits;
    if (bits % 7 != 0)
        return EseDecodeResult::Damaged;
    const size_t count = bits / 7;
    plain.reserve(unicode ? count * 2 : count);
    uint32_t buffer = 0;
    unsigned buffered = 0;
    size_t next = 1;
    for (size_t i = 0; i < count; ++i) {
        // A byte is pulled in only when fewer than seven bits are buffered, so at most 14 bits are
        // ever held.
        if (buffered < 7) {
            if (next >= stored.size())
                return EseDecodeResult::Damaged;
            buffer |= Byte(stored, next++) << buffered;
            buffered += 8;
        }
        plain += static_cast<char>(buffer & 0x7f);
        // The Unicode output is UTF-16 little-endian, so each 7-bit character gets a zero high
        // byte.
        if (unicode)
            plain += '\0';
        buffer >>= 7;
        buffered -= 7;
    }
    return EseDecodeResult::Ok;
}

// The LZ77 form of Xpress: 32-bit flag words, one bit per item from the highest; a clear bit
// is a literal byte, a set bit a 16-bit match (length in the low three bits, distance less
// one above them) whose length may continue in a shared half byte, a byte, then 16 or 32 bits.
EseDecodeResult DecodeXpress(std::string_view stored, std::string& plain)
{
    // Decoding stops once plain reaches the 16-bit size that follows the header byte, even if flag
    // bits or input remain.
    if (stored.size() < 3)
        return EseDecodeResult::Damaged;
    const size_t size = LittleEndian16(stored, 1);
    const std::string_view input = stored.substr(3);
    plain.reserve(size);
    size_t position = 0;
    uint32_t flags = 0;
    int flagCount = 0;
    size_t halfByte = kNoHalfByte;
    while (plain.size() < size) {
        if (flagCount == 0) {
            if (input.size() - position < 4)
                return EseDecodeResult::Damaged;
            flags = LittleEndian32(input, position);
            position += 4;
            flagCount = 32;
        }
        --flagCount;
        if ((flags & (1u << flagCount)) == 0) {
            if (position >= input.size())
                return EseDecodeResult::Damaged;
            plain += input[position++];
            continue;
        }
        if (input.size() - position < 2)
            return EseDecodeResult::Damaged;
        const uint32_t match = LittleEndian16(input, position);
        position += 2;
        size_t length = match & 7;
        // Example: match 0x0011 gives length field 1 and distance 2 + 1 = 3, so 1 + 3 = 4 bytes
        // are copied from three bytes back.
        const size_t distance = (match >> 3) + 1;
        if (length == 7) {
            if (halfByte == kNoHalfByte) {
                if (position >= input.size())
                    return EseDecodeResult::Damaged;
                length = Byte(input, position) & 15;
                halfByte = position++;
            } else {
                length = Byte(input, halfByte) >> 4;
                halfByte = kNoHalfByte;
            }
            if (length == 15) {
                if (position >= input.size())
                    return EseDecodeResult::Damaged;
                length = Byte(input, position++);
                if (length == 255) {
                    if (input.size() - position < 2)
                        return EseDecodeResult::Damaged;
                    length = LittleEndian16(input, position);
                    position += 2;
                    // A zero here means a 32-bit length follows. Either value is the match length
                    // less 3, and subtracting 22 then adding back 15, 7 and 3 restores it.
                    if (length == 0) {
                        if (input.size() - position < 4)
                            return EseDecodeResult::Damaged;
                        length = LittleEndian32(input, position);
                        position += 4;
                    }
                    if (length < 15 + 7)
                        return EseDecodeResult::Damaged;
                    length -= 15 + 7;
                }
                length += 15;
            }
            length += 7;
        }
        length += 3;
        // Inside the loop plain.size() is below size, so the subtraction cannot wrap. A match that
        // reaches before the output's start or past the declared size is Damaged.
        if (distance > plain.size() || length > size - plain.size())
            return EseDecodeResult::Damaged;
        // The copy goes byte by byte so that an overlapping match repeats fresh output: distance 1
        // with length 5 repeats the last byte five times.
        for (size_t i = 0; i < length; ++i) {
            const char copied = plain[plain.size() - distance];
            plain += copied;
        }
    }
    return EseDecodeResult::Ok;
}

} // namespace

EseDecodeResult DecompressEseValue(std::string_view stored, std::string& plain)
{
    plain.clear();
    if (stored.empty())
        return EseDecodeResult::Damaged;
    EseDecodeResult result;
    switch (Byte(stored, 0) >> 3) {
    case kScheme7BitAscii:
        result = DecodeSevenBit(stored, false, plain);
        break;
    case kScheme7BitUnicode:
        result = DecodeSevenBit(stored, true, plain);
        break;
    case kSchemeXpress:
        // Only the exact byte 0x18 is Xpress; scheme 3 with any low bits set counts as unknown.
        result = Byte(stored, 0) == (kSchemeXpress << 3) ? DecodeXpress(stored, plain)
                                                         : EseDecodeResult::UnknownCompression;
        break;
    default:
        result = EseDecodeResult::UnknownCompression;
        break;
    }
    if (result != EseDecodeResult::Ok)
        plain.clear();
    return result;
}

bool SplitEseMultiValue(std::string_view stored, EseMultiLayout layout,
                        std::vector<STR_ESE_MULTI_ITEM>& items)
{
    items.clear();
    if (layout == EseMultiLayout::TwoValues) {
        // The second value is everything after the first, and it may be empty.
        if (stored.empty() || 1 + Byte(stored, 0) > stored.size())
            return false;
        const size_t first = Byte(stored, 0);
        items.push_back({stored.substr(1, first), false});
        items.push_back({stored.substr(1 + first), false});
        return true;
    }
    constexpr uint32_t kSeparated = 0x8000;
    constexpr uint32_t kOffsetMask = 0x7fff;
    if (stored.size() < 2)
        return false;
    // The first value starts right after the offset array, so the first offset also gives the
    // array's size in bytes.
    const size_t arraySize = LittleEndian16(stored, 0) & kOffsetMask;
    if (arraySize < 2 || arraySize % 2 != 0 || arraySize > stored.size())
        return false;
    const size_t count = arraySize / 2;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t entry = LittleEndian16(stored, 2 * i);
        const size_t start = entry & kOffsetMask;
        // Example: 10 bytes with entries 0x0004 and 0x8007 hold bytes 4 to 7 and then, marked
        // separated, bytes 7 to 10.
        const size_t end = i + 1 < count ? (LittleEndian16(stored, 2 * i + 2) & kOffsetMask) : stored.size();
        // No partial list is left when an offset points into the array, goes backwards or runs
        // past the bytes.
        if (start < arraySize || start > end || end > stored.size()) {
            items.clear();
            return false;
        }
        items.push_back({stored.substr(start, end - start), (entry & kSeparated) != 0});
    }
    return true;
}
