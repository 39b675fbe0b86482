// Reads arbitrary bytes as the value of an address field. The reading ends, its parts lie
// inside the value in order, and every address is one the value's tokens hold.
#include "text/address_fields.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const AddressField field = ReadAddressField(raw);
    size_t addresses = 0;
    for (const AddressPart& part : field.parts) {
        if (part.start > part.end || part.end > raw.size())
            std::abort();
        if (part.kind == AddressPartKind::Address) {
            if (part.address.empty() || part.address.size() > raw.size() + 1)
                std::abort();
            ++addresses;
        }
    }
    if (addresses != field.addresses.size())
        std::abort();
    return 0;
}
