/*
 * Builds the texts that describe filter rules and answers questions about them. A criterion's kind
 * comes from its stored name through ParseCriterionName, its condition is worded by the kind's
 * group, and its value is formatted by kind. DescribeCriterion joins these into the criterion's
 * description, and DescribeActions starts a rule's summary from its main criterion's description,
 * so that description must be set first, as ReadCriterion does before LoadMailFilters calls
 * DescribeActions. GetBodySearchText and FindMailFilterById look things up in rules already read.
 */
#include "mailclient/mail_client_host.h"

#include "text/date_time.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/priority.h"
#include "text/trim.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

// Indexed by kind, from kCriterionFrom (0) to kCriterionAnywhere (31); kind 32 has no entry, so
// every lookup checks the range first.
const char16_t* const kCriterionNames[] = {
    u"From", u"Reply-To", u"Subject", u"To", u"CC", u"BCC",
    u"\u00ABAny Recipient\u00BB", u"\u00ABWho\u00BB", u"\u00ABAny Summary Field\u00BB", u"\u00ABAny Header\u00BB",
    u"\u00ABBody\u00BB", u"\u00ABAny Attached File Name\u00BB", u"\u00ABAny Attached File Extension\u00BB",
    u"\u00ABAny Attached File Size (KB)\u00BB", u"\u00ABAttachment Count\u00BB",
    u"\u00ABAny Inlined Image File Name\u00BB", u"\u00ABAny Inlined Image File Extension\u00BB",
    u"\u00ABInlined Image Count\u00BB", u"\u00ABAny Online Image URL\u00BB", u"\u00ABPersonality\u00BB",
    u"\u00ABLabel\u00BB", u"\u00ABMailbox Name\u00BB", u"\u00ABDate\u00BB", u"\u00ABAge in Hours\u00BB",
    u"\u00ABAge in Days\u00BB", u"\u00ABAge in Months\u00BB", u"\u00ABAge Category\u00BB", u"\u00ABStatus\u00BB",
    u"\u00ABPriority\u00BB", u"\u00ABJunk Score\u00BB", u"\u00ABSize (KB)\u00BB", u"\u00ABAnywhere\u00BB",
};
constexpr char16_t kThisHeader[] = u"This-Header";

enum class Group { Text, Number, State, Date };

// Picks which condition wording a kind uses; any kind not listed, including header and mailbox
// name, takes the text conditions.
Group GroupOf(int32_t kind)
{
    switch (kind) {
    case kCriterionAttachedFileSize:
    case kCriterionAttachmentCount:
    case kCriterionInlinedImageCount:
    case kCriterionAgeHours:
    case kCriterionAgeDays:
    case kCriterionAgeMonths:
    case kCriterionPriority:
    case kCriterionJunkScore:
    case kCriterionSize:
        return Group::Number;
    case kCriterionAgeCategory:
    case kCriterionStatus:
        return Group::State;
    case kCriterionDate:
        return Group::Date;
    default:
        return Group::Text;
    }
}

// A code outside its group's range gives an empty text, and the description then shows an empty
// condition. For example, Subject with code 1 and wholeWord gives "does not contain whole word",
// and Mailbox Name with code 8 gives "appears among Favorites".
std::u16string ConditionText(int32_t kind, int32_t condition, bool wholeWord)
{
    static const char16_t* const kText[] = {
        u"contains", u"does not contain", u"is", u"is not", u"starts with", u"does not start with",
        u"ends with", u"does not end with", u"appears", u"does not appear", u"intersects nickname",
        u"does not intersect nickname", u"intersects Address Book folder",
        u"does not intersect Address Book folder", u"matches RegExp", u"does not match RegExp"};
    static const char16_t* const kNumber[] = {u"is", u"is not", u"is less than", u"is greater than"};
    static const char16_t* const kDate[] = {u"is", u"is not", u"is before", u"is after"};
    switch (GroupOf(kind)) {
    case Group::Number:
        return condition >= 0 && condition < 4 ? kNumber[condition] : u"";
    case Group::Date:
        return condition >= 0 && condition < 4 ? kDate[condition] : u"";
    case Group::State:
        return condition == 0 ? u"is" : condition == 1 ? u"is not" : u"";
    case Group::Text:
        break;
    }
    if (condition < 0 || condition > 15)
        return {};
    std::u16string text = kText[condition];
    // Only "contains" (0) and "does not contain" (1) take the whole-word suffix.
    if (condition <= 1 && wholeWord)
        text += u" whole word";
    if (condition >= 8 && condition <= 9 && kind == kCriterionMailboxName)
        text += u" among Favorites";
    return text;
}

// Gives an empty text when localtime_r cannot convert the moment.
std::u16string LongDateOfDays(uint16_t days)
{
    // DaysToSeconds returns a negative number once days pass 24855 (24856 days is 2,147,558,400
    // seconds, past INT32_MAX); reading the 32 bits back as unsigned restores the moment after
    // 1970.
    const std::time_t moment = static_cast<std::time_t>(static_cast<uint32_t>(DaysToSeconds(days)));
    std::tm local{};
    if (!::localtime_r(&moment, &local))
        return {};
    const COleDateTime date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
    std::u16string text;
    OleDateTimeToDateText(date, text, true);
    return text;
}

// True only for Body or Anywhere with a condition that looks for the text: contains (0), is (2),
// starts with (4), ends with (6), appears (8) or matches RegExp (14); every negated condition and
// the nickname and Address Book conditions are false.
bool IsBodySearch(const STR_MAIL_CRITERION& criterion)
{
    if (criterion.kind != kCriterionAnywhere && criterion.kind != kCriterionBody)
        return false;
    switch (criterion.conjunction) {
    case 0: case 2: case 4: case 6: case 8: case 14:
        return true;
    default:
        return false;
    }
}

} // namespace

// The product is taken in unsigned 32-bit arithmetic and returned as int32, so callers that need a
// moment read it back as unsigned.
int32_t DaysToSeconds(uint16_t days)
{
    return static_cast<int32_t>(static_cast<uint32_t>(days) * 86400u);
}

// Blanks around the name are ignored. Anything that matches no kind's name, including an empty
// name, is taken as a header of that name (kind 32).
int32_t CMailClientHost::ParseCriterionName(const std::u16string& name)
{
    std::u16string trimmed = name;
    TrimBlanks(trimmed);
    // Only the six header names From to BCC match without regard to case.
    for (int32_t kind = kCriterionFrom; kind <= kCriterionBcc; ++kind) {
        if (EqualsNoCaseW(trimmed, kCriterionNames[kind]))
            return kind;
    }
    if (trimmed == kCriterionNames[kCriterionLabel])
        return kCriterionLabel;
    // Every other name must match exactly.
    for (int32_t kind = kCriterionAnyRecipient; kind <= kCriterionAnywhere; ++kind) {
        if (kind != kCriterionLabel && trimmed == kCriterionNames[kind])
            return kind;
    }
    return kCriterionHeader;
}

// A kind outside 0 to 31, including kCriterionHeader, gives the text "This-Header".
std::u16string CMailClientHost::GetCriterionName(int32_t kind)
{
    return kind >= kCriterionFrom && kind <= kCriterionAnywhere ? kCriterionNames[kind] : kThisHeader;
}

// Returns an empty text for every code.
std::u16string CMailClientHost::GetConjunctionText(int32_t /*conjunction*/)
{
    return {};
}

// Codes 1 to 6 have their own names; 0 and every other number read as "Read".
std::u16string CMailClientHost::GetStatusName(int32_t status)
{
    switch (status) {
    case 1: return u"Replied";
    case 2: return u"Forwarded";
    case 3: return u"Redirected";
    case 4: return u"Draft";
    case 5: return u"Queued";
    case 6: return u"Sent";
    default: return u"Read";
    }
}

// Category 1, the default, and every number but 0, 2 and 3 read as "Contemporary".
std::u16string CMailClientHost::GetAgeCategoryName(int32_t category)
{
    switch (category) {
    case 0: return u"New";
    case 2: return u"Old";
    case 3: return u"Ancient";
    default: return u"Contemporary";
    }
}

// The address and summary kinds (0 to 5, 7, 8) and Label count as text only when summary is true.
// Kinds 6, 9 to 12, 15, 16, 18, 19, 31 and 32 always count, and every other kind, including
// Mailbox Name, never does.
bool CMailClientHost::IsTextCriterion(int32_t kind, bool summary)
{
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 20:
        return summary;
    case 6: case 9: case 10: case 11: case 12: case 15: case 16: case 18: case 19: case 31: case 32:
        return true;
    default:
        return false;
    }
}

bool CMailClientHost::IsZeroOrOne(int32_t value)
{
    return value == 0 || value == 1;
}

// The main criterion is tried first, then the additional ones in order, and the first match's text
// is returned. When none matches, the method returns false and leaves text unchanged.
bool CMailClientHost::GetBodySearchText(const STR_MAIL_FILTER& rule, std::u16string& text)
{
    if (IsBodySearch(rule.mainCriterion)) {
        text = rule.mainCriterion.text;
        return true;
    }
    for (const STR_MAIL_CRITERION& criterion : rule.additionalCriteria) {
        if (IsBodySearch(criterion)) {
            text = criterion.text;
            return true;
        }
    }
    return false;
}

// The description is "name:condition" followed by ":value" for most kinds. For example, From with
// code 0 and text "bob" gives "From:contains:bob". An empty name is first filled in from the kind.
void CMailClientHost::DescribeCriterion(STR_MAIL_CRITERION& criterion, bool wholeWord)
{
    if (criterion.name.empty())
        criterion.name = GetCriterionName(criterion.kind);
    std::u16string description = criterion.name + u":" + ConditionText(criterion.kind, criterion.conjunction, wholeWord);
    // Counts and sizes are unsigned: they are written as such, never as negative numbers.
    auto number = [](uint16_t value) { return u":" + LongToText(value); };
    switch (criterion.kind) {
    case kCriterionAttachmentCount: description += number(criterion.attachmentCount); break;
    case kCriterionInlinedImageCount: description += number(criterion.inlinedImageCount); break;
    case kCriterionJunkScore: description += number(criterion.junkScore); break;
    case kCriterionSize: description += number(criterion.sizeKB); break;
    case kCriterionAttachedFileSize: description += number(criterion.attachedFileSizeKB); break;
    case kCriterionPriority:
        // The stored index is 0 to 4; any other number (a rules file may hold one) reads as a
        // level outside 1 to 5, which is "Normal".
        description += u":" + PriorityToText(static_cast<int16_t>(std::clamp<int64_t>(
                                                 int64_t{criterion.priority} + 1, INT16_MIN, INT16_MAX)),
                                             false);
        break;
    case kCriterionStatus: description += u":" + GetStatusName(criterion.status); break;
    case kCriterionAgeCategory: description += u":" + GetAgeCategoryName(criterion.ageCategory); break;
    // Hours are signed 32-bit, so they are written with their sign rather than through the
    // unsigned helper.
    case kCriterionAgeHours: description += u":" + LongToText(criterion.hours); break;
    case kCriterionAgeDays: description += number(criterion.days); break;
    case kCriterionAgeMonths: description += number(criterion.months); break;
    case kCriterionDate: description += u":" + LongDateOfDays(criterion.date); break;
    default:
        // "Appears" and "does not appear" (8 and 9) take no text, so none is shown.
        if (criterion.conjunction != 8 && criterion.conjunction != 9)
            description += u":" + criterion.text;
        break;
    }
    criterion.description = std::move(description);
}

// Actions are checked in this function's fixed order, and each one that is on is counted. Only the
// first three are named, and the trailing " + " is then stripped. For example, four actions on
// give "criterion => Show New Mail Alert + Play Sound + Copy ...". actionCount holds the full
// count.
void CMailClientHost::DescribeActions(STR_MAIL_FILTER& rule)
{
    std::u16string summary = rule.mainCriterion.description;
    if (!summary.empty())
        summary += u" => ";
    int count = 0;
    auto action = [&](bool on, const char16_t* text) {
        if (!on)
            return;
        if (count < 3)
            summary += text;
        ++count;
    };
    action(rule.showAlert == 1, u"Show New Mail Alert + ");
    action(rule.notificationStyle > 0,
           rule.notificationStyle == 2   ? u"Show Toast Notification + "
           : rule.notificationStyle == 1 ? u"Show Notification Strip + "
                                         : u"");
    action(rule.playSound == 1, u"Play Sound + ");
    action(rule.speakSubject == 1, u"Speak Subject + ");
    action(rule.speakSender == 1, u"Speak Who + ");
    action(rule.copy == 1, u"Copy + ");
    action(rule.move == 1, u"Move + ");
    action(rule.setJunkScore == 1, u"Set Junk-Score + ");
    action(rule.setStatus == 1, u"Set Status + ");
    action(rule.setPriority == 1, u"Set Priority + ");
    action(rule.setLabel == 1, u"Set Label + ");
    action(rule.setSubject == 1, u"Set Subject + ");
    action(rule.setPersonality == 1, u"Set Personality + ");
    action(rule.setServerStatus == 1, u"Set Server Status + ");
    action(rule.reply == 1, u"Reply + ");
    action(rule.forward == 1, u"Forward + ");
    action(rule.redirect == 1, u"Redirect + ");
    action(rule.openMailbox == 1, u"Open Mailbox + ");
    action(rule.openMessage == 1, u"Open Message + ");
    action(rule.logEvent == 1, u"Log Event + ");
    action(rule.addToReport == 1, u"Add to Filter Report + ");
    action(rule.notifyAsUsual == 1, u"Notify as Usual + ");
    action(rule.notifyApplication == 1, u"Notify Application + ");
    action(rule.skipRest == 1, u"Skip Rest + ");
    if (count == 0) {
        summary += u" [No Action]";
    } else {
        // Strips the " + " after the last named action; the letter that ends each action name
        // stops the loop.
        while (!summary.empty() && (summary.back() == u' ' || summary.back() == u'+'))
            summary.pop_back();
        if (count > 3)
            summary += u" ...";
    }
    rule.actionSummary = std::move(summary);
    rule.actionCount = count;
}

// Returns the index of the first rule with the identifier and copies that rule out, or returns -1
// and leaves rule unchanged. manualOrdinal counts the manual rules up to and including the found
// one: with manual flags 1, 0, 1 and a match at index 2, it is 2.
int CMailClientHost::FindMailFilterById(const std::vector<STR_MAIL_FILTER>& rules, uint32_t id, STR_MAIL_FILTER& rule)
{
    int32_t manualCount = 0;
    for (size_t index = 0; index < rules.size(); ++index) {
        if (rules[index].manual == 1)
            ++manualCount;
        if (rules[index].id == id) {
            rule = rules[index];
            rule.manualOrdinal = manualCount;
            return static_cast<int>(index);
        }
    }
    return -1;
}
