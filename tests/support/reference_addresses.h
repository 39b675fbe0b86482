// The addresses another mail parser (GMime's) reads in an address field, for the tests that
// hold the preview's reading against it. Built only where GMime is installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Every mailbox's address in the raw value, in order, the members of groups included; none when
// the parser is not built in or cannot read the value.
std::optional<std::vector<std::string>> ReferenceAddresses(const std::string& raw);

// How the reference reads a value: as the grammar has it, or mending what it can as mail readers do.
enum class ReferenceMode { Strict, Lenient };

struct ReferenceMailbox
{
    std::string address;     // as the parser gives it (a domain in its Unicode form)
    std::string asciiDomain; // the same with the domain in its ASCII (punycode) form
};

// Every mailbox of the raw value in the given mode; none when the parser is not built in or
// reads no list.
std::optional<std::vector<ReferenceMailbox>> ReferenceMailboxes(const std::string& raw, ReferenceMode mode);
