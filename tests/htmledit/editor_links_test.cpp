// Links, list items, images and decoding at the editor's selection.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "htmledit/element_collections.h"
#include "platform/mshtml/element_helpers.h"

#include <gtest/gtest.h>

namespace {

STR_HTML_NODE LinkNode(const std::u16string& href, const std::u16string& text)
{
    STR_HTML_NODE node;
    node.href = href;
    node.outerText = text;
    return node;
}

} // namespace

TEST(EditorLinks, NewLinksArePastedChangedAndRemoved)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>see here</DIV>");
    scenario.Select(4, 8);
    STR_HTML_NODE node = LinkNode(u"http://a.example/?q=\"x\"&y=<z>", u"there");
    editor.ApplyLink(node);
    EXPECT_EQ(scenario.Body(), u"<DIV>see <A href=\"http://a.example/?q=&quot;x&quot;&amp;y=<z>\">there</A></DIV>")
        << scenario.Dump();
    ASSERT_TRUE(node.element);
    EXPECT_EQ(node.element->ParentElement()->TagName(), u"DIV");   // the link in the document
    EXPECT_EQ(editor.m_fmtLinkHref, node.href);
    EXPECT_EQ(editor.m_hoverText, u"there");
    EXPECT_TRUE(editor.IsModified());

    // The same record changes the link; an empty text keeps the link's text.
    node.href = u"http://b.example/";
    node.outerText = u"";
    editor.ApplyLink(node);
    EXPECT_EQ(scenario.Body(), u"<DIV>see <A href=\"http://b.example/\">there</A></DIV>");

    // An empty href takes the link away and keeps its content.
    node.href.clear();
    editor.ApplyLink(node);
    EXPECT_EQ(scenario.Body(), u"<DIV>see there</DIV>");
    EXPECT_EQ(node.innerHtml, u"there");
    EXPECT_EQ(editor.m_fmtLinkHref, u"");
    EXPECT_EQ(editor.m_hoverText, u"");
}

TEST(EditorLinks, RemovingLinksAtACaretTakesThatLinkOnly)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV><A href=\"one\">first</A> and <A href=two>second</A></DIV>");
    scenario.Select(2, 2);   // inside "first"
    editor.RemoveLinksInSelection();
    EXPECT_EQ(scenario.Body(), u"<DIV>first and <A href=two>second</A></DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "0-5");

    scenario.Select(0, 15);   // over both
    editor.RemoveLinksInSelection();
    EXPECT_EQ(scenario.Body(), u"<DIV>first and second</DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "0-15");

    // No link: nothing changes.
    const auto undoCount = scenario.UndoTitles().size();
    editor.RemoveLinksInSelection();
    EXPECT_EQ(scenario.UndoTitles().size(), undoCount);
}

TEST(EditorLinks, DefinitionAndListItemsFollowTheirItem)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DL><DT>term</DT><DD>def</DD></DL><UL><LI>item</LI></UL>");
    scenario.Select(1, 1);   // in the term
    editor.InsertDefinitionItem(u"x");
    EXPECT_EQ(scenario.Body(), u"<DL>\r\n<DT>term</DT>\r\n<DD>x</DD>\r\n<DD>def</DD></DL>\r\n<UL>\r\n<LI>item</LI></UL>")
        << scenario.Dump();
    editor.InsertDefinitionItem(u"<DD>y</DD>");
    EXPECT_NE(scenario.Body().find(u"<DT>term</DT>\r\n<DD>y</DD>\r\n<DD>x</DD>"), std::u16string::npos) << scenario.Dump();

    // In a list item a definition is not inserted; a list item is.
    const std::u16string before = scenario.Body();
    scenario.Select(14, 14);
    ASSERT_EQ(scenario.Editor().View().Selection().CreateRange()->ParentElement()->TagName(), u"LI") << scenario.Dump();
    editor.InsertDefinitionItem(u"z");
    EXPECT_EQ(scenario.Body(), before);
    editor.InsertListItem(u"");
    EXPECT_NE(scenario.Body().find(u"<LI>item</LI>\r\n<LI>&nbsp;</LI>"), std::u16string::npos) << scenario.Dump();

    // After a term, a new definition follows it.
    scenario.Select(2, 2);
    editor.InsertDefinitionAfterTerm();
    EXPECT_NE(scenario.Body().find(u"<DT>term</DT>\r\n<DD>&nbsp;</DD>\r\n<DD>y</DD>"), std::u16string::npos)
        << scenario.Dump();
}

TEST(EditorLinks, ImagesArePastedWithTheirPropertiesAndLinkedOnce)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>ab cd</DIV>");
    scenario.Select(1, 1);
    STR_HTML_IMAGE image;
    image.filePath = u"/pictures/b.png";
    image.alignment = 1;
    editor.ApplyImage(image, false, false);
    EXPECT_EQ(scenario.Body(),
              u"<DIV>a<IMG src=\"/pictures/b.png\" border=0 hspace=0 vspace=0 alt=b name=b align=left>b cd</DIV>")
        << scenario.Dump();

    // The image in the document: an empty href adds no link, however often applied.
    const HtmlElementPtr placed = scenario.Document()->Body()->GetElementsByTagName(u"IMG").Item(0);
    ASSERT_TRUE(placed);
    image.element = placed;
    editor.ApplyImage(image, false, false);
    editor.ApplyImage(image, false, false);
    EXPECT_EQ(scenario.Document()->Body()->GetElementsByTagName(u"A").Length(), 0u);
    image.linkHref = u"http://l/";
    editor.ApplyImage(image, false, false);
    editor.ApplyImage(image, false, false);
    EXPECT_EQ(scenario.Document()->Body()->GetElementsByTagName(u"A").Length(), 1u);
    EXPECT_EQ(GetElementHref(placed->ParentElement()), u"http://l/");

    // A new linked image replaces the selected text.
    scenario.Select(4, 6);   // "cd"
    STR_HTML_IMAGE other;
    other.filePath = u"/c.gif";
    other.linkHref = u"x\"y";
    other.shortValues[0] = 1;
    other.shortValues[1] = 20;
    editor.ApplyImage(other, false, false);
    EXPECT_NE(scenario.Body().find(u"</A>b <A href=\"x&quot;y\"><IMG src=\"/c.gif\""), std::u16string::npos)
        << scenario.Dump();
    EXPECT_EQ(scenario.Body().find(u"cd"), std::u16string::npos);
    EXPECT_NE(scenario.Body().find(u"width=20"), std::u16string::npos);
}

TEST(EditorLinks, DecodingReplacesTheSelectionOrLeavesItAlone)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>x SGVsbG8gw6Q=</DIV>");
    scenario.Select(2, 14);
    editor.DecodeSelection(0);
    EXPECT_EQ(scenario.Body(), u"<DIV>x Hello \u00E4</DIV>") << scenario.Dump();
    ASSERT_FALSE(scenario.UndoTitles().empty());
    EXPECT_EQ(scenario.UndoTitles().front(), u"Decode");
    EXPECT_TRUE(editor.IsModified());

    // Text of the alphabet that is no encoded text stays, as does an empty selection; no unit
    // stays open.
    scenario.Select(2, 7);   // "Hello"
    editor.DecodeSelection(0);
    EXPECT_EQ(scenario.Body(), u"<DIV>x Hello \u00E4</DIV>");
    scenario.Select(3, 3);
    editor.DecodeSelection(0);
    EXPECT_EQ(scenario.Body(), u"<DIV>x Hello \u00E4</DIV>");
    EXPECT_FALSE(scenario.Document()->Watch().UndoLog().IsUnitOpen());

    // Raw: the selection becomes plain text.
    scenario.Select(2, 7);
    editor.DecodeSelection(1);
    EXPECT_EQ(scenario.Body(), u"<DIV>x Hello \u00E4</DIV>");
}

TEST(EditorLinks, RemovingLinksPutAtALinkCanBeUndone)
{
    // A link put at the start of a link goes beside it, not inside it; removing both takes
    // them with their content kept, and undo brings both back.
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>last <A href=\"http://x.example/\">link</A> q</DIV>");
    const std::u16string loaded = scenario.Body();
    scenario.Select(5, 5);
    STR_HTML_NODE node = LinkNode(u"http://n.example/", u"");
    editor.ApplyLink(node);
    ASSERT_EQ(scenario.Document()->GetElementsByTagName(u"A").Length(), 2u) << scenario.Dump();
    EXPECT_EQ(scenario.Document()->GetElementsByTagName(u"A").Items()[0]->GetElementsByTagName(u"A").Length(), 0u)
        << scenario.Dump();
    const std::u16string nested = scenario.Body();
    scenario.Select(0, 28);
    editor.RemoveLinksInSelection();
    EXPECT_EQ(scenario.Document()->GetElementsByTagName(u"A").Length(), 0u) << scenario.Dump();
    editor.Undo();
    EXPECT_EQ(scenario.Body(), nested) << scenario.Dump();
    editor.UndoAll();
    EXPECT_EQ(scenario.Body(), loaded);
}
