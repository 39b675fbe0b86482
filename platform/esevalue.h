// Column values as the database engine stores them: compressed values and multi-valued columns.
// Everything here works on bytes already read from a page and never reads past them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class EseDecodeResult {
    Ok,
    UnknownCompression, // the header byte names a compression this reader does not know
    Damaged,            // a length or a back reference does not fit the bytes there are
};

// Decompresses a value stored compressed. Its first byte says how: 7-bit ASCII (0x08 to 0x0f),
// 7-bit Unicode (0x10 to 0x17), where the low three bits give the bits used in the last byte
// less one, or the LZ77 form of Xpress (0x18), followed by the size it decompresses to
// (16 bits) and the compressed stream.
EseDecodeResult DecompressEseValue(std::string_view stored, std::string& plain);

// One value of a multi-valued column: its stored bytes, and whether they are the identifier of
// a long value kept in the table's long-value tree rather than the value itself.
struct STR_ESE_MULTI_ITEM
{
    std::string_view bytes;
    bool separated = false;
};

enum class EseMultiLayout {
    Offsets,   // an array of 16-bit offsets, one per value, then the values
    TwoValues, // the first value's size in one byte, the first value, the second value
};

// Splits a multi-valued column's stored bytes into its values; false when the offsets do not
// fit the bytes.
bool SplitEseMultiValue(std::string_view stored, EseMultiLayout layout,
                        std::vector<STR_ESE_MULTI_ITEM>& items);
