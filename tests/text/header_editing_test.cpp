// Header editing in raw header text.
#include <gtest/gtest.h>

#include "text/header_editing.h"
#include "text/stringhash.h"

namespace {

// Subject is folded with a TAB, To is folded with blanks, and the block ends in an empty line, so
// the cases below show how folds and the end of the block travel with their field.
const std::u16string kHeader = u"From: a@example.com\r\n"
                               u"Subject: long\r\n"
                               u"\tfolded with a tab\r\n"
                               u"To: b@example.com\r\n"
                               u"  folded with blanks\r\n"
                               u"X-Mailer: m\r\n\r\n";

} // namespace

TEST(HeaderEditing, RemoveField)
{
    // The name matches without case, and Subject goes together with its TAB-folded continuation
    // line.
    EXPECT_EQ(RemoveHeaderField(kHeader, u"subject"),
              u"From: a@example.com\r\nTo: b@example.com\r\n  folded with blanks\r\nX-Mailer: m\r\n\r\n");
    // To goes together with its blank-folded continuation line, and the fields around it stay as
    // they were.
    EXPECT_EQ(RemoveHeaderField(kHeader, u"To"), u"From: a@example.com\r\nSubject: long\r\n\tfolded with a tab\r\n"
                                                 u"X-Mailer: m\r\n\r\n");
    // Even with no field matching, the text comes back changed: the trailing blanks of B and the
    // blank continuation after it are gone, and one CR LF stays.
    EXPECT_EQ(RemoveHeaderField(u"A: 1\r\nB: 2  \r\n \r\n", u"Missing"), u"A: 1\r\nB: 2\r\n");
    // Removing a last field that has no line end also drops the CR LF that ended the field before
    // it.
    EXPECT_EQ(RemoveHeaderField(u"A: 1\r\nB: 2", u"b"), u"A: 1");
    // Past the header block, the empty line and following lines without ": " go with the last field.
    EXPECT_EQ(RemoveHeaderField(u"A: 1\r\nB: 2\r\n\r\nbody text\r\nKey: v\r\n", u"B"), u"A: 1\r\nKey: v\r\n");
}

TEST(HeaderEditing, SetField)
{
    // SetHeaderField edits in place, so each case starts again from a fresh copy.
    std::u16string header = kHeader;
    // The TAB-folded continuation of Subject goes with the old value.
    SetHeaderField(header, u"Subject", u"new", false);
    EXPECT_EQ(header, u"From: a@example.com\r\nSubject: new\r\nTo: b@example.com\r\n  folded with blanks\r\n"
                      u"X-Mailer: m\r\n\r\n");
    header = kHeader;
    SetHeaderField(header, u"To", u"c@example.com", false);
    // Unlike the TAB fold above, the continuation folded with blanks survives and now follows the
    // new value.
    EXPECT_NE(header.find(u"To: c@example.com\r\n  folded with blanks\r\n"), std::u16string::npos);

    header = u"A: 1\r\nB: 2\r\n \r\n";
    // With the last argument true, a missing field is appended after the last one, and the blank
    // continuation line is dropped.
    SetHeaderField(header, u"C", u"3", true);
    EXPECT_EQ(header, u"A: 1\r\nB: 2\r\nC: 3\r\n");
    header = u"A: 1\r\nB: 2\r\n \r\n";
    // With false, nothing is added, but the blank continuation line is still dropped.
    SetHeaderField(header, u"C", u"3", false);
    EXPECT_EQ(header, u"A: 1\r\nB: 2\r\n");
    header = u"X-A: 1\r\nX-AB: 2";
    SetHeaderField(header, u"x-a", u"9", false); // both fields begin with the name
    // The match is by prefix, so X-AB is replaced too; each field takes the name as passed,
    // lowercase included, and the second keeps having no line end.
    EXPECT_EQ(header, u"x-a: 9\r\nx-a: 9");
}

TEST(HeaderEditing, LineBreaksInAValueContinueItsField)
{
    struct Case {
        std::u16string value, expected;
    };
    // Each CR, LF or CR LF in a value becomes CR LF, followed by a TAB unless the next line
    // already starts with a blank or TAB, so no injected line can start a field of its own; a
    // break at the very end of the value is dropped.
    const Case cases[] = {
        {u"x\r\nBcc: evil@example.com", u"S: x\r\n\tBcc: evil@example.com\r\nT: 1\r\n"},
        {u"x\nBcc: e", u"S: x\r\n\tBcc: e\r\nT: 1\r\n"},
        {u"x\rBcc: e", u"S: x\r\n\tBcc: e\r\nT: 1\r\n"},
        {u"x\r\n\r\nbody", u"S: x\r\n\t\r\n\tbody\r\nT: 1\r\n"}, // no empty line ends the block
        {u"x\r\n folded", u"S: x\r\n folded\r\nT: 1\r\n"},            // a fold stays as written
        {u"x\r\n\tfolded", u"S: x\r\n\tfolded\r\nT: 1\r\n"},
        {u"x\r\n", u"S: x\r\nT: 1\r\n"},
    };
    for (const Case& c : cases) {
        std::u16string header = u"S: old\r\nT: 1\r\n";
        SetHeaderField(header, u"S", c.value, false);
        EXPECT_EQ(header, c.expected);
        // Removing S leaves only T, which proves that every injected line stayed part of S.
        EXPECT_EQ(RemoveHeaderField(header, u"S"), u"T: 1\r\n");
    }
    std::u16string header = u"A: 1\r\n";
    // The same folding applies when the field is appended because it is missing.
    SetHeaderField(header, u"S", u"x\r\nBcc: e", true);
    EXPECT_EQ(header, u"A: 1\r\nS: x\r\n\tBcc: e\r\n");
}

TEST(HeaderEditing, PlaceholderTextInHeaderIsKept)
{
    const std::u16string header = u"Subject: keep [RNT] as typed\r\n\tnext\r\nA: 1\r\n";
    // The bracketed token and the TAB continuation of Subject come through a removal byte for
    // byte.
    EXPECT_EQ(RemoveHeaderField(header, u"A"), u"Subject: keep [RNT] as typed\r\n\tnext\r\n");
    std::u16string edited = header;
    SetHeaderField(edited, u"A", u"2", false);
    EXPECT_EQ(edited, u"Subject: keep [RNT] as typed\r\n\tnext\r\nA: 2\r\n");
    edited = u"Content-Type: text/html; name=\"[RNT]\"\r\n";
    // Switching to plain text keeps the quoted parameter as typed and drops the field's final CR
    // LF.
    SetTextContentType(edited, 0);
    EXPECT_EQ(edited, u"Content-Type: text/plain; name=\"[RNT]\"");
}

TEST(HeaderEditing, ContentType)
{
    struct Case {
        std::u16string header;
        // In these cases, 1 asks for text/html, while 0 and 2 both give text/plain.
        short html;
        std::u16string expected;
    };
    // Every Content-Type field is rewritten, whatever the case of its name, and gets the spelling
    // Content-Type; a parameter glued to ";" gets a blank after it; a trailing ";" or an empty
    // fold is dropped, and so is the text's final line end.
    const Case cases[] = {
        {u"Content-Type: text/plain; charset=\"utf-8\"\r\n\tformat=flowed\r\nContent-type: text/x;x=1\r\nX: y\r\n\r\n", 1,
         u"Content-Type: text/html; charset=\"utf-8\"\r\n\tformat=flowed\r\nContent-Type: text/html; x=1\r\nX: y"},
        {u"Content-Type: text/html", 2, u"Content-Type: text/plain"},
        {u"Content-Type: text/html;", 0, u"Content-Type: text/plain"},
        {u"Content-Type: text/html; \r\nX: y", 0, u"Content-Type: text/plain\r\nX: y"},
        // Folded right after the ";": the fold stays whole (no LF without its CR).
        {u"Content-Type: text/plain;\r\n\tcharset=\"utf-8\"\r\nSubject: x\r\n", 1,
         u"Content-Type: text/html;\r\n\tcharset=\"utf-8\"\r\nSubject: x"},
        {u"Content-Type: text/plain;\r\n\tcharset=\"utf-8\";\r\n\tformat=flowed\r\n", 1,
         u"Content-Type: text/html;\r\n\tcharset=\"utf-8\";\r\n\tformat=flowed"},
        // RFC 5322 folds with a blank as well as a TAB.
        {u"Content-Type: text/plain;\r\n charset=\"utf-8\"\r\nSubject: x\r\n", 1,
         u"Content-Type: text/html;\r\n charset=\"utf-8\"\r\nSubject: x"},
        {u"Content-Type: text/html;\r\n  charset=\"utf-8\";\r\n\tformat=flowed\r\n \r\n", 0,
         u"Content-Type: text/plain;\r\n  charset=\"utf-8\";\r\n\tformat=flowed"},
        {u"Content-Type: text/html;\r\n \r\nX: y", 0, u"Content-Type: text/plain\r\nX: y"},
    };
    for (const Case& c : cases) {
        std::u16string header = c.header;
        SetTextContentType(header, c.html);
        // PrintToString shows the CR, LF and TAB of a failing input as escapes.
        EXPECT_EQ(header, c.expected) << ::testing::PrintToString(c.header);
    }
}

TEST(HeaderEditing, Parameter)
{
    struct Case {
        std::string value, name, parameter, expected;
    };
    // Names match without case and keep their old spelling; every match is replaced, empty ";"
    // segments and trailing folds go, and the new value is always quoted.
    const Case cases[] = {
        {"", "charset", "utf-8", "charset=\"utf-8\""},
        {"text/plain", "charset", "utf-8", "text/plain; charset=\"utf-8\""},
        {"text/plain; CHARSET=us-ascii; format=\"flowed\"", "charset", "utf-8",
         "text/plain; CHARSET=\"utf-8\"; format=\"flowed\""},
        {"a; x=1;; x=2 ;\r\n\t", "X", "v", "a; x=\"v\"; x=\"v\""},
        {" ; ", "n", "v", "n=\"v\""},
        // the new value cannot end its quotes nor the line
        {"text/plain", "name", "a\"; x=\"y", "text/plain; name=\"a\\\"; x=\\\"y\""},
        {"text/plain", "name", "a\\b", "text/plain; name=\"a\\\\b\""},
        {"text/plain", "name", "a\r\nBcc: e", "text/plain; name=\"a  Bcc: e\""},
    };
    for (const Case& c : cases) {
        std::string value = c.value;
        SetHeaderParameterA(value, c.name, c.parameter);
        EXPECT_EQ(value, c.expected) << c.value;
    }
}

TEST(HeaderEditing, Fold)
{
    std::u16string shortText = u"a\tb";
    // Text that is short enough is not folded, but its TAB still becomes a blank.
    FoldHeaderText(shortText);
    EXPECT_EQ(shortText, u"a b");

    std::u16string words;
    // Thirty words of six units each, "worda " and so on, make 180 units, far more than one
    // 80-unit line can hold.
    for (int i = 0; i < 30; ++i)
        words += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
    std::u16string folded = words;
    FoldHeaderText(folded);
    EXPECT_NE(folded.find(u"\r\n\t"), std::u16string::npos);
    // Only foldings and blanks change: the words come back in order.
    const auto letters = [](std::u16string text) {
        // Blanks, CR, LF and TAB are all removed, so only the order of the words themselves is
        // compared.
        std::erase_if(text, [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; });
        return text;
    };
    EXPECT_EQ(letters(folded), letters(words));
    // Each step skips the three-unit fold "\r\n\t"; after the last piece, end equals the size,
    // start passes it, and the loop stops.
    for (std::size_t start = 0, end; start < folded.size(); start = end + 3) {
        end = std::min(folded.find(u"\r\n\t", start), folded.size());
        // Every line between folds, including the last, is at most 80 units long.
        EXPECT_LE(end - start, 80u);
    }
}

TEST(HeaderEditing, MessageIds)
{
    std::u16string ids = u"  <a@x> ";
    // The surrounding blanks are trimmed, the new id is wrapped in angle brackets, and a single
    // blank joins it to the others.
    AddUniqueMessageId(ids, u" b@x ");
    EXPECT_EQ(ids, u"<a@x> <b@x>");
    // An id already in the list, compared without case, is not added again.
    AddUniqueMessageId(ids, u"<A@X>");
    EXPECT_EQ(ids, u"<a@x> <b@x>");
    // A blank or empty id adds nothing.
    AddUniqueMessageId(ids, u"   ");
    EXPECT_EQ(ids, u"<a@x> <b@x>");
    AddUniqueMessageId(ids, u"");
    EXPECT_EQ(ids, u"<a@x> <b@x>");
    std::u16string empty;
    AddUniqueMessageId(empty, u"c");
    EXPECT_EQ(empty, u"<c>");

    std::vector<int> hashes{7};
    // One hash for each blank-separated word is appended after the existing 7, the word's case and
    // brackets left as they are.
    HashWords(u" <a@x>  <B@x> ", hashes);
    EXPECT_EQ(hashes, (std::vector<int>{7, HashStringW(u"<a@x>", false), HashStringW(u"<B@x>", false)}));
}
