// The browser host's logic through a fake back end: the key table, what becomes of each
// navigation, and which document the element lists describe.
#include "results/browser_host_core.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_serializer.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

class FakeBackEnd final : public IBrowserBackEnd
{
  public:
    void ShowPage(const PreviewPage& page) override { shown.push_back(PreviewPageMarkup(page)); }
    void LeaveKey(int key, Qt::KeyboardModifiers) override { left.push_back(key); }
    void RequestContextMenu(bool fromKeyboard) override { menus.push_back(fromKeyboard); }
    void OpenOutside(const std::u16string& url) override { opened.push_back(url); }

    std::vector<std::u16string> shown;
    std::vector<int> left;
    std::vector<bool> menus;
    std::vector<std::u16string> opened;
};

const char kLinkMessage[] = "From: Alice <alice@example.com>\r\n"
                            "Subject: Links\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n"
                            "\r\n"
                            "<html><body><a href=\"HTTPS://Example.COM/Path?Q=A\">site</a></body></html>\r\n";

// A host showing a complete body.
struct LoadedHost
{
    explicit LoadedHost(const std::u16string& body)
    {
        core.Navigate(u"about:blank");
        core.OnLoadFinished();
        EXPECT_EQ(core.SetBodyHtml(body, 1), 0);
        core.OnLoadFinished();
    }
    FakeBackEnd backEnd;
    CBrowserHostCore core{backEnd};
};

} // namespace

TEST(BrowserHostCore, KeyTable)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                                alt = Qt::AltModifier;
    using O = BrowserKeyOutcome;
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool links;
        BrowserKeyOutcome outcome;
    } cases[] = {
        {Qt::Key_Tab, none, true, O::Pass},         {Qt::Key_Tab, none, false, O::Leave},
        {Qt::Key_Tab, shift, true, O::Leave},       {Qt::Key_Tab, ctrl, true, O::Leave},
        {Qt::Key_Backtab, shift, true, O::Leave},   {Qt::Key_Return, none, false, O::Pass},
        {Qt::Key_A, ctrl, true, O::Leave},          {Qt::Key_A, none, true, O::Pass},
        {Qt::Key_C, ctrl, true, O::Leave},          {Qt::Key_F, ctrl, true, O::Leave},
        {Qt::Key_N, ctrl, true, O::Leave},          {Qt::Key_O, ctrl, true, O::Leave},
        {Qt::Key_S, ctrl, true, O::Leave},          {Qt::Key_Plus, ctrl, true, O::Leave},
        {Qt::Key_Minus, ctrl, true, O::Leave},      {Qt::Key_Space, ctrl, true, O::Leave},
        {Qt::Key_Space, none, true, O::Pass},       {Qt::Key_D, ctrl, true, O::Pass},
        {Qt::Key_Z, ctrl, true, O::Leave},          {Qt::Key_Z, ctrl | shift, true, O::Leave},
        {Qt::Key_Z, none, true, O::Pass},           {Qt::Key_Insert, ctrl, true, O::Leave},
        {Qt::Key_Insert, shift, true, O::Leave},    {Qt::Key_Insert, none, true, O::Pass},
        {Qt::Key_Delete, none, true, O::Leave},     {Qt::Key_F1, none, true, O::Leave},
        {Qt::Key_F5, none, true, O::Leave},         {Qt::Key_F12, none, true, O::Leave},
        {Qt::Key_F10, none, true, O::Pass},         {Qt::Key_F10, shift, true, O::ContextMenu},
        {Qt::Key_Menu, none, true, O::ContextMenu}, {Qt::Key_Left, alt, true, O::Leave},
        {Qt::Key_Right, alt, true, O::Leave},       {Qt::Key_Left, none, true, O::Pass},
        {Qt::Key_PageDown, none, true, O::Pass},    {Qt::Key_Escape, none, true, O::Pass},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyBrowserKey(c.key, c.modifiers, c.links), c.outcome)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt() << " links " << c.links;
    }
}

TEST(BrowserHostCore, KeysReachTheBackEndByOutcome)
{
    LoadedHost withLink(u"<a href=\"http://example.com/\">x</a>");
    EXPECT_FALSE(withLink.core.OnKeyPress(Qt::Key_Tab, Qt::NoModifier)); // stays in the view
    EXPECT_TRUE(withLink.core.OnKeyPress(Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(withLink.core.OnKeyPress(Qt::Key_Menu, Qt::NoModifier));
    EXPECT_EQ(withLink.backEnd.left, std::vector<int>{Qt::Key_A});
    EXPECT_EQ(withLink.backEnd.menus, std::vector<bool>{true});

    // Tab leaves once the body no longer holds a link or an image.
    EXPECT_EQ(withLink.core.SetBodyHtml(u"<p>plain</p>", 0), 0);
    EXPECT_TRUE(withLink.core.OnKeyPress(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(withLink.backEnd.left.back(), Qt::Key_Tab);
}

TEST(BrowserHostCore, OnlyAUsersClickOnAWebOrMailLinkOpensItAsWritten)
{
    LoadedHost host(
        u"<a href=\"HTTPS://Example.COM/Path?Q=A\">site</a><a href=\"mailto:Bob@Example.com\">bob</a>");
    host.core.SetOpenClickedLinks(true);
    // The view reports addresses normalised; the link is still the one the message wrote.
    host.core.SetLinkMatcher([](const std::u16string& href, const std::u16string& url) {
        return href.size() == url.size() &&
               std::equal(href.begin(), href.end(), url.begin(),
                          [](char16_t a, char16_t b) { return (a | 0x20) == (b | 0x20); });
    });
    host.core.OnLinkHovered(u"https://example.com/Path?Q=A");
    EXPECT_FALSE(host.core.OnNavigationRequest(u"https://example.com/Path?Q=A", true, true));
    host.core.OnLinkHovered(u"mailto:bob@example.com");
    EXPECT_FALSE(host.core.OnNavigationRequest(u"mailto:bob@example.com", true, true));
    EXPECT_EQ(host.backEnd.opened,
              (std::vector<std::u16string>{u"HTTPS://Example.COM/Path?Q=A", u"mailto:Bob@Example.com"}));

    // Navigations nobody clicked, frames, other schemes: refused, nothing opened.
    host.backEnd.opened.clear();
    const struct
    {
        const char16_t* url;
        bool click;
        bool mainFrame;
    } refused[] = {{u"http://example.com/", false, true},   {u"https://example.com/", true, false},
                   {u"javascript:alert(1)", true, true},    {u"ftp://example.com/x", true, true},
                   {u"data:text/html,x", true, true},       {u"data:text/html,x", false, true},
                   {u"prvx-preview://h1-1/", false, false}, {u"about:blank", false, true}};
    for (const auto& r : refused)
        EXPECT_FALSE(host.core.OnNavigationRequest(r.url, r.click, r.mainFrame))
            << std::string(r.url, r.url + 20);
    EXPECT_TRUE(host.backEnd.opened.empty());
    EXPECT_TRUE(host.core.OnNavigationRequest(u"prvx-preview://h1-2/", false, true));

    // A mailto link goes to the mail program with its addresses and the fields every mail
    // program reads alike, never with a local file to attach.
    host.backEnd.opened.clear();
    const char16_t* attach = u"mailto:x@example.com?subject=hi&attach=/etc/passwd&attachment=file:///etc/passwd";
    host.core.OnLinkHovered(attach);
    EXPECT_FALSE(host.core.OnNavigationRequest(attach, true, true));
    host.core.OnLinkHovered(u"mailto:a@b?attach=/etc/passwd&body=x");
    EXPECT_FALSE(host.core.OnNavigationRequest(u"mailto:a@b?attach=/etc/passwd&body=x", true, true));
    EXPECT_EQ(host.backEnd.opened,
              (std::vector<std::u16string>{u"mailto:x@example.com?subject=hi", u"mailto:a@b?body=x"}));

    // A host that does not open clicked links (the plain browser host) opens nothing.
    LoadedHost plain(u"<a href=\"http://example.com/\">x</a>");
    plain.core.OnLinkHovered(u"http://example.com/");
    EXPECT_FALSE(plain.core.OnNavigationRequest(u"http://example.com/", true, true));
    EXPECT_TRUE(plain.backEnd.opened.empty());
}

TEST(BrowserHostCore, ClickedFileLinkIsPreviewedEvenWithHttpInItsPath)
{
    ScratchFolder folder;
    folder.Write("http stuff/m.eml", kLinkMessage);
    LoadedHost host(u"<a href=\"x\">x</a>");
    host.core.SetOpenClickedLinks(true);
    const size_t before = host.backEnd.shown.size();
    const std::string url = "file://" + folder.Native("http%20stuff/m.eml");
    EXPECT_FALSE(host.core.OnNavigationRequest(ScratchFolder::Utf16(url), true, true));
    EXPECT_TRUE(host.backEnd.opened.empty());
    ASSERT_EQ(host.backEnd.shown.size(), before + 1);
    EXPECT_NE(host.backEnd.shown.back().find(u"Example.COM"), std::u16string::npos);
    // The lists now describe the message: its one link.
    ASSERT_EQ(host.core.Links().size(), 1u);
    EXPECT_EQ(host.core.Links()[0].href, u"HTTPS://Example.COM/Path?Q=A");
}

TEST(BrowserHostCore, ReleasingTheButtonOverAFileLinkPreviewsItsMessage)
{
    ScratchFolder folder;
    folder.Write("m.eml", kLinkMessage);
    const std::u16string url = ScratchFolder::Utf16("FILE://" + folder.Native("m.eml"));
    LoadedHost host(u"<a href=\"" + url + u"\">file</a><a href=\"http://example.com/\">web</a>");
    const size_t before = host.backEnd.shown.size();
    // Nothing under the mouse, a web link (the view's own click handles it): nothing shown.
    host.core.OnLeftButtonUp();
    host.core.OnLinkHovered(u"http://example.com/");
    host.core.OnLeftButtonUp();
    EXPECT_EQ(host.backEnd.shown.size(), before);
    host.core.OnLinkHovered(url);
    host.core.OnLeftButtonUp();
    ASSERT_EQ(host.backEnd.shown.size(), before + 1);
    EXPECT_NE(host.backEnd.shown.back().find(u"Example.COM"), std::u16string::npos);
    EXPECT_EQ(host.core.Page().headerLines.front(),
              (std::pair<std::u16string, std::u16string>{u"From:", u"Alice <alice@example.com>"}));
    EXPECT_TRUE(host.backEnd.opened.empty());
    // A body set on it is no longer the message the header lines belong to.
    EXPECT_EQ(host.core.SetBodyHtml(u"<p>x</p>", 0), 0);
    EXPECT_TRUE(host.core.Page().headerLines.empty());
    EXPECT_TRUE(host.core.Page().headerAddresses.empty());
}

TEST(BrowserHostCore, BodySetBeforeTheFirstDocumentIsShownWhenItHasLoaded)
{
    FakeBackEnd backEnd;
    CBrowserHostCore core(backEnd);
    EXPECT_EQ(core.GetReadyState(), 0);
    EXPECT_EQ(core.SetBodyHtml(u"<img src=\"cid:a@b\">", 0), 0);
    EXPECT_TRUE(backEnd.shown.empty());
    core.Navigate(u"about:blank");
    EXPECT_EQ(core.GetReadyState(), 1);
    EXPECT_TRUE(core.Images().empty());
    core.OnLoadFinished();
    ASSERT_EQ(backEnd.shown.size(), 2u);
    EXPECT_NE(backEnd.shown.back().find(u"cid:a@b"), std::u16string::npos);
    EXPECT_EQ(core.Images().size(), 1u);
    EXPECT_EQ(core.GetReadyState(), 1); // the new body is loading
    core.OnLoadFinished();
    EXPECT_TRUE(core.IsNavigationComplete());
}

TEST(BrowserHostCore, BodySetWhileLoadingReplacesTheLoadingDocument)
{
    ScratchFolder folder;
    folder.Write("m.eml", kLinkMessage);
    FakeBackEnd backEnd;
    CBrowserHostCore core(backEnd);
    core.Navigate(folder.Text("m.eml"));
    EXPECT_EQ(core.Links().size(), 1u); // the lists describe the message at once
    EXPECT_EQ(core.DivBlocks().size(), 1u); // the block that holds the message's body
    EXPECT_EQ(core.SetBodyHtml(u"<div>new</div><div>body</div>", 0), 0);
    EXPECT_TRUE(core.Links().empty());
    EXPECT_EQ(core.DivBlocks().size(), 2u);
    EXPECT_NE(backEnd.shown.back().find(u"new"), std::u16string::npos);
    EXPECT_EQ(backEnd.shown.back().find(u"Example.COM"), std::u16string::npos);
}

TEST(BrowserHostCore, RemoteAddressesAreNeverLoaded)
{
    for (const char16_t* url :
         {u"http://example.com/a.png", u"https://example.com/", u"file:///etc/passwd", u"ftp://example.com/",
          u"javascript:alert(1)", u"about:blank", u"blob:x", u""})
        EXPECT_FALSE(IsPreviewLoadAllowed(url)) << std::string(url, url + 12);
    EXPECT_TRUE(IsPreviewLoadAllowed(u"prvx-preview://h1-1/part/1"));
    EXPECT_TRUE(IsPreviewLoadAllowed(u"PRVX-PREVIEW://h1-1/"));
    EXPECT_TRUE(IsPreviewLoadAllowed(u"data:image/png;base64,AAAA"));

    FakeBackEnd backEnd;
    CBrowserHostCore core(backEnd);
    core.Navigate(u"http://example.com/");
    ASSERT_EQ(backEnd.shown.size(), 1u);
    EXPECT_EQ(backEnd.shown[0].find(u"example"), std::u16string::npos);
}

TEST(BrowserHostCore, SelectionIsReadFromTheViewAndEnterChangesNothing)
{
    LoadedHost host(u"<div>first line</div><div>second <b>bold</b> line</div>");
    CBrowserHostCore& core = host.core;
    core.RefreshSelectionRange();
    EXPECT_EQ(core.m_nSelectionKind, 0);
    EXPECT_FALSE(core.m_pTextRange);

    core.OnSelectionChanged(u"second");
    core.RefreshSelectionRange();
    EXPECT_EQ(core.m_nSelectionKind, 1);
    ASSERT_TRUE(core.m_pTextRange);
    EXPECT_EQ(core.m_pTextRange->Text(), u"second");
    // Text the document does not show gives an empty range at the body's start.
    core.OnSelectionChanged(u"line second");
    core.RefreshSelectionRange();
    EXPECT_EQ(core.m_nSelectionKind, 1);
    EXPECT_EQ(core.m_pTextRange->Text(), u"");
    // A selection across tags and blocks, with the view's line feed between the blocks.
    const std::pair<std::u16string, std::u16string> acrossTags[] = {{u"second bold", u"second bold"},
                                                                    {u"line\nsecond bold", u"line\r\nsecond bold"}};
    for (const auto& [selected, text] : acrossTags) {
        core.OnSelectionChanged(selected);
        core.RefreshSelectionRange();
        EXPECT_EQ(core.m_pTextRange->Text(), text);
    }

    // Enter in the viewer removes no highlight and leaves the selection and the document alone.
    core.OnSelectionChanged(u"first");
    const std::u16string markup = PreviewPageMarkup(core.Page());
    EXPECT_FALSE(core.OnKeyPress(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(core.RemoveHighlightInSelection(nullptr), 0);
    EXPECT_EQ(core.m_Selection.CreateRange()->Text(), u"first");
    EXPECT_EQ(PreviewPageMarkup(core.Page()), markup);
    HtmlMarkupPointer start, end;
    EXPECT_EQ(core.FindEnclosingDiv(nullptr, start, end), 0);
    EXPECT_EQ(core.m_pTextRange->Text(), u"first");

    // A new document starts without a selection.
    core.SetBodyHtml(u"<p>other</p>", 1);
    core.RefreshSelectionRange();
    EXPECT_EQ(core.m_nSelectionKind, 0);
    EXPECT_FALSE(core.m_pTextRange);
}

namespace {

// A page maker that keeps each request until the test finishes it.
class HeldPageMaker final : public IPreviewPageMaker
{
  public:
    void Start(const std::u16string& path, const std::u16string&, std::function<void(PreviewPage)> done) override
    {
        requests.push_back({path, std::move(done)});
    }
    void Drop() override { ++drops; }
    void LetGo(std::shared_ptr<void> leftovers) override { letGo.push_back(std::move(leftovers)); }

    // Finishes the request: the page of the message file, as the worker would make it.
    void Finish(size_t index)
    {
        const auto& request = requests.at(index);
        request.done(MakeMessagePreviewPage(request.path, {}));
    }

    struct Request
    {
        std::u16string path;
        std::function<void(PreviewPage)> done;
    };
    std::vector<Request> requests;
    int drops = 0;
    std::vector<std::shared_ptr<void>> letGo;
};

// A host whose message pages the test makes, showing an empty page.
struct HeldHost
{
    HeldHost()
    {
        core.SetPageMaker(&maker);
        core.Navigate(u"about:blank");
        core.OnLoadFinished();
    }
    FakeBackEnd backEnd;
    HeldPageMaker maker;
    CBrowserHostCore core{backEnd};
};

} // namespace

TEST(BrowserHostCore, AMessagesPageIsShownWhenMadeAndOnlyTheNewestAskedFor)
{
    ScratchFolder folder;
    folder.Write("link.eml", kLinkMessage);
    folder.Write("plain.eml", "From: Bob <bob@example.com>\r\nSubject: Plain\r\n\r\nJust text.\r\n");
    HeldHost host;
    FakeBackEnd& backEnd = host.backEnd;
    HeldPageMaker& maker = host.maker;
    CBrowserHostCore& core = host.core;
    ASSERT_EQ(backEnd.shown.size(), 1u);

    // While the page is made the old one stays, and the host counts as loading.
    core.Navigate(folder.Text("link.eml"));
    EXPECT_TRUE(core.IsPreparingPage());
    EXPECT_EQ(backEnd.shown.size(), 1u);
    EXPECT_EQ(core.GetReadyState(), 1);
    core.OnLoadFinished(); // of the page shown before
    EXPECT_EQ(core.GetReadyState(), 1);

    // Moving on drops the unfinished page: it is never shown, even when it comes.
    core.Navigate(folder.Text("plain.eml"));
    EXPECT_EQ(maker.drops, 1);
    ASSERT_EQ(maker.requests.size(), 2u);
    maker.Finish(0);
    EXPECT_EQ(backEnd.shown.size(), 1u);
    maker.Finish(1);
    ASSERT_EQ(backEnd.shown.size(), 2u);
    EXPECT_NE(backEnd.shown.back().find(u"Just text."), std::u16string::npos);
    EXPECT_FALSE(core.IsPreparingPage());
    EXPECT_EQ(core.Page().headerLines.front().second, u"Bob <bob@example.com>");
    core.OnLoadFinished();
    EXPECT_TRUE(core.IsNavigationComplete());

    // The page comes with its lists; a body the program sets drops a page still being made.
    core.Navigate(folder.Text("link.eml"));
    maker.Finish(2);
    ASSERT_EQ(core.Links().size(), 1u);
    EXPECT_EQ(core.Links()[0].href, u"HTTPS://Example.COM/Path?Q=A");
    core.OnLoadFinished();
    core.Navigate(folder.Text("plain.eml"));
    EXPECT_EQ(core.SetBodyHtml(u"<p>summary</p>", 1), 0);
    EXPECT_EQ(maker.drops, 2);
    maker.Finish(3);
    EXPECT_NE(backEnd.shown.back().find(u"summary"), std::u16string::npos);
    EXPECT_EQ(backEnd.shown.back().find(u"Just text."), std::u16string::npos);
    EXPECT_TRUE(core.Links().empty());

    // A message with an image and no link keeps Tab in the view; one with neither lets it go.
    folder.Write("image.eml", "From: Bob <bob@example.com>\r\nSubject: Picture\r\n"
                              "Content-Type: text/html; charset=utf-8\r\n\r\n<p><img src=\"cid:x@y\"></p>\r\n");
    core.Navigate(folder.Text("image.eml"));
    maker.Finish(4);
    EXPECT_FALSE(core.OnKeyPress(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(core.Images().size(), 1u);
    core.Navigate(folder.Text("plain.eml"));
    maker.Finish(5);
    EXPECT_TRUE(core.OnKeyPress(Qt::Key_Tab, Qt::NoModifier));
}

TEST(BrowserHostCore, ClickedLinkToAPlaceInTheShownPageScrollsTheView)
{
    LoadedHost host(u"<a href=\"#end\">down</a><p id=end>end</p>");
    host.core.SetOpenClickedLinks(true);
    host.core.SetShownAddress(u"prvx-preview://h1-2/");
    EXPECT_TRUE(host.core.OnNavigationRequest(u"prvx-preview://h1-2/#end", true, true));
    const struct
    {
        const char16_t* url;
        bool click;
        bool mainFrame;
    } refused[] = {{u"prvx-preview://h1-2/#end", true, false},   // in a frame
                   {u"prvx-preview://h1-1/#end", true, true},    // another page
                   {u"prvx-preview://h1-2/", true, true},        // the page itself again
                   {u"prvx-preview://h1-2/part/1#x", true, true}};
    for (const auto& r : refused)
        EXPECT_FALSE(host.core.OnNavigationRequest(r.url, r.click, r.mainFrame)) << std::string(r.url, r.url + 24);
    EXPECT_TRUE(host.backEnd.opened.empty());
}

TEST(BrowserHostCore, ALeftPageIsNeverEditedAndGoesAsAWholeToTheMaker)
{
    ScratchFolder folder;
    folder.Write("styled.eml", "From: Bob <bob@example.com>\r\nSubject: Styled\r\n"
                               "Content-Type: text/html; charset=utf-8\r\n\r\n"
                               "<html><head><style>p{color:red}</style></head><body><p>message text "
                               "<a href=\"http://example.com/\">link</a></p></body></html>\r\n");
    folder.Write("plain.eml", "From: Bob <bob@example.com>\r\nSubject: Plain\r\n\r\nJust text.\r\n");
    HeldHost host;
    FakeBackEnd& backEnd = host.backEnd;
    HeldPageMaker& maker = host.maker;
    CBrowserHostCore& core = host.core;
    core.Navigate(folder.Text("styled.eml"));
    maker.Finish(0);
    core.OnLoadFinished();
    ASSERT_EQ(core.Links().size(), 1u);
    core.OnSelectionChanged(u"message");
    core.RefreshSelectionRange();
    ASSERT_TRUE(core.m_pTextRange);
    const HtmlDocumentPtr message = core.Document();
    const std::u16string markup = PreviewPageMarkup(core.Page());
    maker.letGo.clear();

    // The placeholder is a document of its own: the message's stays as it was, and nothing of it
    // (its style sheet, its header lines) goes along.
    ASSERT_EQ(core.SetBodyHtml(u"<HTML><BODY>Preview Pane</BODY></HTML>", 1), 0);
    EXPECT_NE(core.Document(), message);
    EXPECT_EQ(SerializeNode(*message), markup);
    const std::u16string placeholder = backEnd.shown.back();
    EXPECT_NE(placeholder.find(u"Preview Pane"), std::u16string::npos);
    EXPECT_EQ(placeholder.find(u"color:red"), std::u16string::npos);
    EXPECT_NE(placeholder.find(u"script-src 'none'"), std::u16string::npos);
    EXPECT_TRUE(core.Page().headerLines.empty());
    EXPECT_TRUE(core.Links().empty());

    // Everything that held a part of the message's document went to the maker in one piece: once
    // the maker lets it go, nothing else holds the document.
    ASSERT_EQ(maker.letGo.size(), 1u);
    maker.letGo.clear();
    EXPECT_EQ(message.use_count(), 1);

    // A page made for a request that was given up goes the same way, never shown.
    core.Navigate(folder.Text("styled.eml"));
    core.Navigate(folder.Text("plain.eml"));
    maker.Finish(1);
    ASSERT_EQ(maker.letGo.size(), 1u);
    EXPECT_EQ(backEnd.shown.back(), placeholder);
    maker.Finish(2);
    EXPECT_NE(backEnd.shown.back().find(u"Just text."), std::u16string::npos);

    // Markup the document cannot take changes nothing.
    const HtmlDocumentPtr shown = core.Document();
    const size_t shownCount = backEnd.shown.size();
    std::u16string tooManyTags;
    for (size_t i = 0; i <= HtmlParseLimits::kMaxMarkupTags; ++i)
        tooManyTags += u"<i>";
    EXPECT_EQ(core.SetBodyHtml(tooManyTags, 0), 1);
    EXPECT_EQ(core.Document(), shown);
    EXPECT_EQ(backEnd.shown.size(), shownCount);
}
