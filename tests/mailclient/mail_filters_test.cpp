/*
 * Tests the static text helpers of CMailClientHost that mail filter rules rely on. Criterion names
 * are checked in both directions, and small tables map status and age codes to names.
 * DescribeCriterion writes a criterion's description from its kind, its conjunction and one
 * kind-specific field. DescribeActions builds a rule's summary and action count from its action
 * switches. The last test covers picking the body search text from a rule's criteria and looking
 * up a rule by id in a list.
 */
#include "mailclient/mail_client_host.h"

#include "tests/text/date_zone_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only kind, conjunction and text are set; every other field keeps what default construction gives
// it. A case that needs another field sets it afterwards through the with lambda.
STR_MAIL_CRITERION Criterion(int32_t kind, int32_t conjunction, const std::u16string& text = {})
{
    STR_MAIL_CRITERION criterion;
    criterion.kind = kind;
    criterion.conjunction = conjunction;
    criterion.text = text;
    return criterion;
}

// Only used for failure messages. Each UTF-16 unit below 0x80 is copied as one char and any other
// unit becomes '?', so the guillemet label prints as ?Label?.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

} // namespace

TEST(MailFilters, CriterionNamesParseWithCaseOnlyForTheGuillemetNames)
{
    // Each pair is a name and the kind it should parse to. Plain header names are matched after
    // trimming blanks and without regard to case. The guillemet names match only with their exact
    // case. The lowercase guillemet label, like any unknown name, falls back to kCriterionHeader.
    const std::pair<std::u16string, int32_t> cases[] = {
        {u"  from ", kCriterionFrom},
        {u"REPLY-TO", kCriterionReplyTo},
        {u"bcc", kCriterionBcc},
        {u"\u00ABLabel\u00BB", kCriterionLabel},
        {u"\u00ABlabel\u00BB", kCriterionHeader}, // matched with case
        {u"\u00ABAny Recipient\u00BB", kCriterionAnyRecipient},
        {u"\u00ABAnywhere\u00BB", kCriterionAnywhere},
        {u"\u00ABSize (KB)\u00BB", kCriterionSize},
        {u"Untitled", kCriterionHeader},
        {u"X-Mailer", kCriterionHeader},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(CMailClientHost::ParseCriterionName(name), kind) << Narrow(name);
    // Every kind from 0 to 31 must come back from its own name, so no two of these kinds can share
    // a name.
    for (int32_t kind = 0; kind <= 31; ++kind)
        EXPECT_EQ(CMailClientHost::ParseCriterionName(CMailClientHost::GetCriterionName(kind)), kind);
    // Kinds outside 0..31, whether above or below, get the generic header name.
    EXPECT_EQ(CMailClientHost::GetCriterionName(32), u"This-Header");
    EXPECT_EQ(CMailClientHost::GetCriterionName(-1), u"This-Header");
    // Conjunction 0 yields an empty string here, while DescribeCriterion below still writes
    // "contains" for it.
    EXPECT_EQ(CMailClientHost::GetConjunctionText(0), u"");
}

TEST(MailFilters, SmallLookups)
{
    // Code 7 gives Read, the same name as code 0. Codes 2, 4 and 5 are not checked.
    const std::pair<int32_t, const char16_t*> statuses[] = {{0, u"Read"}, {1, u"Replied"}, {3, u"Redirected"},
                                                            {6, u"Sent"}, {7, u"Read"}};
    for (const auto& [status, name] : statuses)
        EXPECT_EQ(CMailClientHost::GetStatusName(status), name);
    // Category 9, outside 0..3, gives Contemporary, the name of category 1.
    const std::pair<int32_t, const char16_t*> ages[] = {{0, u"New"}, {1, u"Contemporary"}, {2, u"Old"},
                                                        {3, u"Ancient"}, {9, u"Contemporary"}};
    for (const auto& [age, name] : ages)
        EXPECT_EQ(CMailClientHost::GetAgeCategoryName(age), name);
    // These kinds count as text criteria only when the second argument is true. The next loop's
    // kinds count even when it is false, and the loop after that never counts, including -1 and
    // 33.
    for (const int32_t kind : {0, 5, 7, 8, 20}) {
        EXPECT_TRUE(CMailClientHost::IsTextCriterion(kind, true));
        EXPECT_FALSE(CMailClientHost::IsTextCriterion(kind, false));
    }
    for (const int32_t kind : {6, 10, 31, 32})
        EXPECT_TRUE(CMailClientHost::IsTextCriterion(kind, false));
    for (const int32_t kind : {13, 14, 21, 30, 33, -1})
        EXPECT_FALSE(CMailClientHost::IsTextCriterion(kind, true));
    EXPECT_TRUE(CMailClientHost::IsZeroOrOne(0));
    EXPECT_TRUE(CMailClientHost::IsZeroOrOne(1));
    EXPECT_FALSE(CMailClientHost::IsZeroOrOne(-1));
    EXPECT_FALSE(CMailClientHost::IsZeroOrOne(2));
    EXPECT_EQ(DaysToSeconds(1), 86400);
}

TEST(MailFilters, DescribesEachKindOfCriterion)
{
    // Fixing the zone to UTC and the locale to en_US makes the date case format the same on any
    // machine.
    PinnedZone zone("UTC", "en_US");
    struct Case {
        STR_MAIL_CRITERION criterion;
        bool wholeWord;
        std::u16string expected;
    };
    // Copies a criterion, lets the given lambda change the copy, and returns it. This lets a table
    // entry set a field that Criterion has no parameter for.
    auto with = [](STR_MAIL_CRITERION criterion, auto change) {
        change(criterion);
        return criterion;
    };
    // Each description has the form name:verb:value. Text kinds take the verb from the
    // conjunction, with "whole word" added when the switch is on; unknown conjunction 16 gives an
    // empty verb. Priority, status, counts and ages show the field set through with; untouched
    // inlined-image count shows 0. Mailbox and label kinds with conjunctions 8 and 9 drop both the
    // value and its colon.
    const Case cases[] = {
        {Criterion(kCriterionSubject, 0, u"Invoice"), false, u"Subject:contains:Invoice"},
        {Criterion(kCriterionSubject, 0, u"Invoice"), true, u"Subject:contains whole word:Invoice"},
        {Criterion(kCriterionSubject, 1, u"Invoice"), true, u"Subject:does not contain whole word:Invoice"},
        {Criterion(kCriterionSubject, 2, u"Invoice"), true, u"Subject:is:Invoice"},
        {Criterion(kCriterionSubject, 16, u"Invoice"), false, u"Subject::Invoice"},
        {Criterion(kCriterionBody, 14, u"a+b"), false, u"\u00ABBody\u00BB:matches RegExp:a+b"},
        {with(Criterion(kCriterionPriority, 1), [](auto& c) { c.priority = 0; }), false,
         u"\u00ABPriority\u00BB:is not:Highest"},
        {Criterion(kCriterionPriority, 0), false, u"\u00ABPriority\u00BB:is:Normal"},
        {Criterion(kCriterionMailboxName, 8, u"ignored"), false, u"\u00ABMailbox Name\u00BB:appears among Favorites"},
        {Criterion(kCriterionMailboxName, 9), false, u"\u00ABMailbox Name\u00BB:does not appear among Favorites"},
        {Criterion(kCriterionLabel, 8), false, u"\u00ABLabel\u00BB:appears"},
        {with(Criterion(kCriterionJunkScore, 5), [](auto& c) { c.junkScore = 10; }), false,
         u"\u00ABJunk Score\u00BB::10"},
        {with(Criterion(kCriterionAttachmentCount, 3), [](auto& c) { c.attachmentCount = 40000; }), false,
         u"\u00ABAttachment Count\u00BB:is greater than:40000"},
        {Criterion(kCriterionInlinedImageCount, 2), false, u"\u00ABInlined Image Count\u00BB:is less than:0"},
        {with(Criterion(kCriterionStatus, 1), [](auto& c) { c.status = 6; }), false, u"\u00ABStatus\u00BB:is not:Sent"},
        {Criterion(kCriterionStatus, 2), false, u"\u00ABStatus\u00BB::Read"},
        {Criterion(kCriterionAgeCategory, 0), false, u"\u00ABAge Category\u00BB:is:Contemporary"},
        {with(Criterion(kCriterionAgeHours, 3), [](auto& c) { c.hours = -5; }), false,
         u"\u00ABAge in Hours\u00BB:is greater than:-5"},
        {with(Criterion(kCriterionAgeMonths, 0), [](auto& c) { c.months = 2; }), false,
         u"\u00ABAge in Months\u00BB:is:2"},
        {with(Criterion(kCriterionDate, 2), [](auto& c) { c.date = 14245; }), false,
         u"\u00ABDate\u00BB:is before:Thursday, January 1, 2009"},
        {Criterion(kCriterionHeader, 4, u"x"), false, u"This-Header:starts with:x"},
        {with(Criterion(kCriterionHeader, 6, u"x"), [](auto& c) { c.name = u"X-Mailer"; }), false,
         u"X-Mailer:ends with:x"},
    };
    for (const Case& c : cases) {
        // DescribeCriterion writes into the criterion it is given, so each case works on a copy of
        // the const table entry.
        STR_MAIL_CRITERION criterion = c.criterion;
        CMailClientHost::DescribeCriterion(criterion, c.wholeWord);
        EXPECT_EQ(criterion.description, c.expected) << Narrow(c.expected);
    }
    // A header criterion with no name gets This-Header written back into its name field, not only
    // into its description.
    STR_MAIL_CRITERION unnamed = Criterion(kCriterionHeader, 0, u"v");
    CMailClientHost::DescribeCriterion(unnamed, false);
    EXPECT_EQ(unnamed.name, u"This-Header");
}

TEST(MailFilters, ActionSummaryNamesTheFirstThreeActions)
{
    STR_MAIL_FILTER rule;
    // The main criterion must be described first, because DescribeActions starts the summary with
    // that description and " => ".
    rule.mainCriterion = Criterion(kCriterionFrom, 0, u"news");
    CMailClientHost::DescribeCriterion(rule.mainCriterion, false);

    CMailClientHost::DescribeActions(rule);
    // With no switch set, the action part is " [No Action]", which leaves two spaces after the
    // arrow.
    EXPECT_EQ(rule.actionSummary, u"From:contains:news =>  [No Action]");
    EXPECT_EQ(rule.actionCount, 0);

    rule.playSound = rule.speakSender = rule.copy = rule.skipRest = 1;
    CMailClientHost::DescribeActions(rule);
    // Four switches are set, but only the first three are named, in a fixed order, followed by "
    // ...". The count still covers all four.
    EXPECT_EQ(rule.actionSummary, u"From:contains:news => Play Sound + Speak Who + Copy ...");
    EXPECT_EQ(rule.actionCount, 4);

    STR_MAIL_FILTER alerts;
    alerts.showAlert = 1;
    alerts.notificationStyle = 2;
    alerts.playSound = 1;
    alerts.speakSubject = 1;
    CMailClientHost::DescribeActions(alerts);
    // Style 2 adds a named toast action after the alert. speakSubject is the fourth action and is
    // left out of the names. Without a criterion description there is no arrow.
    EXPECT_EQ(alerts.actionSummary, u"Show New Mail Alert + Show Toast Notification + Play Sound ...");
    EXPECT_EQ(alerts.actionCount, 4);

    STR_MAIL_FILTER odd;
    odd.notificationStyle = 5; // counts without a name
    odd.move = 1;
    odd.reply = 2;             // a switch counts only when exactly 1
    CMailClientHost::DescribeActions(odd);
    // A single named action gives no separator and no ellipsis.
    EXPECT_EQ(odd.actionSummary, u"Move");
    EXPECT_EQ(odd.actionCount, 2);
}

TEST(MailFilters, BodySearchTextAndLookupById)
{
    STR_MAIL_FILTER rule;
    rule.mainCriterion = Criterion(kCriterionBody, 1, u"not this");
    // The search text comes from the Anywhere criterion. It does not come from the main Body
    // criterion with conjunction 1, nor from the later Body criterion with conjunction 0.
    rule.additionalCriteria = {Criterion(kCriterionSubject, 0, u"nor this"), Criterion(kCriterionAnywhere, 8, u"this"),
                               Criterion(kCriterionBody, 0, u"not the second")};
    std::u16string text = u"unchanged";
    EXPECT_TRUE(CMailClientHost::GetBodySearchText(rule, text));
    EXPECT_EQ(text, u"this");
    rule.additionalCriteria.clear();
    // With no qualifying criterion the call returns false and leaves the output text as it was.
    text = u"unchanged";
    EXPECT_FALSE(CMailClientHost::GetBodySearchText(rule, text));
    EXPECT_EQ(text, u"unchanged");

    std::vector<STR_MAIL_FILTER> rules(4);
    // Ids 7, 9, 9 and 11 give a duplicate to test which match wins. Each description carries its
    // index.
    const uint32_t ids[] = {7, 9, 9, 11};
    const int32_t manual[] = {1, 0, 1, 1};
    for (size_t i = 0; i < rules.size(); ++i) {
        rules[i].id = ids[i];
        rules[i].manual = manual[i];
        rules[i].description = u"rule " + std::u16string(1, static_cast<char16_t>(u'0' + i));
    }
    STR_MAIL_FILTER found;
    EXPECT_EQ(CMailClientHost::FindMailFilterById(rules, 9, found), 1); // the first of two wins
    EXPECT_EQ(found.description, u"rule 1");
    // manualOrdinal is 1 for index 1, whose own manual flag is 0, and 3 for index 3. With flags 1,
    // 0, 1, 1 both equal the count of manual rules up to and including the found one.
    EXPECT_EQ(found.manualOrdinal, 1);
    EXPECT_EQ(CMailClientHost::FindMailFilterById(rules, 11, found), 3);
    EXPECT_EQ(found.manualOrdinal, 3);
    found.description = u"untouched";
    // A miss returns -1 and does not touch the output rule.
    EXPECT_EQ(CMailClientHost::FindMailFilterById(rules, 8, found), -1);
    EXPECT_EQ(found.description, u"untouched");
}
