/*
 * Checks the editor's page-level settings against a loaded scenario. These cover the body's box
 * style by document mode, its background colour, rules of the editor's own style sheet and of the
 * first style sheet, remote images, cached online images and the horizontal line. Set-up calls
 * (ApplyBodyBoxStyle, ApplyBodyFont, SetBodyBgColor with true) leave no undo step and no modified
 * flag, and they survive the user's undo and redo, while a colour the user sets is an undoable
 * edit. Blocking prefixes each remote source with "data:", and showing removes only that prefix,
 * either for every image or just for addresses in an allowed list. The second argument of Load is
 * the edit mode: 0 views, 1 edits.
 */
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "htmledit/inline_style.h"
#include "system/file_info.h"

#include <gtest/gtest.h>

namespace {

// The body's inline style text. Tests search it by substring, so they check only whether
// declarations are present, not their order.
std::u16string BodyStyle(EditorScenario& scenario)
{
    return GetElementStyleText(scenario.Document()->Body());
}

} // namespace

// Mode 7 gives margins without overflow or box-sizing. Mode 9 gets its own scenario, so no
// declaration left by mode 7 can satisfy its checks.
TEST(EditorPageStyles, BodyBoxByDocumentMode)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    EXPECT_EQ(editor.ApplyBodyBoxStyle(7), S_OK);
    const std::u16string seven = BodyStyle(scenario);
    EXPECT_NE(seven.find(u"MARGIN-LEFT: 4px"), std::u16string::npos) << EditorScenario::Utf8(seven);
    EXPECT_EQ(seven.find(u"OVERFLOW-Y"), std::u16string::npos);
    EXPECT_EQ(seven.find(u"BOX-SIZING"), std::u16string::npos);

    EditorScenario nine;
    nine.Load(u"<DIV>one</DIV>");
    EXPECT_EQ(nine.Editor().ApplyBodyBoxStyle(9), S_OK);
    const std::u16string style = BodyStyle(nine);
    for (const char16_t* part : {u"WIDTH: 100%", u"PADDING-LEFT: 4px", u"OVERFLOW-Y: scroll", u"BOX-SIZING: border-box",
                                 u"WORD-WRAP: break-word"}) {
        SCOPED_TRACE(EditorScenario::Utf8(part));
        EXPECT_NE(style.find(part), std::u16string::npos) << EditorScenario::Utf8(style);
    }
}

// The default colour is white. The second argument false marks the document modified, and true
// clears the flag again. SetBodyBackgroundColor writes the integer's low byte first, so 0x0000FF
// appears as FF0000 in the style.
TEST(EditorPageStyles, BackgroundColourAndModifiedFlag)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    EXPECT_EQ(editor.GetBodyBgColor(), u"#FFFFFF");
    editor.SetBodyBgColor(u"#00FF00", false);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(editor.GetBodyBgColor(), u"#00FF00");
    editor.SetBodyBgColor(u"#0000FF", true);
    EXPECT_FALSE(editor.IsModified());
    editor.SetBodyBackgroundColor(0x0000FF);
    EXPECT_NE(BodyStyle(scenario).find(u"FF0000"), std::u16string::npos) << EditorScenario::Utf8(BodyStyle(scenario));
}

TEST(EditorPageStyles, TheHostsSetUpIsNoUndoStep)
{
    // Both document modes take the same set-up path. Each needs a fresh scenario, so no undo step
    // or style is carried from one mode to the other.
    for (const int documentMode : {7, 9}) {
        SCOPED_TRACE(documentMode);
        EditorScenario scenario;
        scenario.Load(u"<DIV>one</DIV>");
        HtmlEditor& editor = scenario.Editor();
        editor.ApplyBodyBoxStyle(documentMode);
        editor.ApplyBodyFont();
        editor.SetBodyBgColor(u"#EEEEEE", true);
        const std::u16string style = BodyStyle(scenario);
        ASSERT_NE(style.find(u"FONT-SIZE"), std::u16string::npos) << EditorScenario::Utf8(style);
        EXPECT_FALSE(editor.CanUndo()) << scenario.Dump();
        EXPECT_FALSE(editor.IsModified());

        // The user's edit and its undo leave the set-up in place.
        scenario.Select(3, 3);
        // Typing adds the only undo step, so UndoAll reaches back to the loaded body and must stop
        // there, leaving style and colour as the set-up made them.
        scenario.Type(u"x");
        editor.UndoAll();
        EXPECT_EQ(BodyStyle(scenario), style);
        EXPECT_EQ(editor.GetBodyBgColor(), u"#EEEEEE");
        EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>");
    }
    // A colour the user sets is an edit and can be undone.
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    scenario.Editor().SetBodyBgColor(u"#00FF00", false);
    EXPECT_TRUE(scenario.Editor().CanUndo());
    scenario.Editor().UndoAll();
    EXPECT_EQ(scenario.Editor().GetBodyBgColor(), u"#FFFFFF");
}

// The colour's undo step holds the body style from before the font and box set-up. Undo must still
// keep FONT-SIZE and PADDING while taking BACKGROUND away, and redo must bring BACKGROUND back
// beside them.
TEST(EditorPageStyles, SetUpAfterAUsersStyleChangeOutlivesItsUndoAndRedo)
{
    // The user's background colour is recorded with the body style of its time; the set-up
    // put after it is not, and neither undo nor redo may take it away.
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    editor.SetBodyBackgroundColor(0x00FF00);
    ASSERT_TRUE(editor.CanUndo());
    editor.ApplyBodyFont();
    editor.ApplyBodyBoxStyle(8);
    // Set-up is judged present when both the font size and some padding declaration are in the
    // body style.
    const auto hasSetUp = [&scenario] {
        const std::u16string style = BodyStyle(scenario);
        return style.find(u"FONT-SIZE") != std::u16string::npos && style.find(u"PADDING") != std::u16string::npos;
    };
    ASSERT_TRUE(hasSetUp()) << EditorScenario::Utf8(BodyStyle(scenario));
    editor.Undo();
    EXPECT_TRUE(hasSetUp()) << EditorScenario::Utf8(BodyStyle(scenario));
    EXPECT_EQ(BodyStyle(scenario).find(u"BACKGROUND"), std::u16string::npos);
    editor.Redo();
    EXPECT_TRUE(hasSetUp()) << EditorScenario::Utf8(BodyStyle(scenario));
    EXPECT_NE(BodyStyle(scenario).find(u"BACKGROUND"), std::u16string::npos)
        << EditorScenario::Utf8(BodyStyle(scenario));
}

TEST(EditorPageStyles, RuleChangesKeepOneDeclarationAndThePlace)
{
    EditorScenario scenario;
    // The third argument becomes the editor's style sheet, starting with two rules, P and DIV.
    scenario.Load(u"<DIV>one</DIV>", 1, u"P { color: red }\r\nDIV { margin: 0px }");
    HtmlEditor& editor = scenario.Editor();
    // Setting content twice on a new selector gives one rule with one declaration holding the
    // second value. The new rule goes to index 0, which moves P and DIV to 1 and 2.
    editor.SetEditorStyleRule(true, u".mark:before", u"content", u"'x'");
    editor.SetEditorStyleRule(true, u".mark:before", u"content", u"'y'");
    std::vector<HtmlStyleRule> rules = editor.m_editorStyleSheet->Rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].selectorText, u".mark:before");   // a new rule goes first
    EXPECT_EQ(rules[0].declarations.size(), 1u);
    EXPECT_NE(rules[0].CssText().find(u"'y'"), std::u16string::npos);
    // Removing a property the rule lacks puts the rule back unchanged at its place.
    editor.SetEditorStyleRule(false, u"DIV", u"color", u"");
    rules = editor.m_editorStyleSheet->Rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[2].selectorText, u"DIV");
    EXPECT_FALSE(rules[2].declarations.empty());
    EXPECT_TRUE(scenario.UndoTitles().empty()) << scenario.Dump();
}

TEST(EditorPageStyles, FirstStyleSheetIsCreatedWhenMissing)
{
    EditorScenario scenario;
    // The head holds no style sheet, so the editor's own sheet is the first: getting its text
    // succeeds before anything is set.
    scenario.Editor().LoadEditorDocument(u"<HTML><HEAD></HEAD><BODY><DIV>one</DIV></BODY></HTML>", u"", 3, 0, u"", 1);
    HtmlEditor& editor = scenario.Editor();
    std::u16string css;
    // The editor's own sheet is the only one so far.
    EXPECT_TRUE(editor.GetFirstStyleSheetText(css));
    EXPECT_TRUE(editor.SetFirstStyleSheetText(u"BODY { color: blue }"));
    EXPECT_TRUE(editor.GetFirstStyleSheetText(css));
    EXPECT_NE(css.find(u"blue"), std::u16string::npos);
    // The declaration comes back in the sheet text as "MARGIN: 0px", so the test looks for that
    // spelling.
    editor.SetDocumentStyleRule(true, u"BODY", u"margin", u"0px");
    EXPECT_TRUE(editor.GetFirstStyleSheetText(css));
    EXPECT_NE(css.find(u"MARGIN: 0px"), std::u16string::npos) << EditorScenario::Utf8(css);
}

TEST(EditorPageStyles, RemoteImagesOnlyWhileViewingAndNeverLocalOnes)
{
    EditorScenario scenario;
    // Loaded for viewing, with sources already prefixed as blocking leaves them.
    scenario.Load(u"<DIV><IMG src=\"data:http://a.example/x.png\"><IMG src=\"data:http://b.example/y.png\">"
                  u"<IMG src=\"file:///local.png\"></DIV>",
                  0);
    HtmlEditor& editor = scenario.Editor();
    const std::vector<std::u16string> allowed{u"http://a.example/"};
    // Only a.example is on the allowed list, so its image loses "data:". The b.example image keeps
    // the prefix, and the file: source is left unchanged.
    editor.ShowRemoteImages(true, &allowed);
    const auto images = scenario.Document()->GetElementsByTagName(u"IMG");
    std::u16string source;
    images.Item(0)->GetAttribute(u"src", source);
    EXPECT_EQ(source, u"http://a.example/x.png");
    images.Item(1)->GetAttribute(u"src", source);
    EXPECT_EQ(source, u"data:http://b.example/y.png");
    images.Item(2)->GetAttribute(u"src", source);
    EXPECT_EQ(source, u"file:///local.png");

    // In edit mode, showing images changes no source, even with no list given.
    editor.SetEditMode(1);
    editor.ShowRemoteImages(false, nullptr);   // editing: nothing changes
    images.Item(1)->GetAttribute(u"src", source);
    EXPECT_EQ(source, u"data:http://b.example/y.png");
}

// Showing the images again takes away only the "data:" that blocking wrote: an image the message
// carries inline, a local file and a relative source end as they started, with a list of allowed
// addresses or without one.
TEST(EditorPageStyles, ShowingImagesGivesBackOnlyWhatBlockingTook)
{
    // An image carried inline in the message. It must come through blocking and showing unchanged,
    // and so must the uppercase DATA: source below.
    const std::u16string inline_ = u"data:image/gif;base64,R0lGODlhAQABAAAAACw=";
    struct Case {
        std::u16string source;
        std::u16string shownAll;       // after blocking, then showing every image
        std::u16string shownAllowed;   // after blocking, then showing those of a.example
    };
    // Only the b.example case differs between the two columns. It lies outside the allowed list,
    // so a restricted show leaves its blocking prefix.
    const Case cases[] = {
        {inline_, inline_, inline_},
        {u"DATA:image/png;base64,iVBORw0KGgo=", u"DATA:image/png;base64,iVBORw0KGgo=", u"DATA:image/png;base64,iVBORw0KGgo="},
        {u"http://a.example/x.png", u"http://a.example/x.png", u"http://a.example/x.png"},
        {u"http://b.example/y.png", u"http://b.example/y.png", u"data:http://b.example/y.png"},
        {u"file:///tmp/c.png", u"file:///tmp/c.png", u"file:///tmp/c.png"},
        {u"rel.png", u"rel.png", u"rel.png"},
    };
    const std::vector<std::u16string> allowed{u"http://a.example/"};
    // Every pair of mode and case gets a new scenario, so blocking always starts from the loaded
    // source. Each second show must leave the result of the first unchanged.
    for (const bool restrict : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(EditorScenario::Utf8(c.source) + (restrict ? " restricted" : ""));
            EditorScenario scenario;
            scenario.Load(u"<DIV><IMG src=\"" + c.source + u"\"></DIV>", 0);
            HtmlEditor& editor = scenario.Editor();
            editor.BlockRemoteImages();
            editor.ShowRemoteImages(restrict, restrict ? &allowed : nullptr);
            std::u16string source;
            scenario.Document()->GetElementsByTagName(u"IMG").Item(0)->GetAttribute(u"src", source);
            EXPECT_EQ(source, restrict ? c.shownAllowed : c.shownAll);
            // Showing again changes nothing more.
            editor.ShowRemoteImages(restrict, restrict ? &allowed : nullptr);
            std::u16string again;
            scenario.Document()->GetElementsByTagName(u"IMG").Item(0)->GetAttribute(u"src", again);
            EXPECT_EQ(again, source);
        }
    }
}

// Blocking in the viewer covers every place an image loads from, as the preview's does, and
// leaves the message's own and local sources alone.
TEST(EditorPageStyles, BlockingRemoteImagesCoversEveryPlaceAnImageLoadsFrom)
{
    struct Case {
        const char16_t* body;
        const char16_t* blocked;
    };
    // Each case pairs a body with its inner HTML after blocking. Some expected texts differ in
    // ways other than the prefix (line breaks before TBODY, a quoted type, srcdoc written back as
    // a document, rel.png unquoted), so the whole serialisation is compared. In srcset only the
    // remote first candidate gains the prefix. A relative source gains it only under a remote
    // BASE, while cid:, file:, inline data and a plain relative source stay.
    const Case cases[] = {
        {u"<IMG src=\"http://e.com/a.png\">", u"<IMG src=\"data:http://e.com/a.png\">"},
        {u"<IMG src=\" //e.com/a.png\">", u"<IMG src=\"data: //e.com/a.png\">"},
        {u"<IMG srcset=\"http://e.com/a.png 1x, b.png 2x\">", u"<IMG srcset=\"data:http://e.com/a.png 1x, b.png 2x\">"},
        {u"<PICTURE><SOURCE srcset=\"https://e.com/p.webp\"><IMG src=\"cid:x\"></PICTURE>",
         u"<PICTURE><SOURCE srcset=\"data:https://e.com/p.webp\"><IMG src=\"cid:x\"></PICTURE>"},
        {u"<INPUT type=image src=\"http://e.com/i.png\">", u"<INPUT type=image src=\"data:http://e.com/i.png\">"},
        {u"<TABLE background=\"http://e.com/t.png\"><TBODY><TR><TD background=\"http://e.com/d.png\">x</TD></TR></TBODY></TABLE>",
         u"<TABLE background=\"data:http://e.com/t.png\">\r\n<TBODY>\r\n<TR>\r\n<TD background=\"data:http://e.com/d.png\">x</TD></TR></TBODY></TABLE>"},
        {u"<DIV style=\"background: url(http://e.com/s.png)\">x</DIV>",
         u"<DIV style=\"background: url(data:http://e.com/s.png)\">x</DIV>"},
        {u"<VIDEO poster=\"http://e.com/v.png\"></VIDEO>", u"<VIDEO poster=\"data:http://e.com/v.png\"></VIDEO>"},
        {u"<BASE href=\"http://e.com/dir/\"><IMG src=\"rel.png\">", u"<BASE href=\"http://e.com/dir/\"><IMG src=\"data:rel.png\">"},
        {u"<OBJECT data=\"http://e.com/o.png\" type=image/png></OBJECT><EMBED src=\"http://e.com/e.png\">",
         u"<OBJECT data=\"data:http://e.com/o.png\" type=\"image/png\"></OBJECT><EMBED src=\"data:http://e.com/e.png\">"},
        {u"<LINK rel=icon href=\"http://e.com/i.ico\"><STYLE>@import \"http://e.com/i.css\";</STYLE>",
         u"<LINK rel=icon href=\"data:http://e.com/i.ico\"><STYLE>@import \"data:http://e.com/i.css\";</STYLE>"},
        {u"<SVG><USE href=\"http://e.com/u.svg#a\"></USE><RECT fill=\"url(http://e.com/f.svg#p)\"></RECT></SVG>",
         u"<SVG><USE href=\"data:http://e.com/u.svg#a\"></USE><RECT fill=\"url(data:http://e.com/f.svg#p)\"></RECT></SVG>"},
        {u"<SVG><IMAGE><SET attributeName=href to=\"http://e.com/s.png\"></SET></IMAGE></SVG>",
         u"<SVG><IMAGE><SET attributeName=href to=\"data:http://e.com/s.png\"></SET></IMAGE></SVG>"},
        {u"<LINK rel=preload as=image imagesrcset=\"http://e.com/p.png 1x\">",
         u"<LINK rel=preload as=image imagesrcset=\"data:http://e.com/p.png 1x\">"},
        {u"<IFRAME srcdoc=\"<img src=http://e.com/d.png>\"></IFRAME>",
         u"<IFRAME srcdoc=\"<HTML><HEAD></HEAD>&#13;\n<BODY><IMG src=&quot;data:http://e.com/d.png&quot;></BODY></HTML>\"></IFRAME>"},
        {u"<IMG src=\"file:///local.png\"><IMG src=\"cid:a\"><IMG src=\"data:image/png;base64,iVBO\"><IMG src=\"rel.png\">",
         u"<IMG src=\"file:///local.png\"><IMG src=\"cid:a\"><IMG src=\"data:image/png;base64,iVBO\"><IMG src=rel.png>"},
    };
    // Each case is loaded for viewing in its own scenario and blocked once.
    for (const Case& c : cases) {
        SCOPED_TRACE(EditorScenario::Utf8(c.body));
        EditorScenario scenario;
        scenario.Load(c.body, 0);
        scenario.Editor().BlockRemoteImages();
        EXPECT_EQ(scenario.Document()->Body()->InnerHtml(), c.blocked);
    }
    // Editing: nothing changes.
    EditorScenario editing;
    // Loaded for editing: blocking leaves the remote source as it is.
    editing.Load(u"<IMG src=\"http://e.com/a.png\">", 1);
    editing.Editor().BlockRemoteImages();
    EXPECT_EQ(editing.Document()->Body()->InnerHtml(), u"<IMG src=\"http://e.com/a.png\">");
}

TEST(EditorPageStyles, OnlineImagesTakeTheirCachedCopy)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><IMG src=\"http://a.example/x.png\"><IMG src=\"http://b.example/y.png\"></DIV>");
    std::vector<STR_FILE_INFO> files(2);
    files[0].path = u"/cache/other.png";
    files[1].path = u"/cache/x.png";
    files[1].originalLocation = u"http://a.example/x.png";
    scenario.Editor().CacheOnlineImages(files);
    EXPECT_EQ(scenario.Body(), u"<DIV><IMG src=\"file:///cache/x.png\"><IMG src=\"http://b.example/y.png\"></DIV>");
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"CacheOnlineImage"});
    EXPECT_TRUE(scenario.Editor().IsModified());
}

TEST(EditorPageStyles, HorizontalLineWithoutStyleRunsTheCommand)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>onetwo</DIV>");
    scenario.Select(3, 3);
    // With an empty style and false, the editor runs the insert command itself. It returns S_OK,
    // puts an <HR> at the caret and marks the document modified.
    EXPECT_EQ(scenario.Editor().InsertHorizontalLine(u"", false), S_OK);
    EXPECT_NE(scenario.Body().find(u"<HR>"), std::u16string::npos) << scenario.Dump();
    EXPECT_TRUE(scenario.Editor().IsModified());
}
