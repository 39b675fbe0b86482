/*
 * Exercises CXmlDocument on record files: a root holding a head with a title and a body of
 * records. The tests cover the exact written text, reading it back, replacement of characters XML
 * forbids, salvage of truncated or damaged text, byte order marks, how load failures are reported,
 * and whole-or-nothing saves. The damage tests check that any cut yields only a prefix of complete
 * records, each with all its attributes.
 */
#include "system/xml_document.h"

#include "support/scratch_folder.h"
#include "system/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>

namespace {

// Gives each test its own scratch folder. PathOf returns the UTF-16 path the document API takes.
// m_folder is the same folder for direct file work; it is built from m_scratch, which is declared
// first and so constructed first.
class XmlDocumentFileTest : public ::testing::Test {
protected:
    std::u16string PathOf(const char* name) const { return m_scratch.Text(name); }

    ScratchFolder m_scratch;
    const std::filesystem::path m_folder{m_scratch.Path()};
};

// The first record's B value holds an escaped ampersand that must decode to "x & y".
const char kTwoRecords[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<things><head><title>Things</title></head><body>"
    "<thing A=\"1\" B=\"x &amp; y\"/><thing A=\"2\" B=\"z\"/></body></things>";

} // namespace

TEST(XmlDocumentTest, RecordFileTextFollowsTheConventions)
{
    CXmlDocument document;
    CXmlElement body = document.NewRecordFile("things", u"Things", "body");
    CXmlElement thing = body.AddChild("thing");
    thing.SetAttrib("Z", int32_t{-5});
    thing.SetAttrib("A", u"a<b>&\"c'\r\nd");
    thing.SetAttrib("Big", int64_t{3000000000});
    // Lines end in CRLF and nest with tabs, and attributes keep their insertion order (Z before
    // A). '<', '&' and '"' are escaped while '>' and the apostrophe are not. CR and LF become
    // character references, so they survive attribute-value normalisation on reading.
    EXPECT_EQ(document.GetDoc(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<things>\r\n"
              "\t<head>\r\n"
              "\t\t<title>Things</title>\r\n"
              "\t</head>\r\n"
              "\t<body>\r\n"
              "\t\t<thing Z=\"-5\" A=\"a&lt;b>&amp;&quot;c'&#13;&#10;d\" Big=\"3000000000\" />\r\n"
              "\t</body>\r\n"
              "</things>\r\n");

    CXmlDocument again;
    ASSERT_TRUE(again.SetDoc(document.GetDoc()));
    const auto things = again.FindRecordContainer("things", "body").FindChildren("thing");
    ASSERT_EQ(things.size(), 1u);
    EXPECT_EQ(things[0].GetAttrib("A"), u"a<b>&\"c'\r\nd");
    EXPECT_EQ(things[0].GetAttrib("Missing"), u"");
    EXPECT_FALSE(things[0].HasAttrib("Missing"));
    EXPECT_EQ(again.FindRecordContainer("things", "head").FindChild("title").GetText(), u"Things");
    // A container under a different root name tests false.
    EXPECT_FALSE(again.FindRecordContainer("other", "body"));
}

// Whether libxml2's own checker accepts the file as well-formed XML 1.0; nullopt when the
// checker is not installed.
std::optional<bool> StrictParserAccepts(const std::string& path)
{
    // Returns nullopt when xmllint is not on the PATH. The path is wrapped in single quotes, so it
    // must not contain one itself.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST_F(XmlDocumentFileTest, OnlyCharactersXmlAllowsAreWritten)
{
    // Tab, LF, CR, an accented letter, a surrogate pair, U+FFFD and a private-use character are
    // all legal in XML 1.0 and must come back unchanged.
    const std::u16string kept = u"tab\t line\n cr\r \u00E9 \U0001F600 \uFFFD \uE000";
    // Every character XML 1.0 forbids comes back as U+FFFD; the text around it stays.
    std::u16string forbidden = u"a";
    std::u16string mapped = u"a";
    // These are the controls other than tab, LF and CR, plus U+FFFE and U+FFFF. Each one is
    // followed by 'b', so the expected text shows where each replacement must land.
    for (const char16_t c : {u'\0', u'\x01', u'\x08', u'\x0B', u'\x0C', u'\x1F', u'\uFFFE', u'\uFFFF'}) {
        forbidden += c;
        forbidden += u'b';
        mapped += u"\uFFFDb";
    }
    CXmlDocument document;
    // The forbidden text goes into the title, the element text and an attribute, and all three are
    // checked after reloading.
    CXmlElement body = document.NewRecordFile("things", forbidden, "body");
    CXmlElement thing = body.AddChild("thing", forbidden);
    thing.SetAttrib("Kept", kept);
    thing.SetAttrib("Odd", forbidden);
    ASSERT_TRUE(document.Save(PathOf("odd.xml")));

    CXmlDocument again;
    ASSERT_TRUE(again.LoadFile(PathOf("odd.xml")));
    const auto things = again.FindRecordContainer("things", "body").FindChildren("thing");
    ASSERT_EQ(things.size(), 1u);
    EXPECT_EQ(things[0].GetAttrib("Kept"), kept);
    EXPECT_EQ(things[0].GetAttrib("Odd"), mapped);
    EXPECT_EQ(things[0].GetText(), mapped);
    EXPECT_EQ(again.FindRecordContainer("things", "head").FindChild("title").GetText(), mapped);

    const std::optional<bool> strict = StrictParserAccepts(m_scratch.Native("odd.xml"));
    // A missing checker skips the test instead of failing it.
    if (!strict)
        GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh installs it)";
    EXPECT_TRUE(*strict);
}

TEST(XmlDocumentTest, DamagedTextKeepsOnlyCompleteElements)
{
    const std::string full = kTwoRecords;
    // Offset of the second record's start tag. That tag is exactly 20 characters, so second + 20
    // ends just after its "/>" and second - 1 drops the '>' closing the first record.
    const size_t second = full.find("<thing A=\"2\"");
    struct Case {
        size_t cut;
        size_t expected;
    } cases[] = {
        {full.size(), 2},                   // whole
        {full.size() - 8, 2},               // end tags missing
        {second + 20, 2},                   // right after the second record
        {second + 18, 1},                   // inside the second record's last value
        {second + 12, 1},                   // after the second record's first attribute
        {second + 3, 1},                    // inside the second record's name
        {second - 1, 0},                    // inside the first record's closing "/>"
        {full.find("<body>") + 3, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        CXmlDocument document;
        document.SetDoc(full.substr(0, c.cut));
        const auto things = document.FindRecordContainer("things", "body").FindChildren("thing");
        ASSERT_EQ(things.size(), c.expected);
        for (const CXmlElement& thing : things)
            EXPECT_FALSE(thing.GetAttrib("B").empty());
    }
}

TEST(XmlDocumentTest, ByteOrderMarksAreRead)
{
    CXmlDocument document;
    // A UTF-8 byte order mark is skipped.
    EXPECT_TRUE(document.SetDoc(std::string("\xEF\xBB\xBF") + kTwoRecords));
    EXPECT_EQ(document.FindRecordContainer("things", "body").FindChildren("thing").size(), 2u);

    // UTF-16LE is built from the ASCII text by following each byte with a zero, after an FF FE
    // mark. Entity decoding must still work, as the value "x & y" shows.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string(kTwoRecords)) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_TRUE(document.SetDoc(utf16));
    EXPECT_EQ(document.FindRecordContainer("things", "body").FindChildren("thing")[0].GetAttrib("B"), u"x & y");
}

TEST_F(XmlDocumentFileTest, LoadTellsMissingFromDamaged)
{
    CXmlDocument document;
    EXPECT_FALSE(document.LoadFile(PathOf("missing.xml")));
    EXPECT_FALSE(document.IsFileRead());
    // A named pipe in the file's place counts as no file, at once.
    ASSERT_EQ(::mkfifo((m_folder / "pipe.xml").c_str(), 0600), 0);
    EXPECT_FALSE(document.LoadFile(PathOf("pipe.xml")));
    EXPECT_FALSE(document.IsFileRead());

    // The first 125 bytes end inside the second record: the prolog takes 40 and the head and body
    // tags reach 88. The first record takes bytes 88..115. The load reports failure, yet the file
    // counts as read and not well formed, and the complete first record is still available.
    std::ofstream(m_folder / "cut.xml", std::ios::binary) << std::string(kTwoRecords).substr(0, 125);
    EXPECT_FALSE(document.LoadFile(PathOf("cut.xml")));
    EXPECT_TRUE(document.IsFileRead());
    EXPECT_FALSE(document.IsWellFormed());
    EXPECT_EQ(document.FindRecordContainer("things", "body").FindChildren("thing").size(), 1u);
}

TEST_F(XmlDocumentFileTest, SaveReplacesWholeOrNothing)
{
    const std::u16string path = PathOf("things.xml");
    CXmlDocument document;
    document.NewRecordFile("things", u"Things", "body").AddChild("thing").SetAttrib("A", int32_t{1});
    ASSERT_TRUE(document.Save(path));
    EXPECT_EQ(ReadFileToString(path), document.GetDoc());

    // Starting a new record file drops the earlier record, and the second save must replace the
    // file's whole contents.
    document.NewRecordFile("things", u"Things", "body");
    ASSERT_TRUE(document.Save(path));
    EXPECT_EQ(ReadFileToString(path), document.GetDoc());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);

    // A folder that does not exist: nothing is written, and the call says so.
    EXPECT_FALSE(document.Save(PathOf("none/things.xml")));
}

// Cuts the written text at every length from 0 to its full size. Whatever records are found must
// be the first ones in order, each with its N, Text and Tail intact. The values include escaped
// characters and an empty string, and N fits one digit because i is below 4.
TEST(XmlDocumentTest, EveryCutKeepsAPrefixOfWholeRecords)
{
    CXmlDocument written;
    CXmlElement body = written.NewRecordFile("things", u"Things", "body");
    const std::u16string values[] = {u"a > b", u"x & \"y\"", u"", u"last one"};
    for (int i = 0; i < 4; ++i) {
        CXmlElement thing = body.AddChild("thing");
        thing.SetAttrib("N", int32_t{i});
        thing.SetAttrib("Text", values[i]);
        thing.SetAttrib("Tail", u"end");
    }
    const std::string text = written.GetDoc();
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        CXmlDocument document;
        document.SetDoc(text.substr(0, cut));
        const auto things = document.FindRecordContainer("things", "body").FindChildren("thing");
        ASSERT_LE(things.size(), 4u);
        for (size_t i = 0; i < things.size(); ++i) {
            ASSERT_EQ(things[i].GetAttrib("N"), std::u16string(1, static_cast<char16_t>(u'0' + i))) << cut;
            ASSERT_EQ(things[i].GetAttrib("Text"), values[i]) << cut;
            ASSERT_EQ(things[i].GetAttrib("Tail"), u"end") << cut;
        }
    }
}
