// Address lists, display names and mail addresses.
#include <gtest/gtest.h>

#include "text/address_lists.h"

using Texts = std::vector<std::u16string>;

TEST(AddressLists, Split)
{
    // Commas inside quotes are dropped rather than split on; a group stays one entry up to its
    // ";"; folds, blanks at the edges and empty entries disappear.
    const std::pair<std::u16string, Texts> cases[] = {
        {u"a@x, \"Doe, Jane\" <j@x>", {u"a@x", u"\"Doe Jane\" <j@x>"}},
        {u"Team: a@x, b@x;, c@x", {u"Team: a@x, b@x;", u"c@x"}},
        {u"a@x; b@x", {u"a@x;", u"b@x"}}, // a semicolon ends an entry outside a group too
        {u"a@x,\r\n b@x,", {u"a@x", u"b@x"}},
        {u"  one   two  ", {u"one  two"}},
        {u"Undisclosed:;, a@x", {u"Undisclosed:;", u"a@x"}},
        {u"\"Doe, Jane", {u"\"Doe Jane"}},
        {u"\"Doe, Jane,", {u"\"Doe Jane"}},
        {u"", {}},
        {u",,,", {}},
    };
    for (const auto& [text, expected] : cases) {
        Texts list;
        SplitAddressList(text, list);
        EXPECT_EQ(list, expected) << std::string(text.begin(), text.end());
    }
    // Results are appended, and entries already in the list are kept.
    Texts kept{u"old"};
    SplitAddressList(u"a@x", kept);
    EXPECT_EQ(kept, (Texts{u"old", u"a@x"}));
}

TEST(AddressLists, Names)
{
    Texts names;
    // With false an entry with no name adds nothing, and a comment such as (Bob) counts as the
    // name.
    GetNamesFromAddressList(u"Jane Doe <j@x>, <k@x>, (Bob) b@x", names, false);
    EXPECT_EQ(names, (Texts{u"Jane Doe", u"Bob"}));
    names.clear();
    GetNamesFromAddressList(u"Jane Doe <j@x>, <k@x>", names, true);
    // With true the nameless entry contributes its angle address instead.
    EXPECT_EQ(names, (Texts{u"Jane Doe", u"<k@x>"}));

    names.clear();
    GetAddressListNames(u"\"Doe, Jane\"<j@x>, Team: a@x, b@x;, :a@x;, k@x", names, false);
    // With false only display names and group names are collected. The nameless group ":a@x;" and
    // the bare k@x add nothing.
    EXPECT_EQ(names, (Texts{u"Doe Jane", u"Team"}));
    names.clear();
    GetAddressListNames(u"Team: a@x, b@x;, :a@x;, k@x", names, true);
    // With true the nameless group gives its address and k@x is added, while the members of Team
    // are still not listed.
    EXPECT_EQ(names, (Texts{u"Team", u"a@x", u"k@x"}));
}

TEST(AddressLists, NameAndAddress)
{
    std::u16string name;
    std::u16string address = u"old";
    SplitNameAndAddress(u"\"Jane  O'Doe\" <Jane@x>", name, address);
    // Quotes and the apostrophe are removed from the name, but the double space is kept.
    EXPECT_EQ(name, u"Jane  ODoe");
    EXPECT_EQ(address, u"Jane@x");
    name.clear();
    address = u"kept";
    SplitNameAndAddress(u"Only Name", name, address);
    EXPECT_EQ(name, u"Only Name");
    // With no angle address the address output keeps its earlier value.
    EXPECT_EQ(address, u"kept");
    SplitNameAndAddress(u"", name, address);
    // Empty input leaves the name untouched.
    EXPECT_EQ(name, u"Only Name");
}

TEST(AddressLists, ExtractMailAddresses)
{
    const std::u16string local64(64, u'l');
    const std::u16string domain255 = std::u16string(251, u'd') + u".com";
    Texts list;
    // Rejected entries: dots at either end or doubled, a local part that is only a comment,
    // "-@-x.org", "x@y-", a quoted local part, a missing local part or domain, a 65-character
    // local part and a 256-character domain. Comments inside accepted addresses are removed.
    ExtractMailAddresses(u"To: Jane <jane+tag@example.com>; bob@example.com\r\n.dot@x.org, dot.@x.org, a..b@x.org, "
                         u"(c)@x.org, a(c)@x.org, -@-x.org, x@y-, me@(home)ex.org, \"q\"@x.org, @x.org, ab@, " +
                             local64 + u"@x.org, l" + local64 + u"@x.org, a@" + domain255 + u", a@d" + domain255,
                         list, false);
    // The limits are inclusive: a 64-character local part and a 255-character domain (251 + 4)
    // pass.
    EXPECT_EQ(list, (Texts{u"jane+tag@example.com", u"bob@example.com", u"a@x.org", u"me@ex.org", local64 + u"@x.org",
                           u"a@" + domain255}));

    Texts lower;
    ExtractMailAddresses(u"Bob@Example.com, bob@example.COM; BOB@example.com", lower, true);
    // With true addresses are lowercased before duplicates are removed, so three spellings
    // collapse to one.
    EXPECT_EQ(lower, (Texts{u"bob@example.com"}));
    Texts cased;
    ExtractMailAddresses(u"Bob@x.com,Bob@x.com,bob@x.com", cased, false);
    // With false only exact duplicates are removed, so the two case spellings both stay.
    EXPECT_EQ(cased, (Texts{u"Bob@x.com", u"bob@x.com"}));
    // what the list held before is not added again
    ExtractMailAddresses(u"c@x.com, Bob@x.com, c@x.com", cased, false);
    EXPECT_EQ(cased, (Texts{u"Bob@x.com", u"bob@x.com", u"c@x.com"}));
}

TEST(AddressLists, EdgeComment)
{
    const struct {
        std::u16string text, comment, rest;
    } cases[] = {
        {u"(c)name", u"c", u"name"},
        {u"name(c)", u"c", u"name"},
        {u"na(c)me", u"", u"na(c)me"},
        {u")x(", u"", u")x("},
        {u"plain", u"", u"plain"},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        // With false the comment is only returned and the text is untouched; with true it is also
        // removed from the text.
        EXPECT_EQ(TakeEdgeComment(text, false), c.comment);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(TakeEdgeComment(text, true), c.comment);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(AddressLists, SmallHelpers)
{
    Texts folders;
    CollectStoreFolderPaths(u"\u0192\\Inbox; imap\\acct\\Sent\r\nOther\\x, IMA", folders);
    // Entries are split at ";", line breaks and commas, and only the first two are kept; "Other\x"
    // and "IMA" are dropped.
    EXPECT_EQ(folders, (Texts{u"\u0192\\Inbox", u"imap\\acct\\Sent"}));

    std::u16string first;
    std::u16string rest;
    SplitAtFirstBlank(u"one two three", first, rest);
    EXPECT_EQ(first, u"one");
    EXPECT_EQ(rest, u"two three");
    SplitAtFirstBlank(u"single", first, rest);
    EXPECT_EQ(first, u"single");
    // With no blank both outputs get the whole text.
    EXPECT_EQ(rest, u"single");

    std::u16string flat = u"a\r\nb\tc";
    FlattenAndTruncate(flat, 4);
    // The line break is removed and the tab becomes a space before the text is cut to 4
    // characters; a negative length empties the text.
    EXPECT_EQ(flat, u"ab c");
    FlattenAndTruncate(flat, 2);
    EXPECT_EQ(flat, u"ab");
    FlattenAndTruncate(flat, -1);
    EXPECT_EQ(flat, u"");

    std::u16string punctuated = u" \"Jane\" <(j@x)> ";
    RemoveAddressPunctuation(punctuated);
    // Quotes, angle brackets and parentheses are removed and the edges trimmed.
    EXPECT_EQ(punctuated, u"Jane j@x");

    std::u16string angles = u"<a@x> <no at> <b @x> <c@y>";
    EscapeAngleAddresses(angles);
    // Only bracketed text holding "@" and no blank is escaped.
    EXPECT_EQ(angles, u"&lt;a@x&gt; <no at> <b @x> &lt;c@y&gt;");
    std::u16string manyAngles;
    std::u16string manyEscaped;
    // 100000 repeats check that escaping completes on long input with the same result as the short
    // case.
    for (int i = 0; i < 100000; ++i) {
        manyAngles += u"<a@x> <b>";
        manyEscaped += u"&lt;a@x&gt; <b>";
    }
    EscapeAngleAddresses(manyAngles);
    EXPECT_EQ(manyAngles, manyEscaped);

    std::u16string joined = u"To: ";
    EXPECT_EQ(JoinWithCommas(joined, {u"a", u"b"}), u"To: a, b");
    std::u16string trailing = u"x, ,";
    // With nothing to add, the leftover trailing ", ," is trimmed away.
    EXPECT_EQ(JoinWithCommas(trailing, {}), u"x");
}
