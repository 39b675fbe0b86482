/*
 * Decides, for the preview web view, which keys it keeps, which addresses it may load and what a
 * click on a link does, and keeps the state of the shown page. Navigate makes a page from a local
 * path or "file:" address, either through the worker maker when one is set or at once otherwise; a
 * ticket lets a late answer be recognised and handed back to be let go. ShowPage swaps the new
 * page in, clears everything tied to the old document and passes the page to the back end. The
 * ready state is 1 while a page is on its way and 4 once the view reports it loaded, and a body
 * set before any load is held until then. Element lists are built from the shown document on first
 * use and dropped with it.
 */
#include "results/browser_host_core.h"

#include "results/element_lists.h"
#include "text/escaping.h"
#include "text/mail_link.h"
#include "text/nocase.h"

#include <utility>

namespace {

// Ctrl with these keys would run the engine's own commands (select all, copy, find, new
// window, open, save, text size, ...): they go to the dialog instead.
bool IsEngineShortcutKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_A:
    case Qt::Key_B:
    case Qt::Key_C:
    case Qt::Key_F:
    case Qt::Key_I:
    case Qt::Key_K:
    case Qt::Key_L:
    case Qt::Key_N:
    case Qt::Key_O:
    case Qt::Key_S:
    case Qt::Key_U:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_5:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Equal:
    case Qt::Key_Underscore:
        return true;
    default:
        return false;
    }
}

std::u16string SchemeOf(const std::u16string& url)
{
    const size_t colon = url.find(u':');
    if (colon == std::u16string::npos || colon == 0)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = url[i];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
        if (!ok)
            return {};
    }
    return ToLowerW(url.substr(0, colon));
}

// The local path of a "file:" address: percent escapes decoded, the scheme and any host part cut.
std::u16string LocalPathOfFileUrl(std::u16string url)
{
    // Cuts the five characters of "file:"; callers reach here only after SchemeOf found "file", so
    // the prefix is there in some case.
    url = url.substr(5);
    // With a host part, everything up to the next slash goes: "//host/dir/a.eml" becomes
    // "/dir/a.eml", "///c/a" becomes "/c/a", and "//host" alone becomes empty.
    if (url.rfind(u"//", 0) == 0) {
        const size_t slash = url.find(u'/', 2);
        url = slash == std::u16string::npos ? std::u16string() : url.substr(slash);
    }
    // Decoding comes after the host is cut, so an escaped "%2F" cannot change where the path
    // starts.
    DecodeUrlText(url);
    return url;
}

// The default link matcher: an exact, case-sensitive comparison of the link as written with the
// address the view reports.
bool SameText(const std::u16string& href, const std::u16string& url)
{
    return href == url;
}

} // namespace

// Maps a key to Pass (the view keeps it), Leave (the back end gets it for the dialog) or
// ContextMenu; keys named in the switch are decided before the function-key and Ctrl rules below.
BrowserKeyOutcome ClassifyBrowserKey(int key, Qt::KeyboardModifiers modifiers, bool hasLinksOrImages)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Tab:
        if (shift || ctrl)
            return BrowserKeyOutcome::Leave;
        // With nothing to step through in the view, Tab moves on to the dialog's next control.
        return hasLinksOrImages ? BrowserKeyOutcome::Pass : BrowserKeyOutcome::Leave;
    case Qt::Key_Backtab:
        return BrowserKeyOutcome::Leave;
    case Qt::Key_Insert:
        return shift || ctrl ? BrowserKeyOutcome::Leave : BrowserKeyOutcome::Pass;
    case Qt::Key_Delete:
        return BrowserKeyOutcome::Leave;
    case Qt::Key_Z:
        return ctrl ? BrowserKeyOutcome::Leave : BrowserKeyOutcome::Pass;
    case Qt::Key_Menu:
        return BrowserKeyOutcome::ContextMenu;
    case Qt::Key_F10:
        return shift ? BrowserKeyOutcome::ContextMenu : BrowserKeyOutcome::Pass;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Alt+Left and Alt+Right are back and forward.
        return alt ? BrowserKeyOutcome::Leave : BrowserKeyOutcome::Pass;
    default:
        break;
    }
    // Reached only for keys the switch left open, so F10 without Shift has already passed; every
    // other function key goes to the dialog.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return BrowserKeyOutcome::Leave;
    // Ctrl+C leaves, while a plain C passes.
    if (ctrl && IsEngineShortcutKey(key))
        return BrowserKeyOutcome::Leave;
    return BrowserKeyOutcome::Pass;
}

// Only the program's own scheme and "data:" may load; a relative address or text with no valid
// scheme gives an empty scheme and is refused.
bool IsPreviewLoadAllowed(const std::u16string& url)
{
    const std::u16string scheme = SchemeOf(url);
    return scheme == u"prvx-preview" || scheme == u"data";
}

// The host starts on the empty preview page, matching links exactly.
CBrowserHostCore::CBrowserHostCore(IBrowserBackEnd& backEnd, std::u16string tempFolder)
    : m_backEnd(backEnd), m_tempFolder(std::move(tempFolder)), m_page(MakeEmptyPreviewPage()),
      m_linkMatcher(SameText)
{
}

void CBrowserHostCore::SetLinkMatcher(
    std::function<bool(const std::u16string&, const std::u16string&)> matcher)
{
    // An empty function restores exact matching, so m_linkMatcher always holds a callable.
    m_linkMatcher = matcher ? std::move(matcher) : SameText;
}

void CBrowserHostCore::Navigate(const std::u16string& urlOrPath)
{
    // A page still being made is abandoned first, so its answer cannot replace what this call
    // shows.
    DropPreparedPage();
    const std::u16string scheme = SchemeOf(urlOrPath);
    // Only a "file:" address or non-empty text with no scheme is read as a message; an empty
    // string or any other scheme shows the empty page.
    if (scheme != u"file" && !(scheme.empty() && !urlOrPath.empty())) {
        ShowPage(MakeEmptyPreviewPage()); // "about:blank", and no remote address is ever loaded
        return;
    }
    const std::u16string path = scheme == u"file" ? LocalPathOfFileUrl(urlOrPath) : urlOrPath;
    // Each call takes a new ticket: if Navigate runs twice, the first page arrives with ticket 1
    // while m_ticket is 2, and it goes back to the maker unshown.
    const unsigned ticket = ++m_ticket;
    m_preparing = true;
    m_nReadyState = 1;
    auto done = [this, ticket](PreviewPage page) {
        if (ticket != m_ticket || !m_preparing) {
            if (m_maker != nullptr)
                m_maker->LetGo(std::make_shared<PreviewPage>(std::move(page)));
            return;
        }
        m_preparing = false;
        ShowPage(std::move(page));
    };
    // Without a maker the page is made on this thread and done runs before Navigate returns, with
    // its ticket still current.
    if (m_maker != nullptr)
        m_maker->Start(path, m_tempFolder, std::move(done));
    else
        done(MakeMessagePreviewPage(path, m_tempFolder));
}

void CBrowserHostCore::DropPreparedPage()
{
    if (!m_preparing)
        return;
    m_preparing = false;
    // Raising the ticket makes any callback already on its way see itself as stale.
    ++m_ticket;
    if (m_maker != nullptr)
        m_maker->Drop();
}

int CBrowserHostCore::SetBodyHtml(const std::u16string& html, const int& resetModified)
{
    DropPreparedPage();
    // Only the value 1 clears the modified flag; any other value leaves it.
    if (resetModified == 1)
        m_bModified = false;
    // Before the first load finishes the body is stored, a newer one replacing an older, and
    // OnLoadFinished applies it; 0 is returned for this deferred case as well.
    if (m_nReadyState == 0) {
        m_pendingBody = html;
        return 0;
    }
    // A new document, not the shown one edited: the header lines of a message never go with a
    // body the program sets, and the message's document is let go as a whole.
    std::optional<PreviewPage> page = MakeBodyPreviewPage(html);
    // 1 reports a body that could not be made into a page; the shown page then stays.
    if (!page)
        return 1;
    ShowPage(std::move(*page));
    return 0;
}

void CBrowserHostCore::OnLoadStarted()
{
    // Only a loaded page (4) goes back to 1; a state of 0 stays 0, so a body held before the first
    // load is still applied when it finishes.
    if (m_nReadyState == 4)
        m_nReadyState = 1;
}

void CBrowserHostCore::OnLoadFinished()
{
    // A page that was shown before the one being made: the host is still loading.
    if (m_preparing)
        return;
    m_nReadyState = 4;
    if (m_pendingBody) {
        // Taken out and reset before the call: with the state now 4, SetBodyHtml shows the body
        // instead of storing it again, and 0 keeps the modified flag.
        const std::u16string body = std::move(*m_pendingBody);
        m_pendingBody.reset();
        SetBodyHtml(body, 0);
    }
}

bool CBrowserHostCore::OnKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        RemoveHighlightInSelection(nullptr); // nothing to remove in the viewer
    // Image presence comes from the built list when there is one, else from what the page came
    // with, and only otherwise is the list built from the document.
    const bool hasImages = m_Images ? !m_Images->empty() : m_hasImages ? *m_hasImages : !Images().empty();
    switch (ClassifyBrowserKey(key, modifiers, !Links().empty() || hasImages)) {
    case BrowserKeyOutcome::Pass:
        return false;
    case BrowserKeyOutcome::Leave:
        m_backEnd.LeaveKey(key, modifiers);
        return true;
    case BrowserKeyOutcome::ContextMenu:
        m_backEnd.RequestContextMenu(true);
        return true;
    }
    // Reached only for a value outside the three outcomes.
    return false;
}

bool CBrowserHostCore::OnNavigationRequest(const std::u16string& url, bool userClick, bool mainFrame)
{
    const std::u16string scheme = SchemeOf(url);
    // Loads the view starts itself pass only for the main frame and the program's own scheme; any
    // other frame or scheme is refused.
    if (!userClick)
        return mainFrame && scheme == u"prvx-preview"; // the pages this host made itself
    if (!mainFrame)
        return false;
    if (IsInPageAddress(url))
        return true;
    if (scheme == u"file") {
        // A local file is previewed, whatever its path holds ("http" in a folder name included).
        Navigate(url);
        return false;
    }
    // Other schemes, and these three when opening clicked links is off, are refused with nothing
    // else done.
    if (m_bOpenClickedLinks && (scheme == u"http" || scheme == u"https" || scheme == u"mailto")) {
        // The link as the message wrote it, when it is the one under the mouse.
        std::u16string href, text;
        // With the default exact matcher the written link is used only when it is the same text as
        // the view's address; otherwise the view's address is opened.
        const bool hovered = HitTestLink(href, text) && m_linkMatcher(href, url);
        const std::u16string& chosen = hovered ? href : url;
        m_backEnd.OpenOutside(scheme == u"mailto" ? KeptMailLink(chosen) : chosen);
    }
    return false;
}

bool CBrowserHostCore::IsInPageAddress(const std::u16string& url) const
{
    const size_t hash = url.find(u'#');
    // An address without '#', or a host that has shown nothing yet, is never in-page.
    if (hash == std::u16string::npos || m_shownAddress.empty())
        return false;
    // Compares everything before '#' on both sides: "x#a" against a shown "x#b" or "x" is in-page,
    // "y#a" is not.
    return std::u16string_view(url).substr(0, hash) ==
           std::u16string_view(m_shownAddress).substr(0, m_shownAddress.find(u'#'));
}

void CBrowserHostCore::OnLeftButtonUp()
{
    std::u16string href, text;
    if (HitTestLink(href, text) && BeginsWithNoCaseW(href, u"file://"))
        OnNavigationRequest(href, true, true);
}

bool CBrowserHostCore::HitTestLink(std::u16string& href, std::u16string& text) const
{
    // Without a hovered address no link is looked up; otherwise a link of the shown document that
    // the matcher pairs with that address fills href and text.
    if (m_hoveredUrl.empty())
        return false;
    return ::HitTestLink(
        Links(), [this](const std::u16string& linkHref) { return m_linkMatcher(linkHref, m_hoveredUrl); },
        href, text);
}

namespace {

// What is left of a page once another is shown: everything that holds a part of its document.
struct PageLeftovers
{
    PreviewPage page;
    std::optional<std::vector<STR_HTML_BLOCK>> divBlocks;
    std::optional<std::vector<STR_HTML_NODE>> links;
    std::optional<std::vector<STR_HTML_IMAGE>> images;
    HtmlTextRangePtr textRange;
    std::shared_ptr<HtmlControlRange> controlRange;
};

} // namespace

void CBrowserHostCore::ShowPage(PreviewPage page)
{
    // Everything the old page owned is gathered in one object so it can be handed off together.
    auto leftovers = std::make_shared<PageLeftovers>();
    leftovers->page = std::exchange(m_page, std::move(page));
    m_hoveredUrl.clear();
    // Nothing of the last document's selection applies to the new one.
    m_Selection.Empty();
    m_nSelectionKind = 0;
    leftovers->textRange = std::move(m_pTextRange);
    leftovers->controlRange = std::move(m_pControlRange);
    m_pTextRange.reset();
    m_pControlRange.reset();
    // The new page counts as loading until the view reports it finished.
    m_nReadyState = 1;
    leftovers->divBlocks = std::exchange(m_DivBlocks, std::nullopt);
    // A link list the new page came with becomes the cache; without one, Links() builds it later
    // from the document.
    leftovers->links = std::exchange(m_Links, std::move(m_page.links));
    leftovers->images = std::exchange(m_Images, std::nullopt);
    m_hasImages = m_page.hasImages;
    // Reset after the move so the list and image flag live only in the host's own fields.
    m_page.links.reset();
    m_page.hasImages.reset();
    // Markup is written only when the page came without any.
    if (m_page.markup.isEmpty())
        WritePreviewPageMarkup(m_page);
    m_backEnd.ShowPage(m_page);
    // Once the view no longer serves it, the old page goes, as a whole and off this thread.
    if (m_maker != nullptr)
        m_maker->LetGo(std::move(leftovers));
}

const std::vector<STR_HTML_BLOCK>& CBrowserHostCore::DivBlocks() const
{
    // Built on the first call after a page is shown and kept until the next ShowPage; the cache
    // fields are filled from const callers.
    if (!m_DivBlocks) {
        m_DivBlocks.emplace();
        CollectDivElements(m_page.document, *m_DivBlocks, 1);
    }
    return *m_DivBlocks;
}

const std::vector<STR_HTML_NODE>& CBrowserHostCore::Links() const
{
    if (!m_Links) {
        m_Links.emplace();
        CollectElementsOfKind(m_page.document, *m_Links, ElementKindLink);
    }
    return *m_Links;
}

const std::vector<STR_HTML_IMAGE>& CBrowserHostCore::Images() const
{
    if (!m_Images) {
        m_Images.emplace();
        CollectImageElements(m_page.document, *m_Images);
    }
    return *m_Images;
}

// --- Selection -------------------------------------------------------------------------------

void CBrowserHostCore::OnSelectionChanged(const std::u16string& selectedText)
{
    const HtmlDocumentPtr& document = m_page.document;
    // The earlier selection is cleared first, so empty text or a missing document leaves nothing
    // selected.
    m_Selection.Empty();
    if (selectedText.empty() || !document)
        return;
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    if (!range)
        return;
    range->Collapse(true);
    // The view ends a line with a line feed alone; the rendered text has CR LF.
    std::u16string text;
    // "a\nb\r\nc" becomes "a\r\nb\r\nc": a line feed already after a carriage return is left
    // alone.
    for (size_t i = 0; i < selectedText.size(); ++i) {
        if (selectedText[i] == u'\n' && (i == 0 || selectedText[i - 1] != u'\r'))
            text += u'\r';
        text += selectedText[i];
    }
    const HtmlTextRangePtr found = range->Duplicate();
    // The match-case search runs on the duplicate, so the collapsed range stays as the fallback
    // selection.
    if (found->FindText(text, 1, FindMatchCase))
        m_Selection.SelectText(*found);
    else
        m_Selection.SelectText(*range);
}

void CBrowserHostCore::RefreshSelectionRange()
{
    if (!m_page.document)
        return;
    const std::u16string type = m_Selection.TypeName();
    // A control selection gets kind 2 and a control range; text gets 1 and any other type 0, both
    // with a new text range. A failed range creation leaves the earlier ranges and kind as they
    // were.
    if (EqualsNoCaseW(type, u"Control")) {
        m_nSelectionKind = 2;
        m_pControlRange = std::make_shared<HtmlControlRange>(HtmlControlRange{m_Selection.Controls()});
        return;
    }
    HtmlTextRangePtr range = m_Selection.CreateRange();
    if (!range)
        return;
    m_nSelectionKind = EqualsNoCaseW(type, u"Text") ? 1 : 0;
    m_pTextRange = std::move(range);
}

int CBrowserHostCore::FindEnclosingDiv(const HtmlTextRange* range, HtmlMarkupPointer& start, HtmlMarkupPointer& end)
{
    HtmlTextRangePtr selection;
    // With no range given, the selection is refreshed and the duplicate of its text range is
    // searched; no text range gives 0.
    if (range == nullptr) {
        RefreshSelectionRange();
        if (!m_pTextRange)
            return 0;
        selection = m_pTextRange->Duplicate();
        range = selection.get();
    }
    // Without markup services a default HtmlRangeServices is used.
    return ::FindEnclosingDiv(m_pMarkupServices ? *m_pMarkupServices : HtmlRangeServices(), *range, start, end);
}

int CBrowserHostCore::RemoveHighlightInSelection(const HtmlTextRange* range)
{
    HtmlTextRangePtr selection;
    if (range == nullptr) {
        RefreshSelectionRange();
        // A control selection has no text to unhighlight and returns 0, like an empty one.
        if (!m_pTextRange || m_nSelectionKind == 2)
            return 0;
        selection = m_pTextRange->Duplicate();
        range = selection.get();
    }
    // Without markup services nothing changes and 0 is returned.
    if (!m_pMarkupServices)
        return 0;
    const auto start = HtmlMarkupPointer::Create(), end = HtmlMarkupPointer::Create();
    // start and end are set to the bounds of the div around the range, and the highlight segments
    // between them are removed.
    FindEnclosingDiv(range, *start, *end);
    const HtmlTextRangePtr inside = range->Duplicate();
    m_pMarkupServices->MoveRangeToPointers(*start, *end, *inside);
    return RemoveHighlightSegments(*start, *end);
}

int CBrowserHostCore::RemoveHighlightSegments(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end)
{
    // Passes the host's highlight service (null when none is set) and the list of segments it
    // keeps.
    return ::RemoveHighlightSegments(m_pHighlightServices.get(), m_HighlightSegments, start, end);
}
