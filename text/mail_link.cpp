/*
 * Cuts a mailto link down to its part before "?" plus each query field that has an "=" and whose
 * name, once decoded and lower-cased, is in the kept list. Kept fields are copied as written
 * except that ";" becomes "%3B", joined by "?" and then "&". For example,
 * "mailto:a@b?Attach=x&Subject=hi#top" gives "mailto:a@b?Subject=hi".
 */
#include "text/mail_link.h"

#include "text/escaping.h"
#include "text/nocase.h"

#include <algorithm>
#include <iterator>
#include <string_view>

std::u16string KeptMailLink(const std::u16string& url)
{
    static constexpr std::u16string_view kKeptFields[] = {u"to", u"cc", u"bcc", u"subject", u"body", u"in-reply-to"};
    const std::u16string_view link = std::u16string_view(url).substr(0, url.find(u'#'));
    const size_t question = link.find(u'?');
    std::u16string kept(link.substr(0, question));
    if (question == std::u16string_view::npos)
        return kept;
    char16_t separator = u'?';
    size_t at = question + 1;
    // The field after a trailing "&" starts at size() and is read as empty, then dropped for lack
    // of "="; only end + 1 past size() ends the loop.
    while (at <= link.size()) {
        const size_t end = std::min(link.find(u'&', at), link.size());
        const std::u16string_view field = link.substr(at, end - at);
        at = end + 1;
        // The name as a mail program reads it: escapes decoded, without regard to case.
        std::u16string name(field.substr(0, field.find(u'=')));
        UnescapeUrlInPlace(name);
        name = ToLowerW(name);
        if (field.find(u'=') == std::u16string_view::npos ||
            std::find(std::begin(kKeptFields), std::end(kKeptFields), name) == std::end(kKeptFields))
            continue;
        kept += separator;
        separator = u'&';
        for (const char16_t c : field) {
            if (c == u';')
                kept += u"%3B";
            else
                kept += c;
        }
    }
    return kept;
}
