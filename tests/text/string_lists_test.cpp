// String-list search and sorting.
#include <gtest/gtest.h>

#include "text/string_lists.h"

using List = std::list<std::u16string>;

// The sort ignores case and keeps items that differ only in case in their input order, so "alpha"
// stays before "Alpha" when it came first.
TEST(StringListSort, NoCaseKeepsEqualItemsInOrder)
{
    List list{u"beta", u"Alpha", u"alpha", u"Gamma"};
    SortStringListNoCase(list);
    EXPECT_EQ(list, (List{u"Alpha", u"alpha", u"beta", u"Gamma"}));

    List reversed{u"alpha", u"beta", u"Alpha"};
    SortStringListNoCase(reversed);
    EXPECT_EQ(reversed, (List{u"alpha", u"Alpha", u"beta"}));

    List empty;
    SortStringListNoCase(empty);
    EXPECT_TRUE(empty.empty());
}

// The exact sort orders by unit value, so "Alpha" comes before "alpha". The numeric sort keeps
// duplicates, and the 700 one-letter items check both order and count.
TEST(StringListSort, ExactAndNumeric)
{
    List list{u"beta", u"Alpha", u"alpha"};
    SortStringList(list);
    EXPECT_EQ(list, (List{u"Alpha", u"alpha", u"beta"}));

    std::list<long> numbers{3, -1, 20, 3, 0};
    SortLongList(numbers);
    EXPECT_EQ(numbers, (std::list<long>{-1, 0, 3, 3, 20}));

    List many;
    for (int i = 700; i > 0; --i)
        many.push_back(std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    SortStringList(many);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
    EXPECT_EQ(many.size(), 700u);
}

// A third argument of 1 compares exactly, while 0 and 2 ignore case. The result is the index or
// -1. FindInListNoCase does not match the empty item. The value after a prefix is empty when the
// prefix is empty, longer than the item, or the whole item.
TEST(StringListSearch, FindAndPrefix)
{
    const List list{u"Size=2", u"name=Bob", u"alpha", u""};
    EXPECT_EQ(FindInList(list, u"ALPHA", 0), 2);
    EXPECT_EQ(FindInList(list, u"ALPHA", 1), -1);
    EXPECT_EQ(FindInList(list, u"alpha", 1), 2);
    EXPECT_EQ(FindInList(list, u"ALPHA", 2), 2); // only 1 selects exact comparison
    EXPECT_EQ(FindInList(list, u"", 1), 3);
    EXPECT_EQ(FindInListNoCase(list, u"SIZE=2"), 0);
    EXPECT_EQ(FindInListNoCase(list, u""), -1);
    EXPECT_EQ(FindInListNoCase(list, u"gamma"), -1);

    EXPECT_EQ(ValueAfterPrefixInList(list, u"Name=", 0), u"Bob");
    EXPECT_EQ(ValueAfterPrefixInList(list, u"Name=", 1), u"");
    EXPECT_EQ(ValueAfterPrefixInList(list, u"", 0), u"");
    EXPECT_EQ(ValueAfterPrefixInList(list, u"alpha", 1), u"");
    EXPECT_EQ(ValueAfterPrefixInList(list, u"alphabet", 0), u"");
}
