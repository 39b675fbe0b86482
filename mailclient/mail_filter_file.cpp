#include "mailclient/mail_client_host.h"

#include "system/sysinfo.h"
#include "system/xml_document.h"
#include "text/numbers.h"

#include <cstdint>
#include <unordered_map>

namespace {

constexpr char kRoot[] = "filters";
constexpr char kBody[] = "body";
constexpr char kRule[] = "filter";
constexpr char kCriteria[] = "AdditionalCriteria";
constexpr char kItem[] = "Item";
constexpr char16_t kUntitled[] = u"Untitled";

// Switches and codes: a negative number reads as its absolute value.
int32_t ReadInt(const CXmlElement& element, const char* name)
{
    return TextToInt(element.GetAttrib(name), true);
}

// 16-bit unsigned fields are written unsigned and read back whole (0 to 65535); a negative
// text, as a writer that took them as signed left it, reads as the same 16 bits.
uint16_t ReadUShort(const CXmlElement& element, const char* name)
{
    return TextToUShort(element.GetAttrib(name), false);
}

void SetUnsigned(CXmlElement& element, const char* name, uint32_t value)
{
    element.SetAttrib(name, static_cast<int64_t>(value));
}

void ReadCriterion(const CXmlElement& element, STR_MAIL_CRITERION& criterion)
{
    criterion.name = element.GetAttrib("Criteria");
    if (criterion.name.empty())
        criterion.name = kUntitled;
    criterion.kind = CMailClientHost::ParseCriterionName(criterion.name);
    criterion.conjunction = ReadInt(element, "Conjunction");
    criterion.text = element.GetAttrib("Text");
    criterion.matchCase = ReadInt(element, "MatchCase");
    criterion.junkScore = ReadUShort(element, "MatchJunkScore");
    criterion.date = ReadUShort(element, "AgeDays");
    // Read as a 32-bit number, so the absolute value of the lowest one saturates instead of
    // staying negative.
    criterion.hours = ReadInt(element, "AgoHours");
    criterion.days = ReadUShort(element, "AgoDays");
    criterion.months = ReadUShort(element, "AgoMonths");
    criterion.ageCategory = ReadInt(element, "MatchAgeCategory");
    criterion.status = ReadInt(element, "MatchStatus");
    criterion.priority = ReadInt(element, "MatchPriority");
    CMailClientHost::DescribeCriterion(criterion, false);
}

void WriteCriterion(CXmlElement& element, const STR_MAIL_CRITERION& criterion)
{
    element.SetAttrib("Criteria", criterion.name);
    element.SetAttrib("Conjunction", criterion.conjunction);
    element.SetAttrib("Text", criterion.text);
    element.SetAttrib("MatchCase", criterion.matchCase);
    SetUnsigned(element, "MatchJunkScore", criterion.junkScore);
    SetUnsigned(element, "AgeDays", criterion.date);
    element.SetAttrib("AgoHours", criterion.hours);
    SetUnsigned(element, "AgoDays", criterion.days);
    SetUnsigned(element, "AgoMonths", criterion.months);
    element.SetAttrib("MatchAgeCategory", criterion.ageCategory);
    element.SetAttrib("MatchStatus", criterion.status);
    element.SetAttrib("MatchPriority", criterion.priority);
}

// The rule's attributes after its criteria, from "Description" to "Id" but for the main
// criterion's, in the order they are written.
template <typename Visit>
void VisitActionFields(STR_MAIL_FILTER& rule, Visit&& visit)
{
    visit("ShowInfoBox", rule.showAlert);
    visit("ShowStrip", rule.notificationStyle);
    visit("PlaySound", rule.playSound);
    visit("SoundFile", rule.soundFile);
    visit("SpeakWho", rule.speakSender);
    visit("SpeakSubject", rule.speakSubject);
    visit("VoiceTokenId", rule.voiceTokenId);
    visit("CopyToMailbox", rule.copy);
    visit("MailboxDestinationCopy", rule.copyDestination);
    visit("MoveToMailbox", rule.move);
    visit("MailboxDestinationMove", rule.moveDestination);
    visit("SetJunkScore", rule.setJunkScore);
    visit("JunkScore", rule.junkScore);
    visit("SetStatus", rule.setStatus);
    visit("Status", rule.status);
    visit("SetPriority", rule.setPriority);
    visit("Priority", rule.priority);
    visit("SetLabel", rule.setLabel);
    visit("Label", rule.label);
    visit("MakeSubject", rule.setSubject);
    visit("Subject", rule.subject);
    visit("SetPersonality", rule.setPersonality);
    visit("Personality", rule.personality);
    visit("SetServerStatus", rule.setServerStatus);
    visit("ServerStatus", rule.serverStatus);
    visit("Reply", rule.reply);
    visit("ReplyWithPersonalityId", rule.replyPersonality);
    visit("ReplyWithStationeryId", rule.replyStationery);
    visit("Forward", rule.forward);
    visit("ForwardWithPersonalityId", rule.forwardPersonality);
    visit("ForwardWithStationeryId", rule.forwardStationery);
    visit("ForwardToRecipients", rule.forwardRecipients);
    visit("Redirect", rule.redirect);
    visit("RedirectWithPersonalityId", rule.redirectPersonality);
    visit("RedirectWithStationeryId", rule.redirectStationery);
    visit("RedirectToRecipients", rule.redirectRecipients);
    visit("OpenMailbox", rule.openMailbox);
    visit("OpenMessage", rule.openMessage);
    visit("LogEvent", rule.logEvent);
    visit("AddToReport", rule.addToReport);
    visit("NotifyAsUsual", rule.notifyAsUsual);
    visit("NotifyApplication", rule.notifyApplication);
    visit("ApplicationNotifier", rule.applicationNotifier);
    visit("NotificationParameters", rule.notificationParameters);
    visit("SkipRest", rule.skipRest);
}

// Personalities and stationery keep their sign ("-1" is none); every other number is a switch
// or a code read as its absolute value.
bool KeepsSign(const std::string& name)
{
    return name.find("WithPersonalityId") != std::string::npos || name.find("WithStationeryId") != std::string::npos;
}

struct FieldReader {
    const CXmlElement& element;
    void operator()(const char* name, std::u16string& value) const { value = element.GetAttrib(name); }
    // 32-bit numbers saturate at the ends of their range, signed or as absolute values.
    void operator()(const char* name, int32_t& value) const
    {
        value = TextToInt(element.GetAttrib(name), !KeepsSign(name));
    }
    void operator()(const char* name, int16_t& value) const
    {
        value = static_cast<int16_t>(TextToUShort(element.GetAttrib(name), !KeepsSign(name)));
    }
};

struct FieldWriter {
    CXmlElement& element;
    void operator()(const char* name, const std::u16string& value) const { element.SetAttrib(name, value); }
    void operator()(const char* name, int32_t value) const { element.SetAttrib(name, value); }
    void operator()(const char* name, int16_t value) const { element.SetAttrib(name, static_cast<int32_t>(value)); }
};

// The identifiers in use and, for each, a later identifier from which a free one may be looked
// for: every identifier between the two is in use too. A search moves over runs of used
// identifiers in one step each and shortens the paths it took, so that n rules with one
// identifier are placed in about n steps, not n * n. After the highest identifier comes 1:
// 0 means "no identifier" and is never free.
class CRuleIds
{
  public:
    CRuleIds() { Take(0); }

    void Take(uint32_t id) { m_next[id] = After(id); }

    // The first free identifier from the given one on.
    uint32_t FirstFreeFrom(uint32_t id)
    {
        uint32_t free = id;
        for (auto it = m_next.find(free); it != m_next.end(); it = m_next.find(free))
            free = it->second;
        for (uint32_t at = id; at != free;) {
            uint32_t& next = m_next[at];
            at = next;
            next = free;
        }
        return free;
    }

  private:
    static uint32_t After(uint32_t id) { return id == UINT32_MAX ? 0 : id + 1; }

    std::unordered_map<uint32_t, uint32_t> m_next;
};

} // namespace

void CMailClientHost::LoadMailFilters(const std::u16string& path, std::vector<STR_MAIL_FILTER>& rules)
{
    CXmlDocument document;
    // A file read in part gives the rules that could be read; a missing one, none.
    [[maybe_unused]] const bool whole = document.LoadFile(path);
    const CXmlElement body = document.FindRecordContainer(kRoot, kBody);
    if (!body)
        return;
    CRuleIds taken;
    for (const STR_MAIL_FILTER& rule : rules)
        taken.Take(rule.id);
    const std::vector<CXmlElement> elements = body.FindChildren(kRule);
    rules.reserve(rules.size() + elements.size());
    for (const CXmlElement& element : elements) {
        // Read in its place at the end of the list (room for every rule of the file is made first).
        STR_MAIL_FILTER& rule = rules.emplace_back();
        rule.incoming = ReadInt(element, "Incoming");
        rule.manual = ReadInt(element, "Manual");
        rule.outgoing = ReadInt(element, "Outgoing");
        if (const CXmlElement criteria = element.FindChild(kCriteria)) {
            for (const CXmlElement& item : criteria.FindChildren(kItem)) {
                STR_MAIL_CRITERION criterion;
                ReadCriterion(item, criterion);
                rule.additionalCriteria.push_back(std::move(criterion));
            }
        }
        rule.matchAll = ReadInt(element, "MatchAll");
        ReadCriterion(element, rule.mainCriterion);
        rule.description = element.GetAttrib("Description");
        VisitActionFields(rule, FieldReader{element});

        // Read as a 32-bit number: a larger one saturates, as it never wraps to another Id.
        rule.id = TextToUInt(element.GetAttrib("Id"));
        if (rule.id == 0)
            rule.id = static_cast<uint32_t>(GetRandomNumber(true));
        // An Id already taken moves up to the next free one; 0 means "no Id" and is skipped
        // when the count wraps.
        rule.id = taken.FirstFreeFrom(rule.id);
        taken.Take(rule.id);
        DescribeActions(rule);
    }
}

bool CMailClientHost::SaveMailFilters(const std::vector<STR_MAIL_FILTER>& rules, const std::u16string& path)
{
    CXmlDocument document;
    CXmlElement body = document.NewRecordFile(kRoot, u"Filters", kBody);
    if (!body)
        return false;
    for (const STR_MAIL_FILTER& source : rules) {
        STR_MAIL_FILTER rule = source; // the visitor takes fields by reference
        CXmlElement element = body.AddChild(kRule);
        element.SetAttrib("Incoming", rule.incoming);
        element.SetAttrib("Manual", rule.manual);
        element.SetAttrib("Outgoing", rule.outgoing);
        CXmlElement criteria = element.AddChild(kCriteria);
        for (const STR_MAIL_CRITERION& criterion : rule.additionalCriteria) {
            CXmlElement item = criteria.AddChild(kItem);
            WriteCriterion(item, criterion);
        }
        element.SetAttrib("Description", rule.description);
        element.SetAttrib("MatchAll", rule.matchAll);
        WriteCriterion(element, rule.mainCriterion);
        VisitActionFields(rule, FieldWriter{element});
        SetUnsigned(element, "Id", rule.id);
    }
    return document.Save(path);
}
