/*
 * Flattens a raw address list into mailboxes by parsing it with GMime. ReferenceMailboxes chooses
 * strict or loose address compliance, parses, then walks the result, descending into groups.
 * ReferenceAddresses keeps only each mailbox's address, parsed loosely. Without GMime both
 * functions always return nullopt, the same answer as a failed parse.
 */
#include "support/reference_addresses.h"

#ifdef PRVX_HAVE_GMIME
#include <gmime/gmime.h>

namespace {

void InitialiseOnce()
{
    // The static local's initialiser runs g_mime_init once per process, even with concurrent
    // callers, before any parser options are created.
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}

// Recursing into group members means "g: a@x, b@y;" adds its two mailboxes in order and no entry
// for the group itself; entries of other kinds are skipped, and null strings are stored as empty.
void CollectMailboxes(InternetAddressList* list, std::vector<ReferenceMailbox>& mailboxes)
{
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            CollectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), mailboxes);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            InternetAddressMailbox* mailbox = INTERNET_ADDRESS_MAILBOX(address);
            const char* text = internet_address_mailbox_get_addr(mailbox);
            const char* ascii = internet_address_mailbox_get_idn_addr(mailbox);
            mailboxes.push_back({text != nullptr ? text : "", ascii != nullptr ? ascii : ""});
        }
    }
}

} // namespace

std::optional<std::vector<ReferenceMailbox>> ReferenceMailboxes(const std::string& raw, ReferenceMode mode)
{
    InitialiseOnce();
    GMimeParserOptions* options = g_mime_parser_options_new();
    g_mime_parser_options_set_address_compliance_mode(
        options, mode == ReferenceMode::Strict ? GMIME_RFC_COMPLIANCE_STRICT : GMIME_RFC_COMPLIANCE_LOOSE);
    InternetAddressList* list = internet_address_list_parse(options, raw.c_str());
    g_mime_parser_options_free(options);
    if (list == nullptr)
        return std::nullopt;
    std::vector<ReferenceMailbox> mailboxes;
    CollectMailboxes(list, mailboxes);
    // The list is released only after each mailbox's text has been copied into the vector.
    g_object_unref(list);
    return mailboxes;
}

std::optional<std::vector<std::string>> ReferenceAddresses(const std::string& raw)
{
    // Loose compliance is used, so the addresses come from the lenient parse.
    const auto mailboxes = ReferenceMailboxes(raw, ReferenceMode::Lenient);
    if (!mailboxes)
        return std::nullopt;
    std::vector<std::string> addresses;
    for (const ReferenceMailbox& mailbox : *mailboxes)
        addresses.push_back(mailbox.address);
    return addresses;
}

#else

std::optional<std::vector<ReferenceMailbox>> ReferenceMailboxes(const std::string&, ReferenceMode)
{
    return std::nullopt;
}

std::optional<std::vector<std::string>> ReferenceAddresses(const std::string&)
{
    return std::nullopt;
}

#endif
