#include "text/date_time.h"

#include "text/date_zone_fixture.h"

#include <gtest/gtest.h>

TEST(ParseLocaleDateTimeTest, ReadsWhatTheLocaleWrites)
{
    for (const char* locale : {"en_US", "en_GB", "de_DE", "ja_JP"}) {
        SCOPED_TRACE(locale);
        PinnedZone zone("UTC", locale);
        const COleDateTime moment(2009, 1, 4, 22, 20, 30);
        std::u16string text;
        OleDateTimeToDateTimeText(moment, text, false, true);
        COleDateTime read;
        ASSERT_TRUE(ParseLocaleDateTime(text, read));
        EXPECT_EQ(read.GetYear(), 2009);
        EXPECT_EQ(read.GetMonth(), 1);
        EXPECT_EQ(read.GetDay(), 4);
        EXPECT_EQ(read.GetHour(), 22);
        EXPECT_EQ(read.GetSecond(), 30);

        OleDateTimeToDateTimeText(moment, text, false, false);
        ASSERT_TRUE(ParseLocaleDateTime(text, read));
        EXPECT_EQ(read.GetMinute(), 20);
        EXPECT_EQ(read.GetSecond(), 0);

        OleDateTimeToDateText(moment, text, false);
        ASSERT_TRUE(ParseLocaleDateTime(u" " + text + u" ", read));
        EXPECT_EQ(read.GetDay(), 4);
        EXPECT_EQ(read.GetHour(), 0);
    }
}

TEST(ParseLocaleDateTimeTest, RefusesOtherTexts)
{
    PinnedZone zone("UTC", "de_DE");
    COleDateTime date(2000, 1, 1, 0, 0, 0);
    for (const char16_t* text : {u"", u"  ", u"tomorrow", u"4.1.2009 zz", u"31.02.2009"}) {
        EXPECT_FALSE(ParseLocaleDateTime(text, date)) << std::string(text, text + std::char_traits<char16_t>::length(text));
        EXPECT_EQ(date.GetYear(), 2000);
    }
}
