/*
 * Decides which messages a scan compares, and keeps the user's filters in an XML file.
 * ApplyFilters runs TestFilter on each filter. TestFilter picks the message field for the
 * criterion and hands it to CompareTexts, CompareDates or CompareNumbers, each of which answers
 * Pass, Fail or None and may record a Trouble that ApplyFilters reports by index. Filters are told
 * apart in two ways: FindFilter and LoadFilters use criterion, condition and that criterion's
 * operand (LoadFilters as one FilterIdentity text), while SameFilter uses every field. Date
 * operands are read as ISO days first, then as locale dates, so DateIdentity makes both spellings
 * of one day equal.
 */
#include "engine/filters.h"

#include "system/xml_document.h"
#include "text/date_time.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/regex_ecmascript_chars.h"
#include "text/regex_search.h"

#include <cmath>
#include <unordered_set>

namespace {

// A filter's answer for one message. None means it decides nothing, and ApplyFilters then changes
// neither its all-passed nor its any-passed flag.
enum class Verdict { Pass, Fail, None };

// What kept a filter from deciding as it should: a search that gave up on the message's text, or
// an operand of the filter itself that cannot be used (a regular expression or a date that cannot
// be read, an empty text).
enum class Trouble { None, GaveUp, Unusable };

Verdict FromBool(bool passes)
{
    return passes ? Verdict::Pass : Verdict::Fail;
}

// Conditions 0 to 3 are equal, not equal, less than and greater than, in the order of
// kNumberConditions; any other condition decides nothing.
Verdict CompareNumbers(int64_t value, int64_t operand, int32_t condition)
{
    switch (condition) {
    case 0:
        return FromBool(value == operand);
    case 1:
        return FromBool(value != operand);
    case 2:
        return FromBool(value < operand);
    case 3:
        return FromBool(value > operand);
    default:
        return Verdict::None;
    }
}

// The text as a filter that ignores case compares it: every letter by its case class, as the
// regular-expression search compares letters ("m\u00FCller" is "M\u00DCLLER", the Kelvin sign
// is no "k").
std::u16string Folded(std::u16string text)
{
    for (char16_t& c : text)
        c = static_cast<char16_t>(EcmaScriptCanonical(c));
    return text;
}

// The size check comes first so that the unsigned subtraction cannot wrap: "report.pdf" ends with
// ".pdf", while "pdf" is refused against ".pdf" without comparing.
bool EndsWith(const std::u16string& text, const std::u16string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Conditions follow kTextConditions: 0 contains, 1 does not contain, 2 is, 3 is not, 4 starts
// with, 5 ends with, 6 regular expression. An empty filter text is reported unusable and decides
// nothing; an empty message text also decides nothing, but reports no trouble.
Verdict CompareTexts(const std::u16string& messageText, const STR_FILTER_ITEM& filter, Trouble& trouble)
{
    if (filter.TextField.empty())
        trouble = Trouble::Unusable;
    if (messageText.empty() || filter.TextField.empty())
        return Verdict::None;
    // Only MatchCase 1 compares case; any other value folds both the message text and the operand.
    const bool matchCase = filter.MatchCase == 1;
    if (filter.ConjunctionOption == 6) {
        // The pattern goes to the search as written: upper-casing it would turn \d into \D.
        // A search that gives up (the pattern too complex for the text) does not match, nor
        // does a pattern that cannot be read.
        const RegexOutcome searched = RegexSearchOutcome(messageText, filter.TextField, matchCase ? 1 : 0);
        if (searched == RegexOutcome::GaveUp)
            trouble = Trouble::GaveUp;
        else if (searched == RegexOutcome::BadPattern)
            trouble = Trouble::Unusable;
        // A search that gave up and a pattern that could not be read both count as Fail, not None,
        // so under match-all they exclude the message.
        return FromBool(searched == RegexOutcome::Found);
    }
    // Both sides go through the same folding, so "Invoice" contains "INV" when case is ignored.
    const std::u16string text = matchCase ? messageText : Folded(messageText);
    const std::u16string part = matchCase ? filter.TextField : Folded(filter.TextField);
    switch (filter.ConjunctionOption) {
    case 0:
        return FromBool(text.find(part) != std::u16string::npos);
    case 1:
        return FromBool(text.find(part) == std::u16string::npos);
    case 2:
        return FromBool(text == part);
    case 3:
        return FromBool(text != part);
    case 4:
        // For starts with, the first part.size() units of the text must equal the operand, so a
        // text shorter than the operand never starts with it.
        return FromBool(text.compare(0, part.size(), part) == 0 && text.size() >= part.size());
    case 5:
        return FromBool(EndsWith(text, part));
    default:
        return Verdict::Fail;
    }
}

// The day of a message's date text: the user's locale first, then the fixed and English forms.
bool ReadDay(const std::u16string& text, double& day)
{
    COleDateTime date;
    if (!ParseLocaleDateTime(text, date) && !date.ParseDateTime(text))
        return false;
    if (date.GetStatus() != COleDateTime::valid)
        return false;
    // The time of day is dropped: a message received on one day at 15:00 compares as that day's
    // number.
    day = std::floor(date.GetDate());
    return true;
}

// The day of a Date filter's text.
bool ReadFilterDay(const std::u16string& text, double& day)
{
    int year = 0, month = 0, date = 0;
    if (!ReadFilterDate(text, year, month, date))
        return false;
    // Midnight of the named day, floored like the message's day so that both sides are whole day
    // numbers.
    day = std::floor(COleDateTime(year, month, date, 0, 0, 0).GetDate());
    return true;
}

// "YYYY-MM-DD", blanks around it allowed: the day, when it is one.
bool ReadIsoDate(const std::u16string& text, int& year, int& month, int& day)
{
    // Blanks here are spaces and tabs only; a text made only of blanks names no day.
    const size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return false;
    const size_t last = text.find_last_not_of(u" \t");
    const std::u16string_view date(text.data() + first, last - first + 1);
    if (date.size() != 10 || date[4] != u'-' || date[7] != u'-')
        return false;
    // Reads count digits starting at from into value: "2026-12-16" gives 2026, 12 and 16. Any
    // other character refuses the text.
    const auto number = [&date](size_t from, size_t count, int& value) {
        value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (date[i] < u'0' || date[i] > u'9')
                return false;
            value = value * 10 + (date[i] - u'0');
        }
        return true;
    };
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day))
        return false;
    // Building the date and reading its parts back refuses a day the calendar lacks, such as
    // 2026-02-30, however COleDateTime handles it.
    const COleDateTime check(year, month, day, 0, 0, 0);
    return check.GetStatus() == COleDateTime::valid && check.GetYear() == year && check.GetMonth() == month &&
           check.GetDay() == day;
}

// What a Date filter's operand is compared by: the day it names, else its text.
std::u16string DateIdentity(const std::u16string& text)
{
    int year = 0, month = 0, day = 0;
    // A text naming a day becomes its ISO form, so "2026-12-16" equals a locale text read as that
    // same day; any other text compares lower-cased.
    return ReadFilterDate(text, year, month, day) ? FilterDateText(year, month, day) : ToLowerW(text);
}

Verdict CompareDates(const std::u16string& messageDate, const STR_FILTER_ITEM& filter, Trouble& trouble)
{
    double messageDay = 0;
    double filterDay = 0;
    // The filter's own date is checked first. A filter date that cannot be read is reported
    // unusable, whereas an unreadable message date only decides nothing.
    if (!ReadFilterDay(filter.Date, filterDay)) {
        trouble = Trouble::Unusable;
        return Verdict::None;
    }
    if (!ReadDay(messageDate, messageDay))
        return Verdict::None;
    // Both days are whole numbers, so the half-second tolerance only absorbs floating-point error:
    // day numbers 46000 and 46000 are equal, 46000 and 46001 are not.
    const bool equal = std::fabs(messageDay - filterDay) < 0.5 / 86400.0;
    switch (filter.ConjunctionOption) {
    case 0:
        return FromBool(equal);
    case 1:
        return FromBool(!equal);
    case 2:
        // Before and after are strict: a message from the filter's own day passes neither.
        return FromBool(!equal && messageDay < filterDay);
    case 3:
        return FromBool(!equal && messageDay > filterDay);
    default:
        return Verdict::Fail;
    }
}

Verdict TestFilter(const STR_FILE_ITEM& file, const STR_FILTER_ITEM& filter, Trouble& trouble)
{
    // Text criteria compare the raw From, Subject and To texts; Date uses the received date, not
    // the sent one.
    switch (filter.Criteria) {
    case FilterFrom:
        return CompareTexts(file.From.Raw(), filter, trouble);
    case FilterSubject:
        return CompareTexts(file.Subject.Raw(), filter, trouble);
    case FilterTo:
        return CompareTexts(file.To.Raw(), filter, trouble);
    case FilterDate:
        return CompareDates(file.ReceivedDate.Raw(), filter, trouble);
    case FilterSize:
        // Kilobytes rounded up, in 64 bits so that sizes near 4 GB do not wrap.
        return CompareNumbers((static_cast<int64_t>(file.Size) + 1023) / 1024, filter.NumericField,
                              filter.ConjunctionOption);
    case FilterPriority:
        // Priority compares NumericValue, whereas Size compares NumericField; DescribeFilter shows
        // 2 as High, 1 as Normal and any other value as Low.
        return CompareNumbers(file.Priority, filter.NumericValue, filter.ConjunctionOption);
    default:
        return Verdict::None;
    }
}

// What FindFilter compares of a filter, as one text: equal for equal filters only.
std::u16string FilterIdentity(const STR_FILTER_ITEM& filter)
{
    // The identity is criterion, condition and operand joined by '/'; a Size filter with condition
    // 3 and 100 KB, for example, ends in "/3/100". Text operands are lower-cased, so that case
    // alone does not make a new filter.
    std::u16string identity = IntToText(filter.Criteria) + u'/' + IntToText(filter.ConjunctionOption) + u'/';
    switch (filter.Criteria) {
    case FilterPriority:
        return identity + IntToText(filter.NumericValue);
    case FilterSize:
        return identity + IntToText(filter.NumericField);
    case FilterDate:
        return identity + DateIdentity(filter.Date);
    default:
        return identity + ToLowerW(filter.TextField);
    }
}

// The file holds a "filters" root, a "body" container inside it, and one "filter" element per
// filter, whose attributes carry the fields by name.
const char kFiltersRoot[] = "filters";
const char kFiltersContainer[] = "body";
const char kFilterElement[] = "filter";

STR_FILTER_ITEM ReadFilter(const CXmlElement& element)
{
    STR_FILTER_ITEM filter;
    // Each field is read from the attribute of its own name; the numeric fields go through
    // TextToInt.
    filter.Criteria = TextToInt(element.GetAttrib("Criteria"));
    filter.ConjunctionOption = TextToInt(element.GetAttrib("ConjunctionOption"));
    filter.TextField = element.GetAttrib("TextField");
    filter.MatchCase = TextToInt(element.GetAttrib("MatchCase"));
    filter.NumericField = TextToInt(element.GetAttrib("NumericField"));
    filter.Date = element.GetAttrib("Date");
    filter.NumericValue = TextToInt(element.GetAttrib("NumericValue"));
    return filter;
}

bool WriteFilter(CXmlElement container, const STR_FILTER_ITEM& filter)
{
    // The attributes are set in order, and the first one that fails stops the rest; on false,
    // SaveFilters does not save the document.
    CXmlElement element = container.AddChild(kFilterElement);
    return element && element.SetAttrib("Criteria", filter.Criteria) &&
           element.SetAttrib("ConjunctionOption", filter.ConjunctionOption) &&
           element.SetAttrib("TextField", filter.TextField) && element.SetAttrib("MatchCase", filter.MatchCase) &&
           element.SetAttrib("NumericField", filter.NumericField) && element.SetAttrib("Date", filter.Date) &&
           element.SetAttrib("NumericValue", filter.NumericValue);
}

// Indexed by ConjunctionOption, in the order CompareTexts, CompareNumbers and CompareDates test
// the conditions; kCriteriaNames is indexed by Criteria.
const char16_t* const kTextConditions[] = {u"contains: ", u"does not contain: ", u"is: ", u"is not: ",
                                           u"starts with: ", u"ends with: ", u"matches RegExp: "};
const char16_t* const kNumberConditions[] = {u"is: ", u"is not: ", u"is less than: ", u"is greater than: "};
const char16_t* const kDateConditions[] = {u"is: ", u"is not: ", u"is before: ", u"is after: "};
const char16_t* const kCriteriaNames[] = {u"From ", u"Subject ", u"To ", u"Date ", u"Size ", u"Priority "};

template <size_t N>
const char16_t* Pick(const char16_t* const (&texts)[N], int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? texts[index] : u"";
}

} // namespace

bool ApplyFilters(const STR_FILE_ITEM& file, const std::vector<STR_FILTER_ITEM>& filters, bool matchAll,
                  bool suspended, std::vector<size_t>* gaveUp, std::vector<size_t>* unusable)
{
    // A suspended or empty list lets every message through untested. A message of size 0 is
    // refused before any filter runs, so no trouble is reported for it.
    if (suspended || filters.empty())
        return true;
    if (file.Size == 0)
        return false;
    bool anyPassed = false;
    bool allPassed = true;
    for (size_t i = 0; i < filters.size(); ++i) {
        Trouble trouble = Trouble::None;
        const Verdict verdict = TestFilter(file, filters[i], trouble);
        // A filter records at most one trouble, and only filters tested before an early stop are
        // reported.
        if (trouble == Trouble::GaveUp && gaveUp != nullptr)
            gaveUp->push_back(i);
        else if (trouble == Trouble::Unusable && unusable != nullptr)
            unusable->push_back(i);
        // Under match-all the first Fail ends the loop; otherwise the first Pass does. None
        // changes neither flag: match-all over None and Pass gives true, match-any over None and
        // Fail gives false, and match-all where every filter decides nothing also gives true.
        if (verdict == Verdict::Pass) {
            anyPassed = true;
            if (!matchAll)
                break;
        } else if (verdict == Verdict::Fail) {
            allPassed = false;
            if (matchAll)
                break;
        }
    }
    return matchAll ? allPassed : anyPassed;
}

std::u16string FilterDateText(int year, int month, int day)
{
    // Pads with leading zeros to the width: year 987, month 3 and day 5 give "0987-03-05".
    const auto digits = [](int value, size_t width) {
        std::u16string text = IntToText(value);
        return text.size() < width ? std::u16string(width - text.size(), u'0') + text : text;
    };
    return digits(year, 4) + u'-' + digits(month, 2) + u'-' + digits(day, 2);
}

bool ReadFilterDate(const std::u16string& text, int& year, int& month, int& day)
{
    // The ISO form is tried first, so a text this code wrote is never read through the locale.
    if (ReadIsoDate(text, year, month, day))
        return true;
    // A text of an earlier version: as its locale wrote it, else as the scan always read it.
    COleDateTime date;
    if (!ParseLocaleDateTime(text, date) && !date.ParseDateTime(text))
        return false;
    if (date.GetStatus() != COleDateTime::valid)
        return false;
    year = date.GetYear();
    month = date.GetMonth();
    day = date.GetDay();
    return true;
}

std::u16string FilterDateShown(const std::u16string& text)
{
    int year = 0, month = 0, day = 0;
    if (!ReadFilterDate(text, year, month, day))
        return text;
    SYSTEMTIME fields;
    fields.wYear = static_cast<uint16_t>(year);
    fields.wMonth = static_cast<uint16_t>(month);
    fields.wDay = static_cast<uint16_t>(day);
    std::u16string shown;
    // When the locale cannot format the day, the ISO form is shown rather than the stored text.
    return FormatLocaleDate(fields, shown, false) ? shown : FilterDateText(year, month, day);
}

bool SameFilter(const STR_FILTER_ITEM& one, const STR_FILTER_ITEM& other)
{
    // Unlike FindFilter, texts are compared with case, and every field counts, including MatchCase
    // and the fields the criterion does not use. Only Date is compared by the day it names, so
    // "2026-12-16" and an older locale text of that day are one entry.
    return one.Criteria == other.Criteria && one.ConjunctionOption == other.ConjunctionOption &&
           one.TextField == other.TextField && one.MatchCase == other.MatchCase &&
           one.NumericField == other.NumericField && DateIdentity(one.Date) == DateIdentity(other.Date) &&
           one.NumericValue == other.NumericValue;
}

int32_t FindFilter(const STR_FILTER_ITEM& filter, const std::vector<STR_FILTER_ITEM>& filters, int32_t skipped)
{
    // skipped is compared with each index, so the default -1 skips none; the first match in list
    // order wins.
    for (size_t i = 0; i < filters.size(); ++i) {
        const STR_FILTER_ITEM& other = filters[i];
        if (static_cast<int32_t>(i) == skipped)
            continue;
        if (other.Criteria != filter.Criteria || other.ConjunctionOption != filter.ConjunctionOption)
            continue;
        bool equal = false;
        switch (filter.Criteria) {
        case FilterPriority:
            equal = other.NumericValue == filter.NumericValue;
            break;
        case FilterSize:
            equal = other.NumericField == filter.NumericField;
            break;
        case FilterDate:
            equal = DateIdentity(other.Date) == DateIdentity(filter.Date);
            break;
        default:
            // Text criteria ignore both case and MatchCase here: a case-sensitive "Invoice" and a
            // case-ignoring "invoice" are the same filter.
            equal = CompareNoCaseW(other.TextField, filter.TextField) == 0;
            break;
        }
        if (equal)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool LoadFilters(const std::u16string& path, std::vector<STR_FILTER_ITEM>& filters, const bool& append)
{
    // Without append, the list is cleared even when the file then cannot be read.
    if (!append)
        filters.clear();
    CXmlDocument document;
    const bool wellFormed = document.LoadFile(path);
    const CXmlElement container = document.FindRecordContainer(kFiltersRoot, kFiltersContainer);
    // The result is decided here, before the elements are read; reading them never changes it.
    const bool whole = wellFormed && container;
    // The filters taken so far, as FindFilter tells them apart: a long file is read in one pass.
    std::unordered_set<std::u16string> taken;
    for (const STR_FILTER_ITEM& filter : filters)
        taken.insert(FilterIdentity(filter));
    for (const CXmlElement& element : container.FindChildren(kFilterElement)) {
        STR_FILTER_ITEM filter = ReadFilter(element);
        // A text that could not be read as written (a byte its encoding does not have) would
        // restrict the scan to other messages than the user's filter: such a filter is left out.
        if (!document.IsTextWhole() && filter.TextField.find(u'\uFFFD') != std::u16string::npos)
            continue;
        // The insert succeeds only for an identity not yet taken. A filter equal to one already in
        // the list, or to an earlier one in the file, is dropped, so the first in file order is
        // kept; duplicates already in the list stay.
        if (taken.insert(FilterIdentity(filter)).second)
            filters.push_back(std::move(filter));
    }
    return whole;
}

bool SaveFilters(const std::u16string& path, const std::vector<STR_FILTER_ITEM>& filters)
{
    CXmlDocument document;
    CXmlElement container;
    // There are three cases. A readable file gets the filters under its container, which is
    // created when the root lacks one, but a readable file whose root is not "filters" is refused.
    // A file that was read but not parsed is refused. A file that could not be read at all is
    // started anew.
    if (document.LoadFile(path)) {
        CXmlElement root = document.GetRoot(kFiltersRoot);
        if (!root)
            return false;
        container = root.FindChild(kFiltersContainer);
        if (!container)
            container = root.AddChild(kFiltersContainer);
    } else if (document.IsFileRead()) {
        // A damaged file: what cannot be read would be lost by writing over it.
        return false;
    } else {
        container = document.NewRecordFile(kFiltersRoot, u"Filters", kFiltersContainer);
    }
    // Filters are appended after the file's own, with no check for duplicates. Nothing reaches
    // disk unless every filter was written, since Save runs last.
    for (const STR_FILTER_ITEM& filter : filters) {
        if (!WriteFilter(container, filter))
            return false;
    }
    return document.Save(path);
}

std::u16string DescribeFilter(const STR_FILTER_ITEM& filter)
{
    // The description is built as criterion, condition and operand: "Size is greater than: 100
    // KB", or "From contains: 'invoice' (Case Sensitive)".
    std::u16string text = Pick(kCriteriaNames, filter.Criteria);
    switch (filter.Criteria) {
    case FilterSize:
        text += Pick(kNumberConditions, filter.ConjunctionOption);
        text += IntToText(filter.NumericField) + u" KB";
        break;
    case FilterPriority:
        text += Pick(kNumberConditions, filter.ConjunctionOption);
        text += filter.NumericValue == 2 ? u"High" : filter.NumericValue == 1 ? u"Normal" : u"Low";
        break;
    case FilterDate:
        text += Pick(kDateConditions, filter.ConjunctionOption);
        // The day is shown as the user's short date with the whole year, not as stored.
        text += FilterDateShown(filter.Date);
        break;
    default:
        text += Pick(kTextConditions, filter.ConjunctionOption);
        text += u"'" + filter.TextField + u"'";
        if (filter.MatchCase == 1)
            text += u" (Case Sensitive)";
        break;
    }
    return text;
}

void DescribeFilters(std::u16string& text, const std::vector<STR_FILTER_ITEM>& filters, bool matchAll,
                     bool suspended)
{
    // Two filters under match-any give "\r\n\tFrom contains: 'a'\r\n\tSize is: 5 KB\r\nMatch: Any
    // filter". The text starts with a line break, and each filter sits on its own tab-indented
    // line.
    if (suspended || filters.empty()) {
        text = u"None";
        return;
    }
    text.clear();
    for (const STR_FILTER_ITEM& filter : filters) {
        text += u"\r\n\t";
        text += DescribeFilter(filter);
    }
    text += u"\r\nMatch: ";
    text += matchAll ? u"All filters" : u"Any filter";
}
