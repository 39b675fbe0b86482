// The editor's lines made from generated message bodies: blocks nested in blocks with text
// after their ends, FONT runs of distinct colours across line breaks and blocks, and attribute
// values that hold ">" and tag-like text. Both the body and the lines are read back by the
// document parser, as a browser reads them: the lines hold the body's text, every title and alt
// value, its words as a browser separates them (at blanks, block edges and line breaks), and
// each word in the colour the body gave it.
// PRVX_LINES_SEED and PRVX_LINES_RUNS choose other bodies.
#include "htmledit/body_operations.h"

#include "platform/mshtml/html_node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

unsigned EnvNumber(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string Number(unsigned n)
{
    std::u16string text;
    for (const char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

// Attribute values as messages write them: a ">" or tags inside quotes (escaped as the body's
// markup needs only for the quote itself).
const char16_t* const kValues[] = {
    u"a > b", u"x<FONT color=#ff0000>y", u"<RUBY>3</RUBY>", u"</BLOCKQUOTE></DIV><DIV>", u"<BLOCKQUOTE>",
    u"q'<BR>", u"\u0192</DIV>", u"it's &quot;so&quot;", u"<o:p>t</o:p>", u"</FONT>", u"plain", u"a&#13;b",
};

class BodyMaker {
public:
    explicit BodyMaker(unsigned seed) : random_(seed) {}

    std::u16string Body()
    {
        std::u16string body;
        const int parts = 1 + Pick(3);
        for (int i = 0; i < parts; ++i)
            body += Node(4);
        return body;
    }

private:
    int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::u16string Words()
    {
        std::u16string text;
        const int count = 1 + Pick(2);
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? u" w" : u"w") + Number(++word_);
        return text;
    }

    std::u16string Value() { return kValues[Pick(static_cast<int>(std::size(kValues)))]; }

    std::u16string Title() { return Pick(3) == 0 ? u" title=\"" + Value() + u"\"" : u""; }

    std::u16string Node(int depth)
    {
        if (depth <= 0 || Pick(10) < 3)
            return Words();
        std::u16string inner;
        const int children = 1 + Pick(3);
        for (int i = 0; i < children; ++i)
            inner += Node(depth - 1);
        switch (Pick(9)) {
        case 0: return u"<div" + Title() + u">" + inner + u"</div>";
        case 1: return u"<p" + Title() + u">" + inner + u"</p>";
        case 2: return u"<blockquote>" + inner + u"</blockquote>";
        case 3:
        case 4: return u"<font color=#0000" + Hex(++colour_) + Title() + u">" + inner + u"</font>";
        case 5: return inner + u"<br>" + Words();
        case 6: return u"<img src=\"a.png\" alt=\"" + Value() + u"\">" + inner;
        case 7:
            // A link inside a link is none: the parser ends the outer one.
            if (inner.find(u"<a ") != std::u16string::npos)
                return u"<b>" + inner + u"</b>";
            return u"<a href=\"http://x.example/\"" + Title() + u">" + inner + u"</a>";
        default: return u"<b>" + inner + u"</b>";
        }
    }

    static std::u16string Hex(unsigned n)
    {
        const char16_t* digits = u"0123456789abcdef";
        return {digits[(n >> 4) & 15], digits[n & 15]};
    }

    std::mt19937 random_;
    unsigned word_ = 0;
    unsigned colour_ = 0;
};

bool IsBlock(const std::u16string& tag)
{
    static const std::set<std::u16string> kBlocks = {u"DIV", u"P", u"BLOCKQUOTE", u"BR", u"UL", u"OL", u"LI",
                                                     u"TABLE", u"TR", u"TD", u"PRE", u"HR"};
    return kBlocks.count(tag) > 0;
}

// What a reader of the markup sees in it.
struct Reading {
    std::u16string text;                      // every character but blanks, in order
    std::vector<std::u16string> words;        // split at blanks, block edges and line breaks
    std::set<std::u16string> values;          // every title and alt
    std::vector<std::u16string> colours;      // each character's innermost FONT colour

    explicit Reading(const std::u16string& html)
    {
        const HtmlDocumentPtr document = HtmlDocument::Create();
        EXPECT_TRUE(document->Write(u"<html><body>" + html + u"</body></html>"));
        std::u16string word;
        Walk(*document->Body(), u"", word);
        EndWord(word);
    }

private:
    void EndWord(std::u16string& word)
    {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }

    void Walk(const HtmlNode& node, const std::u16string& colour, std::u16string& word)
    {
        for (const HtmlNodePtr& child : node.ChildNodes()) {
            if (child->Kind() == HtmlNodeKind::Text) {
                for (const char16_t c : child->Data()) {
                    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0' || c == u'\u200E') {
                        EndWord(word);
                    } else {
                        text += c;
                        word += c;
                        colours.push_back(colour);
                    }
                }
                continue;
            }
            if (!child->IsElement())
                continue;
            const HtmlElement& element = static_cast<const HtmlElement&>(*child);
            std::u16string value;
            for (const char16_t* name : {u"title", u"alt"}) {
                if (element.GetAttribute(name, value))
                    values.insert(value);
            }
            std::u16string inner = colour;
            if (element.TagName() == u"FONT" && element.GetAttribute(u"color", value))
                inner = value;
            const bool block = IsBlock(element.TagName());
            if (block)
                EndWord(word);
            Walk(element, inner, word);
            if (block)
                EndWord(word);
        }
    }
};

} // namespace

TEST(LineRebuilding, GeneratedBodiesKeepTextValuesWordsAndColours)
{
    const unsigned seed = EnvNumber("PRVX_LINES_SEED", 10122);
    const unsigned runs = EnvNumber("PRVX_LINES_RUNS", 2000);
    BodyMaker maker(seed);
    for (unsigned run = 0; run < runs; ++run) {
        const std::u16string body = maker.Body();
        SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(run) + ": " + Narrow(body));
        CHtmlBodyDocument document;
        document.Load(u"<html><body>" + body + u"</body></html>", false);
        ASSERT_TRUE(document.m_loaded);
        CHtmlBodyOperations operations(document);
        ASSERT_TRUE(operations.ConvertToEditorHtml(BodyInnerHtml));
        const std::u16string& lines = document.m_htmlText;
        const Reading want(body);
        const Reading got(lines);
        ASSERT_EQ(Narrow(got.text), Narrow(want.text)) << Narrow(lines);
        ASSERT_EQ(got.values, want.values) << Narrow(lines);
        ASSERT_EQ(got.words, want.words) << Narrow(lines);
        ASSERT_EQ(got.colours, want.colours) << Narrow(lines);
    }
}
