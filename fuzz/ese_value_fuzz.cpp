// libFuzzer target over the decoding of stored column values: compressed values (7-bit ASCII,
// 7-bit Unicode, Xpress) and multi-valued columns. The first byte picks what is decoded; the
// rest is the stored value, in a buffer of exactly its size.
#include "platform/esevalue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view stored(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::string plain;
        EseDecodeResult result = DecompressEseValue(stored, plain);
        if (result != EseDecodeResult::Ok && !plain.empty())
            std::abort();
        // Xpress gives exactly the size its header declares.
        if (result == EseDecodeResult::Ok && !stored.empty() &&
            static_cast<unsigned char>(stored[0]) == 0x18 &&
            plain.size() != (static_cast<size_t>(static_cast<unsigned char>(stored[1])) |
                             (static_cast<size_t>(static_cast<unsigned char>(stored[2])) << 8)))
            std::abort();
        break;
    }
    default: {
        std::vector<STR_ESE_MULTI_ITEM> items;
        const EseMultiLayout layout = data[0] % 3 == 1 ? EseMultiLayout::Offsets : EseMultiLayout::TwoValues;
        if (SplitEseMultiValue(stored, layout, items))
            for (const STR_ESE_MULTI_ITEM& item : items)
                if (item.bytes.data() < stored.data() ||
                    item.bytes.data() + item.bytes.size() > stored.data() + stored.size())
                    std::abort();
        break;
    }
    }
    return 0;
}
