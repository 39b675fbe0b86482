/*
 * Tests of the URL text helpers: the mail-address check, building a URL base from parsed parts,
 * case-insensitive prefix matching, ParseUrl with its scheme codes and default ports and its
 * fallback split, and PathIsUrl.
 */
#include "platform/mshtml/url_helpers.h"

#include <gtest/gtest.h>

TEST(UrlHelpers, MailAddressLookBaseAndPrefixes)
{
    EXPECT_TRUE(LooksLikeMailAddress(u"a@b.c"));
    EXPECT_TRUE(LooksLikeMailAddress(u"a.b@c"));
    EXPECT_FALSE(LooksLikeMailAddress(u"a@b"));
    EXPECT_FALSE(LooksLikeMailAddress(u""));

    STR_URL_PARTS parts;
    parts.server = u"host";
    EXPECT_EQ(BuildUrlBase(parts), u"host");   // code 14: no prefix
    parts.schemeCode = 2;
    EXPECT_EQ(BuildUrlBase(parts), u"https://host");
    parts.schemeCode = 13;
    EXPECT_EQ(BuildUrlBase(parts), u"afc://host");

    const std::vector<std::u16string> prefixes{u"http://a/"};
    // Case is ignored, and a "data:" lead before the URL still matches.
    EXPECT_TRUE(UrlMatchesPrefixList(u"data:HTTP://a/b", prefixes));
    EXPECT_TRUE(UrlMatchesPrefixList(u"http://A/", prefixes));
    EXPECT_FALSE(UrlMatchesPrefixList(u"http://a", prefixes));   // prefix longer than the text
    EXPECT_FALSE(UrlMatchesPrefixList(u"http://b/", prefixes));
    EXPECT_FALSE(UrlMatchesPrefixList(u"http://a/", {}));
}

TEST(UrlHelpers, ParseUrl)
{
    STR_URL_PARTS parts;
    // The user part is dropped from server, the port goes into port, and prefixAndServer holds the
    // scheme in lower case with the host's own case.
    ASSERT_TRUE(ParseUrl(u"HTTP://user@Example.org:8080/a/b?c#d", parts));
    EXPECT_EQ(parts.url, u"HTTP://user@Example.org:8080/a/b?c#d");
    EXPECT_EQ(parts.schemeCode, 1);
    EXPECT_EQ(parts.server, u"Example.org");
    EXPECT_EQ(parts.objectPath, u"/a/b?c#d");
    EXPECT_EQ(parts.port, 8080);
    EXPECT_EQ(parts.prefixAndServer, u"http://Example.org");

    // With no path the object path is "/", and https gets port 443 when none is written.
    ASSERT_TRUE(ParseUrl(u"https://x.org", parts));
    EXPECT_EQ(parts.schemeCode, 2);
    EXPECT_EQ(parts.port, 443);
    EXPECT_EQ(parts.objectPath, u"/");
    ASSERT_TRUE(ParseUrl(u"file:///C:/dir/a.png", parts));
    EXPECT_EQ(parts.schemeCode, 4);
    EXPECT_EQ(parts.server, u"");
    EXPECT_EQ(parts.objectPath, u"/C:/dir/a.png");
    // An unknown scheme gets code 14, and prefixAndServer is then the bare host.
    ASSERT_TRUE(ParseUrl(u"svn+ssh://h/r", parts));
    EXPECT_EQ(parts.schemeCode, 14);
    EXPECT_EQ(parts.prefixAndServer, u"h");

    // no "//" after the scheme: the scheme code stays as it was
    STR_URL_PARTS mail;
    ASSERT_TRUE(ParseUrl(u"mailto:a@b.org/x", mail));
    EXPECT_EQ(mail.schemeCode, 14);
    // Without "//" the server is everything up to the first "/".
    EXPECT_EQ(mail.server, u"mailto:a@b.org");
    EXPECT_EQ(mail.objectPath, u"/x");

    STR_URL_PARTS untouched;
    untouched.server = u"kept";
    for (const char16_t* text : {u"", u"c:\\dir", u"www.example.org", u"x:", u"1a:b"})
        EXPECT_FALSE(ParseUrl(text, untouched)) << ::testing::PrintToString(std::u16string(text));
    EXPECT_EQ(untouched.server, u"kept");
    // a port out of range: the parser gives up and the simple split takes over
    STR_URL_PARTS badPort;
    ASSERT_TRUE(ParseUrl(u"http://h:99999/p", badPort));
    EXPECT_EQ(badPort.schemeCode, 14);
    EXPECT_EQ(badPort.server, u"h:99999");
    EXPECT_EQ(badPort.objectPath, u"/p");
    // A "cid:" text counts as a URL, but a drive-letter path does not.
    EXPECT_TRUE(PathIsUrl(u"cid:abc"));
    EXPECT_FALSE(PathIsUrl(u"C:/x"));
}
