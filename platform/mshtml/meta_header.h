// The META lines at the head of an HTML document that the program writes.
#pragma once

#include <string>

// With the compatibility line and a browser version above 6: an X-UA-Compatible META line
// and CR LF; then the Content-Type META line naming the charset of the code page.
std::u16string BuildMetaHeader(const int& codePage, const int& browserVersion, const bool& compatibilityLine);
