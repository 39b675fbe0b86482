#include "support/reference_addresses.h"

#ifdef PRVX_HAVE_GMIME
#include <gmime/gmime.h>

namespace {

void CollectAddresses(InternetAddressList* list, std::vector<std::string>& addresses)
{
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            CollectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), addresses);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            const char* text = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
            addresses.emplace_back(text != nullptr ? text : "");
        }
    }
}

} // namespace

std::optional<std::vector<std::string>> ReferenceAddresses(const std::string& raw)
{
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
    InternetAddressList* list = internet_address_list_parse(nullptr, raw.c_str());
    if (list == nullptr)
        return std::nullopt;
    std::vector<std::string> addresses;
    CollectAddresses(list, addresses);
    g_object_unref(list);
    return addresses;
}

#else

std::optional<std::vector<std::string>> ReferenceAddresses(const std::string&)
{
    return std::nullopt;
}

#endif
