// Cuts between user-perceived characters: at most the limit, never inside a surrogate pair, a
// letter with its marks, a flag, an emoji with its modifier or joined sequence, or CR LF.
#include "text/graphemes.h"

#include <gtest/gtest.h>

#include <string>

TEST(Graphemes, TheCutIsTheLastBoundaryAtOrBeforeTheLimit)
{
    const std::u16string lone(1, char16_t(0xD800));
    const struct {
        std::u16string text;
        size_t limit, cut;
    } rows[] = {
        {u"", 0, 0},
        {u"abc", 5, 3},
        {u"abc", 3, 3},
        {u"abcd", 2, 2},
        {u"abcd", 0, 0},
        {u"ab\U0001F600x", 3, 2},           // the pair crosses the limit
        {u"ab\U0001F600x", 4, 4},
        {u"a\U0001F600x", 2, 1},
        {u"ae\u0301\u0301x", 3, 1},          // a letter and its marks
        {u"a\U0001F1E9\U0001F1EAx", 3, 1},   // a flag
        {u"a\U0001F44D\U0001F3FDx", 3, 1},   // a modifier
        {u"a\U0001F44D\U0001F3FDx", 4, 1},
        {u"a\U0001F468\u200D\U0001F469x", 4, 1}, // joined
        {u"a\r\nb", 2, 1},
        {u"\u0E01\u0E33\U0001F44D\U0001F3FDx", 3, 2}, // after another script's cluster
        {u"\U0001F600x", 1, 0},
        {u"a" + lone + u"b", 2, 2},          // a lone surrogate is a character of its own
    };
    for (const auto& row : rows)
        EXPECT_EQ(GraphemeCutAtMost(row.text, row.limit), row.cut) << row.limit << " of " << row.text.size();
}
