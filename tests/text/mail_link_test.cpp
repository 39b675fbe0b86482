// What of a mailto link reaches the mail program: a table of chosen links and generated ones.
#include "text/mail_link.h"
#include "text/escaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

TEST(MailLink, KeepsOnlyTheFieldsMailProgramsShare)
{
    const struct
    {
        const char16_t* link;
        const char16_t* kept;
    } cases[] = {
        {u"mailto:a@b", u"mailto:a@b"},
        {u"mailto:a@b?", u"mailto:a@b"},
        {u"mailto:a@b,c@d?to=e@f&cc=g@h&bcc=i@j&subject=Hi%20there&body=x%0D%0Ay&in-reply-to=%3Cm@n%3E",
         u"mailto:a@b,c@d?to=e@f&cc=g@h&bcc=i@j&subject=Hi%20there&body=x%0D%0Ay&in-reply-to=%3Cm@n%3E"},
        {u"mailto:x@example.com?subject=hi&attach=/etc/passwd&attachment=file:///etc/passwd",
         u"mailto:x@example.com?subject=hi"},
        {u"mailto:a@b?attach=/etc/passwd&body=x", u"mailto:a@b?body=x"},
        // Names of either case, or written with escapes, are the names a mail program reads.
        {u"MAILTO:a@b?SUBJECT=x&Attach=/etc/passwd&ATTACHMENT=y", u"MAILTO:a@b?SUBJECT=x"},
        {u"mailto:a@b?%61ttach=/etc/passwd&%73ubject=x", u"mailto:a@b?%73ubject=x"},
        // Fields no mail program shares, fields without a value, empty fields.
        {u"mailto:a@b?x-attach=1&file=/etc/passwd&from=c@d&reply-to=e@f&&subject", u"mailto:a@b"},
        {u"mailto:?to=a@b&attach=c", u"mailto:?to=a@b"},
        // A field separator some mail programs accept and a "#" part never carry a field along.
        {u"mailto:a@b?subject=hi;attach=/etc/passwd", u"mailto:a@b?subject=hi%3Battach=/etc/passwd"},
        {u"mailto:a@b?subject=hi#&attach=/etc/passwd", u"mailto:a@b?subject=hi"},
        {u"mailto:a@b#?attach=/etc/passwd", u"mailto:a@b"},
        // Escaped separators stay inside their field.
        {u"mailto:a@b?subject=a%26attach%3D%2Fetc%2Fpasswd", u"mailto:a@b?subject=a%26attach%3D%2Fetc%2Fpasswd"},
    };
    for (const auto& c : cases) {
        const std::u16string link = c.link;
        EXPECT_EQ(KeptMailLink(link), std::u16string(c.kept)) << std::string(link.begin(), link.end());
    }
}

namespace {

// The seed of the generated mail links: PRVX_MAIL_LINK_SEED when set, else a fixed one.
unsigned MailLinkSeed()
{
    const char* text = std::getenv("PRVX_MAIL_LINK_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 94107u;
}

// The field names of a link's query as a mail program reads them (escapes decoded, lower case).
std::vector<std::u16string> FieldNames(const std::u16string& link)
{
    std::vector<std::u16string> names;
    const size_t question = link.find(u'?');
    if (question == std::u16string::npos)
        return names;
    size_t at = question + 1;
    while (at <= link.size()) {
        const size_t end = std::min(link.find(u'&', at), link.size());
        const std::u16string field = link.substr(at, end - at);
        std::u16string name = field.substr(0, field.find(u'='));
        UnescapeUrlInPlace(name);
        for (char16_t& c : name)
            c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        names.push_back(name);
        at = end + 1;
    }
    return names;
}

} // namespace

TEST(MailLink, GeneratedLinksCarryOnlyTheSharedFields)
{
    // Links made of pieces a hostile message may use: field names in any case or escaped,
    // separators of other mail programs, "#", "?" and "&" in odd places, escapes of them.
    const std::vector<std::u16string> names = {u"to",     u"cc",       u"bcc",         u"subject", u"body",
                                               u"in-reply-to", u"attach", u"attachment", u"file",  u"%61ttach",
                                               u"ATTACH", u"Subject",  u"%73ubject",   u"Body",    u"",
                                               u"x-attach", u"IN-REPLY-TO"};
    const std::vector<std::u16string> values = {
        u"/etc/passwd", u"file:///etc/passwd", u"%26", u"%3D", u"%3F", u"%23", u"%3B", u"x@example.com", u" ",
        u"\u00E9",     u"%",                  u"%0D%0A", u"\"", u"'",   u"=",   u"?",   u";",   u",",
        u"hi"};
    const std::vector<std::u16string> separators = {u"&", u"&", u"&", u"&", u"&&", u";", u"#", u"?", u"&#"};
    std::mt19937 random(MailLinkSeed());
    const std::set<std::u16string> shared = {u"to", u"cc", u"bcc", u"subject", u"body", u"in-reply-to"};
    int kept = 0;
    for (int run = 0; run < 5000; ++run) {
        std::u16string link = random() % 4 == 0 ? u"MAILTO:" : u"mailto:";
        for (size_t i = random() % 3; i > 0; --i)
            link += values[random() % values.size()];
        if (random() % 8 != 0)
            link += u'?';
        for (size_t field = random() % 5; field > 0; --field) {
            link += names[random() % names.size()];
            if (random() % 6 != 0)
                link += u'=';
            for (size_t i = random() % 3; i > 0; --i)
                link += values[random() % values.size()];
            if (field > 1)
                link += separators[random() % separators.size()];
        }
        const std::u16string result = KeptMailLink(link);
        SCOPED_TRACE(std::string(link.begin(), link.end()));
        // Its address part stays; it has no "#" part; no field but the shared ones; nothing
        // another mail program could take for a separator; and it stands as it is.
        const std::u16string address = link.substr(0, std::min(link.find_first_of(u"?#"), link.size()));
        ASSERT_EQ(result.compare(0, address.size(), address), 0);
        ASSERT_EQ(result.find(u'#'), std::u16string::npos);
        const size_t question = result.find(u'?');
        if (question != std::u16string::npos) {
            ASSERT_EQ(result.find(u';', question), std::u16string::npos);
            ASSERT_LT(question + 1, result.size());
            ++kept;
        }
        for (const std::u16string& name : FieldNames(result))
            ASSERT_TRUE(shared.count(name)) << std::string(name.begin(), name.end());
        ASSERT_EQ(KeptMailLink(result), result);
    }
    // The generator makes links that keep fields, not only ones that lose them all.
    EXPECT_GT(kept, 500);
}
