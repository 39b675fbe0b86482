/*
 * Tests reading Dublin Core elements from an RSS feed into feed item and channel records. The
 * shared feed declares the Dublin Core namespace under two prefixes, and the tests show that only
 * elements written with "dc:" are taken. PinnedZone fixes the time zone and locale so that dates
 * convert and format the same way everywhere.
 */
#include "mailclient/mail_client_host.h"

#include "system/xml_document.h"
#include "tests/text/date_zone_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The second item has no Dublin Core elements and serves as the undated case.
constexpr char kFeed[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:x="http://purl.org/dc/elements/1.1/"><channel>
  <dc:subject>Channel subject</dc:subject>
  <dc:contributor>Channel contributor</dc:contributor>
  <dc:identifier>urn:feed:1</dc:identifier>
  <dc:date>2009-01-04T10:20:30</dc:date>
  <item>
    <dc:title>Item title</dc:title>
    <dc:publisher>Item publisher</dc:publisher>
    <dc:contributor>Item contributor</dc:contributor>
    <x:description>Another prefix</x:description>
    <dc:date>2009-01-04T10:20:30</dc:date>
  </item>
  <item><title>Undated</title></item>
</channel></rss>)";

} // namespace

// A prefilled title is kept, dc:publisher becomes the author, and time is an in-out value
// overwritten by dc:date.
TEST(DublinCore, ItemFieldsFillOnlyWhenEmptyAndTheDateAlwaysReplacesTheTime)
{
    PinnedZone zone("UTC", "en_US");
    CXmlDocument document;
    ASSERT_TRUE(document.SetDoc(kFeed));
    const CXmlElement channel = document.GetRoot("rss").FindChild("channel");
    const auto items = channel.FindChildren("item");
    ASSERT_EQ(items.size(), 2u);

    STR_FEED_ITEM item;
    item.title = u"Own title";
    int32_t time = 5;
    CMailClientHost::ReadDublinCoreItem(items[0], item, time);
    EXPECT_EQ(item.title, u"Own title");
    EXPECT_EQ(item.author, u"Item publisher");
    EXPECT_EQ(item.contributor, u"Item contributor");
    EXPECT_EQ(item.description, u""); // only the "dc:" prefix counts
    EXPECT_EQ(time, 1231064430);      // 2009-01-04 10:20:30 UTC

    STR_FEED_ITEM undated;
    time = 5;
    // Without dc:date the time passed in comes back unchanged.
    CMailClientHost::ReadDublinCoreItem(items[1], undated, time);
    EXPECT_EQ(time, 5);
    EXPECT_EQ(undated.title, u"");
}

// For the channel, dc:subject becomes the title, and the date is written as text with a +0000
// offset because the zone is pinned to UTC.
TEST(DublinCore, ChannelTakesTheContributorAsAuthorAndADateWithZone)
{
    PinnedZone zone("UTC", "en_US");
    CXmlDocument document;
    ASSERT_TRUE(document.SetDoc(kFeed));
    const CXmlElement element = document.GetRoot("rss").FindChild("channel");
    STR_FEED_CHANNEL channel;
    channel.description = u"Own description";
    CMailClientHost::ReadDublinCoreChannel(element, channel);
    EXPECT_EQ(channel.title, u"Channel subject");
    EXPECT_EQ(channel.author, u"Channel contributor");
    EXPECT_EQ(channel.description, u"Own description");
    EXPECT_EQ(channel.identifier, u"urn:feed:1");
    EXPECT_EQ(channel.dateText, u"Sun, 04 Jan 2009 10:20:30 +0000");

    // A channel whose date text is already set keeps it.
    STR_FEED_CHANNEL dated;
    dated.dateText = u"kept";
    CMailClientHost::ReadDublinCoreChannel(element, dated);
    EXPECT_EQ(dated.dateText, u"kept");
}
