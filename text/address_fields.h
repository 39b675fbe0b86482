// An address field (From, Sender, Reply-To, To, Cc, ...) read from its raw value as the mail
// syntax reads it, for the lines that show the field.
//
// The value is cut into its tokens first: quoted strings with their escapes, comments with the
// comments they nest, domain literals, words, and the specials ("<", ">", "@", ".", ",", ";",
// ":"). Only then are mailboxes and groups read from the tokens, so that nothing a quoted string
// or a comment holds (a ">", an "@", a "<...>") ends or starts anything: a comment may stand
// around the local part and the domain inside the angle brackets and hold ">", and the address
// is still the one a mail reader replies to.
//
// Each mailbox's address is its addr-spec as the grammar reads it: the local part and the
// domain without the comments, blanks and folds around their words and dots (a quoted local
// part and a domain literal stay as written, the literal without its blanks); an obsolete
// route is left out. Encoded words are never decoded here: they are what the shown text
// decodes, among the words of names.
//
// Values no mailer writes are read as mail readers read them: of "text <a@b> <c@d>" each angle
// address is a mailbox; words written before an addr-spec that an angle address follows are the
// angle address's name. Where a reader would take a lone word without "@" for a local address,
// this reader leaves it text: an entry is an address only with an "@" or within angle brackets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class AddressPartKind
{
    Text,    // words, blanks, separators and what the grammar does not read: raw bytes
    Quoted,  // a quoted string of a name (its quotes included): raw bytes
    Comment, // a comment (its parentheses included): raw bytes
    Address, // a mailbox's address
};

struct AddressPart
{
    AddressPartKind kind = AddressPartKind::Text;
    // Where the part stands in the raw value, in bytes; for an address, from its first token
    // to its last (the brackets included).
    size_t start = 0;
    size_t end = 0;
    std::string address; // an address's addr-spec as read (bytes of the raw value's encoding)
    bool angle = false;  // an address written in angle brackets
    bool apart = false;  // shown after an address: stands apart from what precedes it
};

struct AddressField
{
    // The value in the order it is shown: the raw value's parts, where each address stands for
    // the tokens it was read from, and the comments (and stray text) written among those tokens
    // follow it, so that the address can be shown as one piece with its names beside it.
    std::vector<AddressPart> parts;
    // Each mailbox's address, in order, the members of groups included.
    std::vector<std::string> addresses;
};

AddressField ReadAddressField(std::string_view raw);
