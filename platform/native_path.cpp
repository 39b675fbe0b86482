#include "platform/native_path.h"

#include <unicode/ustring.h>

std::string ToNativePath(const std::u16string& path)
{
    if (path.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    const auto* source = reinterpret_cast<const UChar*>(path.data());
    const auto length = static_cast<int32_t>(path.size());
    u_strToUTF8WithSub(nullptr, 0, &needed, source, length, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::string result(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), needed, &needed, source, length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return result;
}

std::u16string FromNativePath(const std::string& path)
{
    if (path.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    const auto length = static_cast<int32_t>(path.size());
    u_strFromUTF8WithSub(nullptr, 0, &needed, path.data(), length, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string result(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), needed, &needed, path.data(), length, 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return result;
}
