/*
 * Checks how mail filter rule files are saved and loaded. A golden file fixes the exact output,
 * and a rule list read from it must write the same bytes again. The remaining tests build small
 * files in a scratch folder. They pin down how rule Ids are made unique as rules are appended to a
 * list, how 32-bit numbers saturate instead of wrapping, how signs are kept or dropped per field,
 * and what damaged or foreign files yield. Time zone and locale are pinned for the golden test.
 */
#include "mailclient/mail_client_host.h"

#include "tests/support/scratch_folder.h"
#include "tests/text/date_zone_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// filters.xml and filters-odd.xml are read from here.
const std::string kDataFolder = std::string(PRVX_TEST_DATA_DIR) + "/mailclient/";

// Two rules: one with every field away from its default and two additional criteria, one
// with the defaults and none.
std::vector<STR_MAIL_FILTER> SampleRules()
{
    // Fields are set away from their defaults so that each attribute shows up in the golden file.
    // The description holds &, quotes and angle brackets, which must go through XML escaping and
    // come back unchanged.
    STR_MAIL_FILTER full;
    full.incoming = 0;
    full.manual = 1;
    full.outgoing = 1;
    full.description = u"News & \"offers\" <weekly>";
    full.matchAll = 1;
    full.mainCriterion.name = u"From";
    full.mainCriterion.kind = kCriterionFrom;
    full.mainCriterion.text = u"news@example.com";
    full.mainCriterion.matchCase = 1;
    STR_MAIL_CRITERION date;
    date.name = u"\u00ABDate\u00BB";
    date.kind = kCriterionDate;
    date.conjunction = 3;
    date.date = 40000; // beyond 2079: kept whole
    date.hours = 12;
    date.days = 3;
    date.months = 4;
    date.junkScore = 50;
    date.ageCategory = 2;
    date.status = 5;
    date.priority = 4;
    STR_MAIL_CRITERION count;
    count.name = u"\u00ABAttachment Count\u00BB";
    count.kind = kCriterionAttachmentCount;
    count.conjunction = 3;
    count.attachmentCount = 2; // not in the file
    full.additionalCriteria = {date, count};
    full.showAlert = 1;
    full.notificationStyle = 2;
    full.playSound = 1;
    full.soundFile = u"/sounds/ding.wav";
    full.speakSender = 1;
    full.speakSubject = 1;
    full.voiceTokenId = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\A";
    full.copy = 1;
    full.copyDestination = u"Archive";
    full.move = 1;
    full.moveDestination = u"Gr\u00FC\u00DFe";
    full.setJunkScore = 1;
    full.junkScore = 99;
    full.setStatus = 1;
    full.status = 6;
    full.setPriority = 1;
    full.priority = 1;
    full.setLabel = 1;
    full.label = 3;
    full.setSubject = 1;
    full.subject = u"[news] %s";
    full.setPersonality = 1;
    full.personality = 2;
    full.reply = 1;
    full.replyPersonality = 4;
    full.replyStationery = 77;
    full.forward = 1;
    // A negative personality and a six-digit stationery Id must survive the round trip.
    full.forwardPersonality = -1;
    full.forwardStationery = 123456;
    full.forwardRecipients = u"a@example.com, b@example.com";
    full.redirect = 1;
    full.redirectPersonality = 0;
    full.redirectStationery = -1;
    full.redirectRecipients = u"c@example.com";
    full.setServerStatus = 1;
    full.serverStatus = 2;
    full.openMailbox = 1;
    full.openMessage = 1;
    full.logEvent = 1;
    full.addToReport = 1;
    full.notifyAsUsual = 1;
    full.notifyApplication = 1;
    full.applicationNotifier = u"/usr/bin/notify";
    full.notificationParameters = u"--urgent \"%1\"";
    full.skipRest = 1;
    // This value is past the signed 32-bit range, so the Id must be stored and read as unsigned.
    full.id = 4000000000u;

    // Only the main criterion and the Id are set. After loading, its replyPersonality reads as -1.
    STR_MAIL_FILTER plain;
    plain.mainCriterion.name = u"Subject";
    plain.mainCriterion.kind = kCriterionSubject;
    plain.mainCriterion.text = u"Invoice";
    plain.id = 17;
    return {full, plain};
}

} // namespace

// Loading fills in fields that were never set. Each criterion gets a description of the form
// name:relation:value, and each rule gets an action count and a summary that cuts off with "..."
// after three actions.
TEST(MailFilterFile, WritesTheGoldenFileAndReadsItBackWhole)
{
    PinnedZone zone("UTC", "en_US");
    ScratchFolder folder;
    ASSERT_TRUE(CMailClientHost::SaveMailFilters(SampleRules(), folder.Text("Filters.xml")));
    const std::string golden = ReadFile(kDataFolder + "filters.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(folder.Read("Filters.xml"), golden);

    std::vector<STR_MAIL_FILTER> rules;
    // Reads the golden file itself rather than the new copy, so reading is checked against fixed
    // input.
    CMailClientHost::LoadMailFilters(ScratchFolder::Utf16(kDataFolder + "filters.xml"), rules);
    ASSERT_EQ(rules.size(), 2u);
    const STR_MAIL_FILTER& full = rules[0];
    EXPECT_EQ(full.id, 4000000000u);
    EXPECT_EQ(full.description, u"News & \"offers\" <weekly>");
    EXPECT_EQ(full.mainCriterion.kind, kCriterionFrom);
    EXPECT_EQ(full.mainCriterion.description, u"From:contains:news@example.com");
    ASSERT_EQ(full.additionalCriteria.size(), 2u);
    EXPECT_EQ(full.additionalCriteria[0].kind, kCriterionDate);
    EXPECT_EQ(full.additionalCriteria[0].date, 40000);
    // The attachment count is not stored, so it reads as 0, and its description says 0 as well.
    EXPECT_EQ(full.additionalCriteria[1].attachmentCount, 0); // not stored
    EXPECT_EQ(full.additionalCriteria[1].description, u"\u00ABAttachment Count\u00BB:is greater than:0");
    EXPECT_EQ(full.forwardPersonality, -1);
    EXPECT_EQ(full.redirectStationery, -1);
    EXPECT_EQ(full.moveDestination, u"Gr\u00FC\u00DFe");
    EXPECT_EQ(full.actionCount, 24);
    EXPECT_EQ(full.actionSummary,
              u"From:contains:news@example.com => Show New Mail Alert + Show Toast Notification + Play Sound ...");
    EXPECT_EQ(rules[1].additionalCriteria.size(), 0u);
    EXPECT_EQ(rules[1].replyPersonality, -1);

    // What was read writes the same file again.
    ASSERT_TRUE(CMailClientHost::SaveMailFilters(rules, folder.Text("again.xml")));
    EXPECT_EQ(folder.Read("again.xml"), golden);
}

TEST(MailFilterFile, IdentifiersAreMadeUniqueAsRulesAreAppended)
{
    // One rule is in the list before loading. Its Id 6 counts as taken, and the loaded rules are
    // appended after it.
    std::vector<STR_MAIL_FILTER> rules(1);
    rules[0].id = 6; // in the list before loading
    CMailClientHost::LoadMailFilters(ScratchFolder::Utf16(kDataFolder + "filters-odd.xml"), rules);
    ASSERT_EQ(rules.size(), 5u);
    // A rule keeps its Id when that Id is free. Otherwise it takes the next free one above it.
    EXPECT_EQ(rules[1].id, 5u);
    EXPECT_EQ(rules[2].id, 7u); // 5 taken, 6 taken before loading
    EXPECT_EQ(rules[3].id, 8u);
    EXPECT_NE(rules[4].id, 0u); // a missing Id gets a random one, still unique
    for (size_t i = 0; i < rules.size(); ++i)
        for (size_t j = i + 1; j < rules.size(); ++j)
            EXPECT_NE(rules[i].id, rules[j].id);
}

// 4294967295 is the top of the unsigned range. The first rule keeps it. The second moves up,
// wraps, skips 0 (no Id) and lands on 1. The rule with Id 1 then finds 1 taken and gets 2, and the
// last one wraps past 1 and 2 to 3.
TEST(MailFilterFile, TheHighestIdMovesUpPastTheNoIdValue)
{
    ScratchFolder folder;
    folder.Write("top.xml", "<?xml version=\"1.0\"?><filters><head/><body>"
                            "<filter Id=\"4294967295\"/><filter Id=\"4294967295\"/><filter Id=\"1\"/>"
                            "<filter Id=\"4294967295\"/></body></filters>");
    std::vector<STR_MAIL_FILTER> rules;
    CMailClientHost::LoadMailFilters(folder.Text("top.xml"), rules);
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].id, 4294967295u);
    EXPECT_EQ(rules[1].id, 1u); // wrapped, 0 skipped
    EXPECT_EQ(rules[2].id, 2u); // 1 was taken by then
    EXPECT_EQ(rules[3].id, 3u);
}

// 3000 rules all carrying Id 1 must come out as 1 to 3000. The last one has to pass 2999 taken
// values.
TEST(MailFilterFile, ManyEqualIdsGetConsecutiveOnes)
{
    constexpr int kRules = 3000;
    std::string text = "<?xml version=\"1.0\"?><filters><head/><body>";
    for (int i = 0; i < kRules; ++i)
        text += "<filter Id=\"1\"/>";
    text += "</body></filters>";
    ScratchFolder folder;
    folder.Write("many.xml", text);
    std::vector<STR_MAIL_FILTER> rules;
    CMailClientHost::LoadMailFilters(folder.Text("many.xml"), rules);
    ASSERT_EQ(rules.size(), static_cast<size_t>(kRules));
    for (int i = 0; i < kRules; ++i)
        ASSERT_EQ(rules[static_cast<size_t>(i)].id, static_cast<uint32_t>(i + 1));
}

TEST(MailFilterFile, EqualIdsAmongOthersEachTakeTheNextFreeOne)
{
    // Runs of taken Ids, equal Ids between them, and Ids that were free until an earlier rule
    // moved up onto them.
    ScratchFolder folder;
    folder.Write("mixed.xml", "<?xml version=\"1.0\"?><filters><head/><body>"
                              "<filter Id=\"10\"/><filter Id=\"12\"/><filter Id=\"10\"/><filter Id=\"10\"/>"
                              "<filter Id=\"11\"/><filter Id=\"14\"/><filter Id=\"12\"/><filter Id=\"20\"/>"
                              "<filter Id=\"10\"/></body></filters>");
    std::vector<STR_MAIL_FILTER> rules(1);
    rules[0].id = 16; // in the list before loading
    CMailClientHost::LoadMailFilters(folder.Text("mixed.xml"), rules);
    std::vector<uint32_t> ids;
    for (const STR_MAIL_FILTER& rule : rules)
        ids.push_back(rule.id);
    // Trace: 16 is taken first. 10 and 12 are free. The next 10 gets 11, and the 10 after it
    // passes 11 and 12 to get 13. 11 passes 12 and 13 to get 14, and 14 gets 15. 12 passes 13 to
    // 16 to get 17. 20 is free, and the last 10 passes 11 to 17 to get 18.
    EXPECT_EQ(ids, (std::vector<uint32_t>{16, 10, 12, 11, 13, 14, 15, 17, 20, 18}));
}

TEST(MailFilterFile, ThirtyTwoBitNumbersSaturateAndNeverWrap)
{
    // The stationery Ids keep their sign, the rule's Id is unsigned: a number past the range
    // reads as its end, never as another number (-1 is "none", 0 "no Id").
    const struct {
        const char* text;
        int32_t stationery;
        uint32_t id;
    } cases[] = {
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", 2147483647, 2147483648u},
        {"4294967295", 2147483647, 4294967295u},
        {"4294967296", 2147483647, 4294967295u},
        {"99999999999999999999", 2147483647, 4294967295u},
        {"-2147483649", -2147483647 - 1, 2147483647u}, // the unsigned reading negates modulo 2^32
        {"-1", -1, 4294967295u},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same text goes into the three stationery attributes and the Id, so one file checks
        // both readings. For "-2147483649", the Id is 4294967296 - 2147483649 = 2147483647. For
        // "-1", it is 4294967295.
        folder.Write("range.xml", std::string("<?xml version=\"1.0\"?><filters><head/><body><filter ") +
                                      "ReplyWithStationeryId=\"" + c.text + "\" ForwardWithStationeryId=\"" + c.text +
                                      "\" RedirectWithStationeryId=\"" + c.text + "\" Id=\"" + c.text +
                                      "\"/></body></filters>");
        std::vector<STR_MAIL_FILTER> rules;
        CMailClientHost::LoadMailFilters(folder.Text("range.xml"), rules);
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0].replyStationery, c.stationery);
        EXPECT_EQ(rules[0].forwardStationery, c.stationery);
        EXPECT_EQ(rules[0].redirectStationery, c.stationery);
        EXPECT_EQ(rules[0].id, c.id);
    }
}

// These criterion fields drop the sign and cap at 2147483647. So "-7" reads as 7, and
// "-2147483648" caps because 2147483648 is out of range.
TEST(MailFilterFile, OutOfRangeNumbersSaturate)
{
    struct Case {
        const char* text;
        int32_t value; // read as the absolute value, within 32 bits
    };
    const Case cases[] = {{"2147483648", 2147483647},
                          {"-2147483648", 2147483647},
                          {"99999999999999999999", 2147483647},
                          {"-99999999999999999999", 2147483647},
                          {"-7", 7}};
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder.Write("range.xml", std::string("<?xml version=\"1.0\"?><filters><head/><body>") +
                                      "<filter Criteria=\"\u00ABPriority\u00BB\" MatchPriority=\"" + c.text +
                                      "\" AgoHours=\"" + c.text + "\"><AdditionalCriteria><Item Criteria=\""
                                      "\u00ABAge in Hours\u00BB\" AgoHours=\"" + c.text +
                                      "\"/></AdditionalCriteria></filter></body></filters>");
        std::vector<STR_MAIL_FILTER> rules;
        CMailClientHost::LoadMailFilters(folder.Text("range.xml"), rules);
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0].mainCriterion.priority, c.value);
        EXPECT_EQ(rules[0].mainCriterion.hours, c.value);
        EXPECT_EQ(rules[0].mainCriterion.description, u"\u00ABPriority\u00BB:is:Normal"); // no level 1 to 5
        ASSERT_EQ(rules[0].additionalCriteria.size(), 1u);
        EXPECT_EQ(rules[0].additionalCriteria[0].hours, c.value);
        const std::u16string hours = ScratchFolder::Utf16(std::to_string(c.value));
        const std::u16string& described = rules[0].additionalCriteria[0].description;
        // The description ends in ':' and the number, e.g. ":7" for "-7". The wording before it is
        // not checked.
        EXPECT_EQ(described.substr(described.size() - hours.size() - 1), u":" + hours);
    }
}

TEST(MailFilterFile, MissingAndOddAttributesReadAsDefaultsOrAbsoluteValues)
{
    std::vector<STR_MAIL_FILTER> rules;
    CMailClientHost::LoadMailFilters(ScratchFolder::Utf16(kDataFolder + "filters-odd.xml"), rules);
    ASSERT_EQ(rules.size(), 4u);
    const STR_MAIL_FILTER& odd = rules[0];
    EXPECT_EQ(odd.mainCriterion.matchCase, 1);       // "-1"
    EXPECT_EQ(odd.incoming, 3);                       // "-3"
    EXPECT_EQ(odd.replyPersonality, -1);              // sign kept
    EXPECT_EQ(odd.replyStationery, -1);
    EXPECT_EQ(odd.forwardPersonality, 0);             // missing
    EXPECT_EQ(odd.mainCriterion.junkScore, 65535);    // "-1" as 16 bits
    EXPECT_EQ(odd.notificationStyle, 2);              // "-2"
    const STR_MAIL_FILTER& bare = rules[3];
    EXPECT_EQ(bare.mainCriterion.name, u"Untitled");
    EXPECT_EQ(bare.mainCriterion.kind, kCriterionHeader);
    EXPECT_EQ(bare.incoming, 0); // a missing attribute reads as 0, not as the default
    EXPECT_EQ(bare.priority, 0);
    EXPECT_EQ(bare.mainCriterion.description, u"Untitled:contains:");

    // Files that are not rule files add nothing.
    ScratchFolder folder;
    folder.Write("other.xml", "<?xml version=\"1.0\"?><rules><body><filter Id=\"1\"/></body></rules>");
    folder.Write("headless.xml", "<?xml version=\"1.0\"?><filters><head/></filters>");
    folder.Write("broken.xml", "<?xml version=\"1.0\"?><filters><head/><body><filter Id=\"3\"/><filt");
    // A different root element, a rules file with no body and a missing file are each expected to
    // leave the list empty.
    for (const char* name : {"other.xml", "headless.xml", "missing.xml"}) {
        std::vector<STR_MAIL_FILTER> none;
        CMailClientHost::LoadMailFilters(folder.Text(name), none);
        EXPECT_TRUE(none.empty()) << name;
    }
    std::vector<STR_MAIL_FILTER> partial;
    // Reading stops at the damaged element. The complete filter before it is still appended.
    CMailClientHost::LoadMailFilters(folder.Text("broken.xml"), partial);
    ASSERT_EQ(partial.size(), 1u); // the whole rules before the damage
    EXPECT_EQ(partial[0].id, 3u);
}
