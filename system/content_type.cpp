/*
 * Normalises an extension to lower case without its leading dot, then asks the platform MIME
 * table, falling back to application/octet-stream.
 */
#include "system/content_type.h"

#include "platform/mime_types.h"
#include "text/codepage.h"
#include "text/nocase.h"

std::string GetContentTypeFromExtension(const std::u16string& extension)
{
    std::u16string key = ToLowerW(extension);
    // Only one leading dot is dropped, so "..txt" is looked up as ".txt".
    if (!key.empty() && key.front() == u'.')
        key.erase(0, 1);
    std::string type;
    if (!key.empty())
        type = LookupContentType(WideToNarrow(key, kCodePageUtf8, kCodePageUtf8));
    return type.empty() ? std::string("application/octet-stream") : type;
}
