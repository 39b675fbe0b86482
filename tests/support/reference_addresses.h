// The addresses another mail parser (GMime's) reads in an address field, for the tests that
// hold the preview's reading against it. Built only where GMime is installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Every mailbox's address in the raw value, in order, the members of groups included; none when
// the parser is not built in or cannot read the value.
std::optional<std::vector<std::string>> ReferenceAddresses(const std::string& raw);
