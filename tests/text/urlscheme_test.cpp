/*
 * Checks HasUrlScheme against a table: known schemes pass in any letter case, with or without
 * "//". Unknown schemes, text without a colon, a leading blank or a non-ASCII first letter fail.
 */
#include "text/urlscheme.h"

#include <gtest/gtest.h>

TEST(UrlScheme, HasUrlSchemeTable)
{
    const std::pair<const char16_t*, bool> cases[] = {
        {u"HTTPS://x", true}, {u"http:", true}, {u"cid:part", true}, {u"MailTo:a@b", true},
        {u"ftp://f", true}, {u"file:///c:/a", true}, {u"news:x", true}, {u"nntp:x", true},
        {u"gopher:x", true}, {u"telnet:x", true}, {u"wais:x", true}, {u"mid:x", true},
        {u"www.example.org", false}, {u"javascript:x", false}, {u"htt", false}, {u"", false},
        {u" http://x", false}, {u"data:image/png", false}, {u"\u0130ttp:", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HasUrlScheme(text), expected) << ::testing::PrintToString(std::u16string(text));
}
