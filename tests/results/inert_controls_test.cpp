// The page the preview is given holds no form control a user can work, in the message's own
// document and in the documents of its frames' srcdoc, however deeply nested.
#include "results/inert_controls.h"
#include "results/message_preview.h"
#include "platform/mshtml/html_parser.h"
#include "support/scratch_folder.h"
#include "text/nocase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

struct ControlCount {
    int all = 0;
    int working = 0; // not disabled
    int deepest = 0; // srcdoc levels shown
};

// Counts the controls of the markup, following every srcdoc it holds.
void CountControls(const std::u16string& markup, int level, ControlCount& count)
{
    const HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(ParseHtmlDocument(markup, *document));
    count.deepest = std::max(count.deepest, level);
    std::u16string inner;
    for (const HtmlElementPtr& element : document->DescendantElements()) {
        const std::u16string& tag = element->TagName();
        if (EqualsNoCaseW(tag, u"INPUT") || EqualsNoCaseW(tag, u"BUTTON") || EqualsNoCaseW(tag, u"SELECT") ||
            EqualsNoCaseW(tag, u"TEXTAREA")) {
            ++count.all;
            count.working += !element->HasAttribute(u"disabled");
        }
        if (EqualsNoCaseW(tag, u"IFRAME") && element->GetAttribute(u"srcdoc", inner) && !inner.empty())
            CountControls(inner, level + 1, count);
    }
}

// A srcdoc attribute holding the markup.
std::string InFrame(const std::string& markup)
{
    std::string escaped;
    for (const char c : markup) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }
    return "<iframe srcdoc=\"" + escaped + "\"></iframe>";
}

std::string NoBreakSpaces(int count)
{
    std::string spaces;
    for (int i = 0; i < count; ++i)
        spaces += "\xC2\xA0";
    return spaces;
}

std::string Nested(std::string markup, int levels)
{
    for (int i = 0; i < levels; ++i)
        markup = InFrame(markup);
    return markup;
}

} // namespace

TEST(InertControls, AMessagesPageHoldsNoControlAUserCanWork)
{
    const std::string kinds = "<form action=x><input type=file><input type=color><input type=date><input required>"
                              "<select><option>a</select><textarea>t</textarea><button>b</button>"
                              "<INPUT TYPE=IMAGE src=cid:x></form>";
    const struct {
        const char* name;
        std::string body;
        int controls;
        int deepest;
    } cases[] = {
        {"every kind", kinds, 8, 0},
        {"outside a form, upper case, already disabled", "<SELECT><OPTION>a</SELECT><input disabled type=color>", 2, 0},
        {"inside SVG", "<svg><foreignObject><input type=file><textarea>x</textarea></foreignObject></svg>", 2, 0},
        {"label", "<label>Choose<input type=file style=display:none></label>", 1, 0},
        {"srcdoc", InFrame(kinds), 8, 1},
        {"srcdoc 8 deep", Nested("<input type=color>", kInertSrcdocLevels), 1, kInertSrcdocLevels},
        // A srcdoc deeper than followed is emptied with what it holds.
        {"srcdoc 9 deep", "<input type=file>" + Nested("<input type=color>", kInertSrcdocLevels + 1), 1,
         kInertSrcdocLevels},
        {"srcdoc 12 deep", Nested("<input type=color>", 12), 0, kInertSrcdocLevels},
        // A srcdoc whose markup written anew would be many times longer (each no-break space
        // becomes "&nbsp;") is emptied; one without a control is left as it is.
        {"srcdoc grown", InFrame("<input type=file>" + NoBreakSpaces(20000)), 0, 0},
        {"srcdoc grown without a control", "<input type=file>" + InFrame("<p>" + NoBreakSpaces(20000)), 1, 1},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("m.eml", "From: a@example.com\r\nSubject: Controls\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                              "<html><body>" + c.body + "</body></html>\r\n");
        PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
        ControlCount count;
        ASSERT_NO_FATAL_FAILURE(CountControls(QString::fromUtf8(page.markup).toStdU16String(), 0, count));
        EXPECT_EQ(count.all, c.controls);
        EXPECT_EQ(count.working, 0);
        EXPECT_EQ(count.deepest, c.deepest);
    }

    // No key works an element: a link's or a control's accesskey is gone, and no text can be
    // typed into, in a srcdoc too.
    folder.Write("k.eml", "From: a@example.com\r\nSubject: Keys\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                          "<html><body><a href=\"http://example.com/\" accessKey=f>x</a><button accesskey=e>b</button>"
                          "<div contenteditable=true>Edit me</div><p CONTENTEDITABLE>p</p>"
                          "<svg><text contenteditable=\"\">s</text></svg>" +
                          InFrame("<a href=\"http://example.com/\" accesskey=v>y</a><input>"
                                  "<span contentEditable=plaintext-only>z</span>") + "</body></html>\r\n");
    const PreviewPage keys = MakeMessagePreviewPage(folder.Text("k.eml"), folder.Text());
    EXPECT_EQ(keys.markup.toLower().indexOf("accesskey"), -1) << keys.markup.toStdString();
    EXPECT_EQ(keys.markup.toLower().indexOf("contenteditable"), -1) << keys.markup.toStdString();
    EXPECT_NE(keys.markup.indexOf("Edit me"), -1);
    EXPECT_NE(keys.markup.indexOf("example.com"), -1);

    // A body the program sets is shown the same way.
    std::optional<PreviewPage> body = MakeBodyPreviewPage(u"<input type=file><select><option>a</select>");
    ASSERT_TRUE(body);
    WritePreviewPageMarkup(*body);
    ControlCount count;
    ASSERT_NO_FATAL_FAILURE(CountControls(QString::fromUtf8(body->markup).toStdU16String(), 0, count));
    EXPECT_EQ(count.all, 2);
    EXPECT_EQ(count.working, 0);
}

namespace {

// "-webkit-user-modify" as a style attribute may write it: each character as itself, in upper
// case, or by a CSS escape (hex with or without the blank that may end it, or a character that
// is no hexadecimal digit after a backslash), drawn from the generator.
std::string EscapedPropertyName(std::mt19937& random)
{
    const std::string name = "-webkit-user-modify";
    std::string written;
    for (const char c : name) {
        switch (random() % 5) {
        case 0: {
            char hex[16];
            std::snprintf(hex, sizeof hex, random() % 2 ? "\\%x " : "\\%06X", static_cast<unsigned>(c));
            written += hex;
            break;
        }
        case 1:
            written += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            break;
        case 2:
            // A backslash before a hexadecimal digit begins a code; "\-" may not begin a name.
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) && (c != '-' || !written.empty())) {
                written += '\\';
                written += c;
                break;
            }
            [[fallthrough]];
        default:
            written += c;
            break;
        }
    }
    return written;
}

// The markup's style attributes, in order (values as the parser reads them).
std::vector<std::u16string> StyleAttributes(const QByteArray& markup)
{
    const HtmlDocumentPtr document = HtmlDocument::Create();
    std::vector<std::u16string> styles;
    if (!ParseHtmlDocument(QString::fromUtf8(markup).toStdU16String(), *document))
        return styles;
    std::u16string style;
    for (const HtmlElementPtr& element : document->DescendantElements())
        if (element->GetAttribute(u"style", style))
            styles.push_back(style);
    return styles;
}

} // namespace

// No style attribute can make a region typeable, however it writes the property's name, while
// every other style of a message stays; and the read-only sheet comes first in the page, in every
// srcdoc and in every template that may hold a shadow tree.
TEST(InertControls, NoStyleAttributeOrSheetMakesARegionTypeable)
{
    ScratchFolder folder;
    std::mt19937 random(109);
    for (int i = 0; i < 300; ++i) {
        const std::string name = EscapedPropertyName(random);
        SCOPED_TRACE(name);
        const std::string value = random() % 2 ? "read-write" : "read-write-plaintext-only";
        folder.Write("s.eml", "From: a@example.com\r\nSubject: Styles\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                              "<html><body><p style=\"color:red\">kept</p><div style=\"font-size:20px;" + name + ":" +
                              value + (random() % 2 ? " !important" : "") + "\">x</div></body></html>\r\n");
        const PreviewPage page = MakeMessagePreviewPage(folder.Text("s.eml"), folder.Text());
        EXPECT_EQ(StyleAttributes(page.markup), std::vector<std::u16string>{u"color:red"}) << page.markup.toStdString();
    }

    folder.Write("t.eml", "From: a@example.com\r\nSubject: Sheets\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                          "<html><head><style>p{-webkit-user-modify:read-write!important}</style></head><body>"
                          "<div><template shadowrootmode=open><style>p{-webkit-user-modify:read-write}</style><p>s</p>"
                          "</template></div>" +
                          InFrame("<!DOCTYPE html><style>p{-webkit-user-modify:read-write}</style><p>f</p>") +
                          "</body></html>\r\n");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("t.eml"), folder.Text());
    const HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(ParseHtmlDocument(QString::fromUtf8(page.markup).toStdU16String(), *document));
    const auto beginsReadOnly = [](const HtmlNode& parent) {
        for (const HtmlNodePtr& child : parent.ChildNodes()) {
            if (!child->IsElement())
                continue;
            const auto* element = static_cast<const HtmlElement*>(child.get());
            std::u16string sheet;
            for (const HtmlNodePtr& text : element->ChildNodes())
                sheet += text->Data();
            return EqualsNoCaseW(element->TagName(), u"STYLE") && sheet.rfind(u"@layer ", 0) == 0 &&
                   sheet.find(u"{*{-webkit-user-modify:read-only!important}") != std::u16string::npos;
        }
        return false;
    };
    ASSERT_TRUE(document->Head());
    EXPECT_TRUE(beginsReadOnly(*document->Head())) << page.markup.toStdString();
    int templates = 0;
    std::u16string srcdoc;
    for (const HtmlElementPtr& element : document->DescendantElements()) {
        if (EqualsNoCaseW(element->TagName(), u"TEMPLATE")) {
            ++templates;
            EXPECT_TRUE(beginsReadOnly(*element)) << page.markup.toStdString();
        }
        if (element->GetAttribute(u"srcdoc", srcdoc)) {
            // After the doctype, which keeps the frame's mode.
            EXPECT_EQ(srcdoc.rfind(u"<!DOCTYPE html><STYLE>@layer ", 0), 0u)
                << QString::fromStdU16String(srcdoc).toStdString();
            const HtmlDocumentPtr frame = HtmlDocument::Create();
            ASSERT_TRUE(ParseHtmlDocument(srcdoc, *frame));
            ASSERT_TRUE(frame->Head());
            EXPECT_TRUE(beginsReadOnly(*frame->Head()));
        }
    }
    EXPECT_EQ(templates, 1);
}
