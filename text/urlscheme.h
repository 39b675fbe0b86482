// Whether a text starts with one of the URL schemes that mail text links use.
#pragma once

#include <string>

// True when the text begins, ignoring the case of ASCII letters, with "http:", "https:",
// "mailto:", "ftp:", "file:", "news:", "nntp:", "gopher:", "telnet:", "wais:", "mid:" or "cid:".
bool HasUrlScheme(const std::u16string& text);
