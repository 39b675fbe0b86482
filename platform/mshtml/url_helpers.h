// Text helpers for the addresses found in HTML: the scheme-and-server prefix of a parsed URL,
// the look of a mail address, and matching a URL against allowed prefixes.
#pragma once

#include "text/urlscheme.h"

#include <cstdint>
#include <string>
#include <vector>

// One parsed URL. Scheme codes: 0 ftp, 1 http, 2 https, 3 gopher, 4 file, 5 mailto, 6 news,
// 7 nntp, 8 telnet, 9 wais, 10 mid, 11 cid, 12 prospero, 13 AFS, 14 other.
struct STR_URL_PARTS {
    std::u16string url;
    std::u16string prefixAndServer;
    int schemeCode = 14;
    std::u16string server;
    std::u16string objectPath;
    std::uint16_t port = 0;
};

// The text as a URL parser reads it: C0 controls and blanks cut from both ends, every ASCII
// tab, line feed and carriage return taken out.
std::u16string UrlTextAsParsed(const std::u16string& text);
// True when the text is a URL: a scheme of two or more letters, digits, "+", "-" or "."
// (beginning with a letter) followed by ":" and at least one more character; "c:\x" is a path.
bool PathIsUrl(const std::u16string& text);
// Splits a URL into scheme code, server, object path and port; false (record untouched) for an
// empty text or one that is not a URL. A URL without "//" after its scheme keeps the record's
// scheme code and takes the whole text as server and object.
bool ParseUrl(const std::u16string& text, STR_URL_PARTS& parts);
// The prefix of the record's scheme code ("http://", ...; none for 14) followed by its server.
std::u16string BuildUrlBase(const STR_URL_PARTS& parts);
// True when the text holds an "@" and a "." anywhere.
bool LooksLikeMailAddress(const std::u16string& text);
// True when the text (without a leading "data:") starts with one of the prefixes, ignoring
// case; false for an empty list.
bool UrlMatchesPrefixList(const std::u16string& text, const std::vector<std::u16string>& prefixes);
