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
    EXPECT_TRUE(UrlMatchesPrefixList(u"data:HTTP://a/b", prefixes));
    EXPECT_TRUE(UrlMatchesPrefixList(u"http://A/", prefixes));
    EXPECT_FALSE(UrlMatchesPrefixList(u"http://a", prefixes));   // prefix longer than the text
    EXPECT_FALSE(UrlMatchesPrefixList(u"http://b/", prefixes));
    EXPECT_FALSE(UrlMatchesPrefixList(u"http://a/", {}));
}
