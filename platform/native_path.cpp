/*
 * Converts paths between UTF-16 and UTF-8 through the utf8names converters.
 */
#include "platform/native_path.h"

#include "platform/utf8names.h"

std::string ToNativePath(const std::u16string& path)
{
    return NameToUtf8(path);
}

std::u16string FromNativePath(const std::string& path)
{
    return Utf8ToName(path);
}
