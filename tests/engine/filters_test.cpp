#include "engine/filters.h"

#include "engine_temp_folder.h"
#include "system/text_files.h"
#include "system/xml_document.h"
#include "text/date_zone_fixture.h"
#include "text/native_path.h"
#include "text/numbers.h"
#include "support/iconv_bytes.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

STR_FILTER_ITEM TextFilter(int32_t criteria, int32_t condition, std::u16string text, int32_t matchCase = 0)
{
    STR_FILTER_ITEM filter;
    filter.Criteria = criteria;
    filter.ConjunctionOption = condition;
    filter.TextField = std::move(text);
    filter.MatchCase = matchCase;
    return filter;
}

STR_FILTER_ITEM NumberFilter(int32_t criteria, int32_t condition, int32_t operand)
{
    STR_FILTER_ITEM filter;
    filter.Criteria = criteria;
    filter.ConjunctionOption = condition;
    (criteria == FilterSize ? filter.NumericField : filter.NumericValue) = operand;
    return filter;
}

STR_FILTER_ITEM DateFilter(int32_t condition, std::u16string date)
{
    STR_FILTER_ITEM filter;
    filter.Criteria = FilterDate;
    filter.ConjunctionOption = condition;
    filter.Date = std::move(date);
    return filter;
}

STR_FILE_ITEM Message()
{
    STR_FILE_ITEM file;
    file.From = u"John Smith";
    file.Subject = u"Invoice 2024-17 paid";
    file.To = u"ann@example.com";
    file.ReceivedDate = CMessageDate::Own(u"1/4/2009 10:20:30 AM");
    file.Size = 102401;  // 101 KB
    file.Priority = 1;
    return file;
}

struct FilterCase {
    const char* name;
    STR_FILTER_ITEM filter;
    bool passesAll;  // alone under Match All
    bool passesAny;  // alone under Match Any
};

} // namespace

TEST(ApplyFiltersTest, EveryCriterionAndCondition)
{
    PinnedZone zone("UTC", "en_US");
    const FilterCase cases[] = {
        {"contains", TextFilter(FilterFrom, 0, u"SMITH"), true, true},
        {"contains with case", TextFilter(FilterFrom, 0, u"SMITH", 1), false, false},
        {"does not contain", TextFilter(FilterFrom, 1, u"smith"), false, false},
        {"is", TextFilter(FilterTo, 2, u"ANN@example.com"), true, true},
        {"is not", TextFilter(FilterTo, 3, u"ann@example.com"), false, false},
        {"starts with", TextFilter(FilterFrom, 4, u"jo"), true, true},
        {"starts with longer", TextFilter(FilterFrom, 4, u"John Smith Jr"), false, false},
        {"ends with", TextFilter(FilterSubject, 5, u"PAID"), true, true},
        {"ends with with case", TextFilter(FilterSubject, 5, u"PAID", 1), false, false},
        {"regex digits no case", TextFilter(FilterSubject, 6, u"invoice \\d+-\\d+"), true, true},
        {"regex digits with case", TextFilter(FilterSubject, 6, u"invoice \\d+", 1), false, false},
        {"regex bad pattern", TextFilter(FilterSubject, 6, u"(unclosed"), false, false},
        {"text condition unknown", TextFilter(FilterSubject, 9, u"x"), false, false},
        {"empty text decides nothing", TextFilter(FilterFrom, 0, u""), true, false},
        {"size is", NumberFilter(FilterSize, 0, 101), true, true},
        {"size is not", NumberFilter(FilterSize, 1, 101), false, false},
        {"size less", NumberFilter(FilterSize, 2, 101), false, false},
        {"size greater than 100", NumberFilter(FilterSize, 3, 100), true, true},
        {"size condition unknown", NumberFilter(FilterSize, 7, 100), true, false},
        {"priority is normal", NumberFilter(FilterPriority, 0, 1), true, true},
        {"priority less than high", NumberFilter(FilterPriority, 2, 2), true, true},
        {"priority greater than normal", NumberFilter(FilterPriority, 3, 1), false, false},
        {"date is", DateFilter(0, u"1/4/2009"), true, true},
        {"date is not", DateFilter(1, u"1/4/2009"), false, false},
        {"date before", DateFilter(2, u"1/5/2009"), true, true},
        {"date after", DateFilter(3, u"1/5/2009"), false, false},
        {"date unreadable", DateFilter(0, u"someday"), true, false},
    };
    const STR_FILE_ITEM file = Message();
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyFilters(file, {c.filter}, true, false), c.passesAll);
        EXPECT_EQ(ApplyFilters(file, {c.filter}, false, false), c.passesAny);
    }
}

// A text filter that ignores case folds every letter as a regular-expression filter does (as
// ECMAScript's search folds them): "contains", "is", "starts with" and "ends with" answer as
// the search of the same text, escaped, would.
TEST(ApplyFiltersTest, TextFiltersFoldCaseAsTheRegularExpressionSearch)
{
    const struct {
        const char16_t* messageText;
        const char16_t* filterText;
        bool alike;
    } rows[] = {
        {u"Hans M\u00DCLLER", u"hans m\u00FCller", true},
        {u"\u00C9T\u00C9", u"\u00E9t\u00E9", true},
        {u"\u0421\u0427\u0401\u0422", u"\u0441\u0447\u0451\u0442", true},
        {u"\u03A3\u039F\u03A3", u"\u03C3\u03BF\u03C2", true},
        {u"\u01C4", u"\u01C5", true},
        {u"STRASSE", u"stra\u00DFe", false},
        {u"\u212A", u"k", false},
        {u"s", u"\u017F", false},
        {u"I", u"\u0131", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(row.filterText)));
        STR_FILE_ITEM file = Message();
        file.Subject = row.messageText;
        for (const int32_t condition : {0, 2, 4, 5}) {
            EXPECT_EQ(ApplyFilters(file, {TextFilter(FilterSubject, condition, row.filterText)}, true, false), row.alike)
                << "condition " << condition;
        }
        const std::u16string anchored = u"^" + std::u16string(row.filterText) + u"$";
        EXPECT_EQ(ApplyFilters(file, {TextFilter(FilterSubject, 6, anchored)}, true, false), row.alike);
        EXPECT_FALSE(ApplyFilters(file, {TextFilter(FilterSubject, 0, row.filterText, 1)}, true, false));
    }
}

TEST(ApplyFiltersTest, ASearchThatGivesUpDoesNotMatchAndIsReported)
{
    STR_FILE_ITEM file = Message();
    file.Subject = std::u16string(30000, u'x') + u" end";
    const STR_FILTER_ITEM plain = TextFilter(FilterSubject, 0, u"END");
    const STR_FILTER_ITEM repeated = TextFilter(FilterSubject, 6, u"(\\w+)\\s+\\1");
    std::vector<size_t> gaveUp;
    EXPECT_FALSE(ApplyFilters(file, {plain, repeated}, true, false, &gaveUp));
    EXPECT_EQ(gaveUp, std::vector<size_t>{1});
    gaveUp.clear();
    EXPECT_TRUE(ApplyFilters(file, {repeated, plain}, false, false, &gaveUp));
    EXPECT_EQ(gaveUp, std::vector<size_t>{0});
    // A search that ends in time reports nothing.
    gaveUp.clear();
    file.Subject = u"aa bb bb";
    EXPECT_TRUE(ApplyFilters(file, {repeated}, true, false, &gaveUp));
    EXPECT_TRUE(gaveUp.empty());

    // A filter that cannot be used as written is reported apart: a pattern that cannot be read
    // matches nothing; a date that cannot be read or an empty text decides nothing. A quantifier
    // on a quantifier, and "\c" before anything but a letter, are no pattern of the ECMAScript
    // grammar the search reads either, though each would match every subject here were it read as
    // one.
    const STR_FILTER_ITEM passing = TextFilter(FilterSubject, 0, u"BB");
    const struct {
        STR_FILTER_ITEM filter;
        bool passesWithMatchAll; // after the passing filter
    } rows[] = {
        {TextFilter(FilterSubject, 6, u"(re|fwd"), false}, {TextFilter(FilterSubject, 6, u"[a-"), false},
        {TextFilter(FilterFrom, 6, u"a{2,1}"), false},     {TextFilter(FilterTo, 6, u"*x"), false},
        {TextFilter(FilterSubject, 6, u"\\"), false},
        {TextFilter(FilterSubject, 6, u"a**"), false},     {TextFilter(FilterSubject, 6, u"a+*"), false},
        {TextFilter(FilterSubject, 6, u"a?*"), false},     {TextFilter(FilterSubject, 6, u"a{2}*"), false},
        {TextFilter(FilterSubject, 6, u"a*?*"), false},    {TextFilter(FilterSubject, 6, u"a**?"), false},
        {TextFilter(FilterSubject, 6, u"(?:a)**"), false}, {TextFilter(FilterSubject, 6, u"a??+"), false},
        {TextFilter(FilterSubject, 6, u"b+++", 1), false}, {TextFilter(FilterFrom, 6, u"n{1,2}{3}"), false},
        {TextFilter(FilterTo, 6, u"o*+"), false},          {TextFilter(FilterSubject, 6, u"b\\c1|b"), false},
        {TextFilter(FilterSubject, 6, u"[\\c_b]"), false},
        {DateFilter(0, u"not a date"), true},
        {DateFilter(2, u""), true},                        {TextFilter(FilterSubject, 0, u""), true},
        {TextFilter(FilterFrom, 6, u""), true},
    };
    file.From = u"Ann";
    file.To = u"Bob";
    std::vector<size_t> unusable;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << &row - rows);
        gaveUp.clear();
        unusable.clear();
        EXPECT_EQ(ApplyFilters(file, {passing, row.filter}, true, false, &gaveUp, &unusable), row.passesWithMatchAll);
        EXPECT_EQ(unusable, std::vector<size_t>{1});
        EXPECT_TRUE(gaveUp.empty());
        unusable.clear();
        EXPECT_TRUE(ApplyFilters(file, {row.filter, passing}, false, false, &gaveUp, &unusable));
        EXPECT_EQ(unusable, std::vector<size_t>{0});
    }
    // Filters that can be used report nothing, whatever they decide.
    unusable.clear();
    ApplyFilters(file, {TextFilter(FilterSubject, 6, u"b+"), DateFilter(0, u"Jan 4 2009"), passing}, true, false, &gaveUp,
                 &unusable);
    EXPECT_TRUE(unusable.empty());
}

// "\c" and a letter is the control character of that letter (its code modulo 32): "\cA" is
// U+0001, "\cI" the tab, "\cj" the line feed, in a class too; never the letter itself.
TEST(ApplyFiltersTest, ControlEscapesMatchControlCharacters)
{
    const struct {
        const char16_t* subject;
        const char16_t* pattern;
        bool passes;
    } rows[] = {
        {u"x\u0001y", u"x\\cAy", true},      {u"xAy", u"x\\cAy", false},      {u"xay", u"x\\cAy", false},
        {u"xcAy", u"x\\cAy", false},         {u"x\u0001y", u"x\\cay", true},  {u"a\tb", u"a\\cIb", true},
        {u"a\nb", u"a\\cjb", true},          {u"a\u001Ab", u"^a[\\cZ]b$", true}, {u"aZb", u"^a[\\cZ]b$", false},
        {u"a\rb", u"a[\\cJ-\\cM]b", true},   {u"aKb", u"a[\\cJ-\\cM]b", false},
        // An escaped backslash before "c" leaves the letters as they are.
        {u"x\\cAy", u"x\\\\cAy", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(row.pattern)) + " on " +
                     testing::PrintToString(std::u16string(row.subject)));
        STR_FILE_ITEM file = Message();
        file.Subject = row.subject;
        for (const int32_t matchCase : {0, 1}) {
            std::vector<size_t> unusable;
            EXPECT_EQ(ApplyFilters(file, {TextFilter(FilterSubject, 6, row.pattern, matchCase)}, true, false, nullptr,
                                   &unusable),
                      row.passes)
                << "match case " << matchCase;
            EXPECT_TRUE(unusable.empty());
        }
    }
}

TEST(ApplyFiltersTest, ListRules)
{
    STR_FILE_ITEM file = Message();
    const STR_FILTER_ITEM pass = TextFilter(FilterFrom, 0, u"john");
    const STR_FILTER_ITEM fail = TextFilter(FilterFrom, 0, u"mary");
    const STR_FILTER_ITEM nothing = TextFilter(FilterFrom, 0, u"");

    EXPECT_TRUE(ApplyFilters(file, {}, true, false));
    EXPECT_TRUE(ApplyFilters(file, {fail}, true, true));  // suspended
    EXPECT_TRUE(ApplyFilters(file, {pass, nothing}, true, false));
    EXPECT_FALSE(ApplyFilters(file, {pass, fail}, true, false));
    EXPECT_TRUE(ApplyFilters(file, {fail, pass}, false, false));
    EXPECT_FALSE(ApplyFilters(file, {fail, nothing}, false, false));

    // A message of size 0 is filtered out by any active list, even one it would pass.
    file.Size = 0;
    EXPECT_FALSE(ApplyFilters(file, {pass}, true, false));
    EXPECT_FALSE(ApplyFilters(file, {nothing}, true, false));
    EXPECT_TRUE(ApplyFilters(file, {pass}, true, true));

    // The kilobytes of sizes near 4 GB do not wrap.
    file.Size = 0xFFFFFFFFu;
    EXPECT_TRUE(ApplyFilters(file, {NumberFilter(FilterSize, 3, 4000000)}, true, false));
    // 100 KB exactly is not greater than 100.
    file.Size = 102400;
    EXPECT_FALSE(ApplyFilters(file, {NumberFilter(FilterSize, 3, 100)}, true, false));
}

TEST(ApplyFiltersTest, DatesInOtherLocales)
{
    PinnedZone zone("UTC", "de_DE");
    STR_FILE_ITEM file = Message();
    file.ReceivedDate = CMessageDate::Own(u"04.01.2009 10:20:30");
    EXPECT_TRUE(ApplyFilters(file, {DateFilter(0, u"04.01.2009")}, true, false));
    EXPECT_TRUE(ApplyFilters(file, {DateFilter(3, u"03.01.2009")}, true, false));
    EXPECT_TRUE(ApplyFilters(file, {DateFilter(0, u"2009-01-04")}, true, false));
}

TEST(FindFilterTest, ComparesTheCriterionsOperandOnly)
{
    std::vector<STR_FILTER_ITEM> filters = {TextFilter(FilterFrom, 0, u"John"), NumberFilter(FilterSize, 3, 100),
                                            DateFilter(0, u"Jan 4 2009"), NumberFilter(FilterPriority, 0, 2)};
    STR_FILTER_ITEM probe = TextFilter(FilterFrom, 0, u"JOHN", 1);
    probe.NumericField = 55;
    EXPECT_EQ(FindFilter(probe, filters), 0);
    EXPECT_EQ(FindFilter(TextFilter(FilterFrom, 1, u"John"), filters), -1);
    EXPECT_EQ(FindFilter(TextFilter(FilterSubject, 0, u"John"), filters), -1);
    EXPECT_EQ(FindFilter(NumberFilter(FilterSize, 3, 100), filters), 1);
    EXPECT_EQ(FindFilter(NumberFilter(FilterSize, 3, 101), filters), -1);
    EXPECT_EQ(FindFilter(DateFilter(0, u"JAN 4 2009"), filters), 2);
    EXPECT_EQ(FindFilter(NumberFilter(FilterPriority, 0, 2), filters), 3);
    EXPECT_EQ(FindFilter(NumberFilter(FilterPriority, 0, 1), filters), -1);
}

TEST(DescribeFiltersTest, OneLinePerFilter)
{
    std::u16string text;
    const std::vector<STR_FILTER_ITEM> filters = {
        TextFilter(FilterFrom, 4, u"jo"), TextFilter(FilterSubject, 6, u"a.b", 1), NumberFilter(FilterSize, 3, 100),
        NumberFilter(FilterPriority, 1, 0), DateFilter(2, u"1/4/2009")};
    DescribeFilters(text, filters, false, false);
    EXPECT_EQ(text, u"\r\n\tFrom starts with: 'jo'"
                    u"\r\n\tSubject matches RegExp: 'a.b' (Case Sensitive)"
                    u"\r\n\tSize is greater than: 100 KB"
                    u"\r\n\tPriority is not: Low"
                    u"\r\n\tDate is before: 1/4/2009"
                    u"\r\nMatch: Any filter");
    DescribeFilters(text, filters, true, true);
    EXPECT_EQ(text, u"None");
    DescribeFilters(text, {}, true, false);
    EXPECT_EQ(text, u"None");
}

using FiltersFileTest = EngineTempFolder;

TEST_F(FiltersFileTest, RoundTripAppendsAndFolds)
{
    const std::u16string path = PathOf("Filters.xml");
    std::vector<STR_FILTER_ITEM> filters = {TextFilter(FilterFrom, 0, u"Tom & \"Jerry\" <t@x>"),
                                            NumberFilter(FilterSize, 3, 100), DateFilter(2, u"1/4/2009")};
    filters[0].MatchCase = 1;
    ASSERT_TRUE(SaveFilters(path, filters));
    EXPECT_EQ(ReadFileToString(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<filters>\r\n"
              "\t<head>\r\n"
              "\t\t<title>Filters</title>\r\n"
              "\t</head>\r\n"
              "\t<body>\r\n"
              "\t\t<filter Criteria=\"0\" ConjunctionOption=\"0\" TextField=\"Tom &amp; &quot;Jerry&quot; &lt;t@x>\" "
              "MatchCase=\"1\" NumericField=\"0\" Date=\"\" NumericValue=\"0\" />\r\n"
              "\t\t<filter Criteria=\"4\" ConjunctionOption=\"3\" TextField=\"\" MatchCase=\"0\" NumericField=\"100\" "
              "Date=\"\" NumericValue=\"0\" />\r\n"
              "\t\t<filter Criteria=\"3\" ConjunctionOption=\"2\" TextField=\"\" MatchCase=\"0\" NumericField=\"0\" "
              "Date=\"1/4/2009\" NumericValue=\"0\" />\r\n"
              "\t</body>\r\n"
              "</filters>\r\n");

    // Saving again appends; the next load folds the copies.
    ASSERT_TRUE(SaveFilters(path, filters));
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path));
    EXPECT_EQ(document.FindRecordContainer("filters", "body").FindChildren("filter").size(), 6u);

    std::vector<STR_FILTER_ITEM> loaded = {NumberFilter(FilterPriority, 0, 2)};
    LoadFilters(path, loaded, false);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].TextField, filters[0].TextField);
    EXPECT_EQ(loaded[0].MatchCase, 1);
    EXPECT_EQ(loaded[1].NumericField, 100);
    EXPECT_EQ(loaded[2].Date, u"1/4/2009");

    loaded = {NumberFilter(FilterPriority, 0, 2), NumberFilter(FilterSize, 3, 100)};
    LoadFilters(path, loaded, true);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[2].Criteria, FilterFrom);
    EXPECT_EQ(loaded[3].Criteria, FilterDate);
}

// Loading folds a filter of the file exactly when FindFilter finds it among those already read.
TEST_F(FiltersFileTest, LoadingFoldsWhatFindFilterFinds)
{
    const std::vector<STR_FILTER_ITEM> first = {TextFilter(FilterFrom, 0, u"John"), NumberFilter(FilterSize, 3, 100),
                                                DateFilter(0, u"Jan 4 2009"), NumberFilter(FilterPriority, 0, 2)};
    STR_FILTER_ITEM otherFields = TextFilter(FilterFrom, 0, u"JOHN", 1);
    otherFields.NumericField = 55;
    otherFields.Date = u"x";
    STR_FILTER_ITEM sizeWithText = NumberFilter(FilterSize, 3, 100);
    sizeWithText.TextField = u"unused";
    const struct {
        STR_FILTER_ITEM probe;
        bool folded;
    } rows[] = {
        {otherFields, true},
        {TextFilter(FilterFrom, 1, u"John"), false},
        {TextFilter(FilterSubject, 0, u"John"), false},
        {TextFilter(FilterFrom, 0, u"John "), false},
        {TextFilter(FilterFrom, 0, u"J\u00D6hn"), false},
        {sizeWithText, true},
        {NumberFilter(FilterSize, 3, 101), false},
        {NumberFilter(FilterSize, 2, 100), false},
        {DateFilter(0, u"JAN 4 2009"), true},
        {DateFilter(0, u"Jan 4 2010"), false},
        {NumberFilter(FilterPriority, 0, 2), true},
        {NumberFilter(FilterPriority, 0, 1), false},
        {NumberFilter(7, 0, 2), false},
    };
    const std::u16string path = PathOf("Filters.xml");
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << &row - rows);
        std::filesystem::remove(m_folder / "Filters.xml");
        std::vector<STR_FILTER_ITEM> file = first;
        file.push_back(row.probe);
        ASSERT_TRUE(SaveFilters(path, file));
        std::vector<STR_FILTER_ITEM> loaded;
        LoadFilters(path, loaded, false);
        EXPECT_EQ(loaded.size(), row.folded ? first.size() : first.size() + 1);
        EXPECT_EQ(FindFilter(row.probe, first) >= 0, row.folded);
        // Appending to a list that holds the probe folds it whatever the file holds.
        loaded = {row.probe};
        LoadFilters(path, loaded, true);
        EXPECT_EQ(loaded.size(), row.folded ? first.size() : first.size() + 1);
    }
}

TEST_F(FiltersFileTest, ReadingIsLenient)
{
    const std::u16string path = PathOf("Filters.xml");
    std::ofstream(m_folder / "Filters.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?><filters><body>"
           "<filter Criteria=\"1\" TextField=\"Hello\" Extra=\"x\" MatchCase=\"one\"/>"
           "<filter Criteria=\"1\" ConjunctionOption=\"0\" TextField=\"HELLO\"/>"
           "<other Criteria=\"2\"/></body></filters>";
    std::vector<STR_FILTER_ITEM> loaded;
    LoadFilters(path, loaded, false);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Criteria, FilterSubject);
    EXPECT_EQ(loaded[0].ConjunctionOption, 0);
    EXPECT_EQ(loaded[0].MatchCase, 0);
    EXPECT_EQ(loaded[0].Date, u"");

    for (const char* text : {"<filter Criteria=\"1\"/>", "<folders><body><filter Criteria=\"1\"/></body></folders>",
                             "<filters><filter Criteria=\"1\"/></filters>"}) {
        std::ofstream(m_folder / "Filters.xml", std::ios::binary | std::ios::trunc) << text;
        LoadFilters(path, loaded, false);
        EXPECT_TRUE(loaded.empty()) << text;
    }
    LoadFilters(PathOf("missing.xml"), loaded, false);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(FiltersFileTest, TruncatedFileLoadsCompleteFiltersAndIsKept)
{
    const std::u16string path = PathOf("Filters.xml");
    ASSERT_TRUE(SaveFilters(path, {TextFilter(FilterFrom, 0, u"one"), TextFilter(FilterFrom, 0, u"two"),
                                   TextFilter(FilterFrom, 0, u"three")}));
    std::string whole = ReadFileToString(path);
    const std::string cut = whole.substr(0, whole.find("\"three\"") + 3);
    std::ofstream(m_folder / "Filters.xml", std::ios::binary | std::ios::trunc) << cut;

    std::vector<STR_FILTER_ITEM> loaded;
    LoadFilters(path, loaded, false);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].TextField, u"two");
    EXPECT_EQ(ReadFileToString(path), cut);

    // Appending into the damaged file is refused; the file stays as it was.
    EXPECT_FALSE(SaveFilters(path, loaded));
    EXPECT_EQ(ReadFileToString(path), cut);

    // A file that is not a filter document is not overwritten either.
    std::ofstream(m_folder / "Filters.xml", std::ios::binary | std::ios::trunc) << "<folders/>";
    EXPECT_FALSE(SaveFilters(path, loaded));
    EXPECT_EQ(ReadFileToString(path), "<folders/>");

    // A folder that does not exist.
    EXPECT_FALSE(SaveFilters(PathOf("none/Filters.xml"), loaded));
}

// A filter file as other tools write it, in the encoding its declaration names or its byte-order
// mark tells: the filter's text is read as written ("Gr\u00fc\u00dfe \u20ac"), or (a file not whole in the
// encoding it is read in) the load says so, which keeps the file before it is written again;
// never a text holding U+FFFD.
TEST_F(FiltersFileTest, AFileIsReadInTheEncodingItsWriterUsed)
{
    const std::u16string path = PathOf("Filters.xml");
    const std::string document = "<filters><head><title>Filters</title></head><body>"
                                 "<filter Criteria=\"1\" ConjunctionOption=\"0\" TextField=\"Gr\xC3\xBC\xC3\x9F" "e\"/>"
                                 "<filter Criteria=\"0\" ConjunctionOption=\"0\" TextField=\"\xE2\x82\xAC 5\"/></body></filters>\r\n";
    const auto declared = [&](const char* name) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(name) + "\"?>\r\n" + document;
    };
    const std::string utf8 = declared("UTF-8");
    const struct {
        const char* name;
        std::string bytes;
        bool whole;
    } rows[] = {
        {"UTF-8", utf8, true},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, true},
        {"no declaration", document, true},
        {"UTF-16LE with mark", "\xFF\xFE" + IconvBytes(declared("UTF-16"), "UTF-16LE"), true},
        {"UTF-16BE with mark", "\xFE\xFF" + IconvBytes(declared("UTF-16"), "UTF-16BE"), true},
        {"UTF-16LE", IconvBytes(declared("UTF-16"), "UTF-16LE"), true},
        {"windows-1252", IconvBytes(declared("windows-1252"), "WINDOWS-1252"), true},
        {"ISO-8859-15", IconvBytes(declared("ISO-8859-15"), "ISO-8859-15"), true},
        // Latin-1 has no euro sign: the same text with "EUR" in its place, read as written.
        {"ISO-8859-1", IconvBytes(declared("ISO-8859-1").replace(declared("ISO-8859-1").find("\xE2\x82\xAC"), 3, "EUR"),
                                  "ISO-8859-1"),
         true},
        // Latin-1 bytes in a file that declares UTF-8, or no encoding; an encoding nobody knows;
        // UTF-16 cut in the middle of a unit.
        {"Latin-1 declared UTF-8", IconvBytes(declared("UTF-8").replace(declared("UTF-8").find("\xE2\x82\xAC"), 3, "EUR"),
                                              "ISO-8859-1"),
         false},
        {"unknown encoding", declared("x-no-such-charset"), false},
        {"UTF-16LE cut", "\xFF\xFE" + IconvBytes(declared("UTF-16"), "UTF-16LE") + "<", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(m_folder / "Filters.xml", std::ios::binary | std::ios::trunc) << row.bytes;
        std::vector<STR_FILTER_ITEM> loaded;
        EXPECT_EQ(LoadFilters(path, loaded, false), row.whole);
        for (const STR_FILTER_ITEM& filter : loaded)
            EXPECT_EQ(filter.TextField.find(u'\uFFFD'), std::u16string::npos);
        if (!row.whole) {
            // Not written over: its text would be lost.
            EXPECT_FALSE(SaveFilters(path, loaded));
            EXPECT_EQ(ReadFileToString(path), row.bytes);
            continue;
        }
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded[0].TextField, u"Gr\u00fc\u00dfe");
        EXPECT_EQ(loaded[1].TextField, std::string(row.name) == "ISO-8859-1" ? u"EUR 5" : u"\u20ac 5");
        // Written back, it is UTF-8 as its declaration says, with the same text.
        std::filesystem::remove(m_folder / "Filters.xml");
        ASSERT_TRUE(SaveFilters(path, loaded));
        std::vector<STR_FILTER_ITEM> again;
        EXPECT_TRUE(LoadFilters(path, again, false));
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[0].TextField, u"Gr\u00fc\u00dfe");
    }
}

// A Date filter's day is kept as an ISO 8601 date, which every locale reads as that one day; a
// text of an earlier version, the short date of the locale that wrote it (LC_TIME, which may
// differ from the user's language), is read as that locale wrote it, a two-digit year within the
// hundred years around today, and else in the fixed and English forms.
TEST(FilterDatesTest, KeptInOneFormAndEarlierTextsReadAsWritten)
{
    const ScopedVariable all("LC_ALL", nullptr);
    const ScopedVariable language("LANG", nullptr);
    struct Kept {
        int year, month, day;
        const char16_t* text;
    };
    for (const Kept& kept : {Kept{1900, 1, 1, u"1900-01-01"}, Kept{1999, 12, 31, u"1999-12-31"},
                             Kept{2026, 12, 16, u"2026-12-16"}, Kept{2050, 12, 31, u"2050-12-31"},
                             Kept{9999, 12, 31, u"9999-12-31"}})
        EXPECT_EQ(FilterDateText(kept.year, kept.month, kept.day), kept.text);

    struct Earlier {
        const char* locale;  // the user's language
        const char* dates;   // LC_TIME, when it names another
        const char16_t* text;
        int year, month, day; // 0: no day
    };
    const Earlier earlier[] = {
        {"en_US", nullptr, u"12/16/26", 2026, 12, 16},
        {"en_US", nullptr, u"7/4/99", 1999, 7, 4},
        {"en_US", nullptr, u"1/5/24", 2024, 1, 5},
        {"de_DE", nullptr, u"16.12.26", 2026, 12, 16},
        {"en_GB", nullptr, u"16/12/2026", 2026, 12, 16},
        {"fr_FR", nullptr, u"16/12/2026", 2026, 12, 16},
        {"ja_JP", nullptr, u"2026/12/16", 2026, 12, 16},
        {"en_US", "de_DE.UTF-8", u"16.12.26", 2026, 12, 16},
        {"de_DE", "en_US.UTF-8", u"12/16/26", 2026, 12, 16},
        {"en_US", "en_GB.UTF-8@euro", u"5/1/2024", 2024, 1, 5},
        {"de_DE", nullptr, u"Jan 4 2009", 2009, 1, 4},
        {"de_DE", nullptr, u"2009-01-04", 2009, 1, 4},
        {"en_US", nullptr, u"2026-02-30", 0, 0, 0},
        {"en_US", nullptr, u"someday", 0, 0, 0},
        {"en_US", nullptr, u"", 0, 0, 0},
    };
    for (const Earlier& row : earlier) {
        SCOPED_TRACE(std::string(row.locale) + " " + (row.dates ? row.dates : "") + " " + ToNativePath(row.text));
        PinnedZone zone("UTC", row.locale);
        // The language alone, and the dates apart where the row names them.
        const ScopedVariable userLanguage("LANG", row.locale);
        const ScopedVariable noAll("LC_ALL", nullptr);
        const ScopedVariable dates("LC_TIME", row.dates);
        int year = 0, month = 0, day = 0;
        EXPECT_EQ(ReadFilterDate(row.text, year, month, day), row.year != 0);
        if (row.year == 0)
            continue;
        EXPECT_EQ(year, row.year);
        EXPECT_EQ(month, row.month);
        EXPECT_EQ(day, row.day);
        // The same day kept in either form is one filter, not two.
        const std::vector<STR_FILTER_ITEM> filters = {DateFilter(0, row.text)};
        EXPECT_EQ(FindFilter(DateFilter(0, FilterDateText(row.year, row.month, row.day)), filters), 0);
        // Shown with its whole year.
        const std::u16string shown = FilterDateShown(row.text);
        EXPECT_NE(shown.find(IntToText(row.year)), std::u16string::npos) << ToNativePath(shown);
    }
}

// Every day kept by the editor reads back as itself, whatever pair of language and date locale.
TEST(FilterDatesTest, EveryKeptDayReadsBackInEveryLocale)
{
    const ScopedVariable all("LC_ALL", nullptr);
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        for (const char* dates : {static_cast<const char*>(nullptr), "en_US.UTF-8", "de_DE.UTF-8", "C"}) {
            SCOPED_TRACE(std::string(locale) + " " + (dates ? dates : ""));
            PinnedZone zone("UTC", locale);
            const ScopedVariable language("LANG", locale);
            const ScopedVariable noAll("LC_ALL", nullptr);
            const ScopedVariable time("LC_TIME", dates);
            for (double at = COleDateTime(1900, 1, 1, 0, 0, 0).GetDate(); at < COleDateTime(2100, 1, 1, 0, 0, 0).GetDate();
                 at += 37) {
                const COleDateTime moment(at);
                int year = 0, month = 0, day = 0;
                ASSERT_TRUE(ReadFilterDate(FilterDateText(moment.GetYear(), moment.GetMonth(), moment.GetDay()), year,
                                           month, day));
                ASSERT_EQ(year * 10000 + month * 100 + day,
                          moment.GetYear() * 10000 + moment.GetMonth() * 100 + moment.GetDay());
            }
        }
    }
}
