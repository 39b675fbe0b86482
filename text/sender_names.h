// The display name of a sender text such as "\"Name\" <address>", "address (Comment)" or "<address>".
//
// A name before an angle address wins over the address, a comment in parentheses wins over an address
// without name, an address alone in angle brackets comes back without them, the quotes around a display
// name are removed, and everything from "(by way of " on is ignored. A backslash takes the meaning from
// the character after it.
#pragma once
#include <string>

// The display name of the bytes (up to their first NUL); empty for an empty text.
std::string GetSenderNameA(const std::string& sender);

// The same in place in a NUL-terminated buffer, which never grows; returns the buffer, null for null.
char* ExtractDisplayNameInPlaceA(char* sender);
char16_t* ExtractDisplayNameInPlace(char16_t* sender);
