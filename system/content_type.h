#pragma once
// The MIME type registered for a file extension.

#include <string>

// The type for an extension given with or without its dot, in any case, as UTF-8;
// "application/octet-stream" when none is registered.
std::string GetContentTypeFromExtension(const std::u16string& extension);
