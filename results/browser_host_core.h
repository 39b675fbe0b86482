// The browser host's logic, apart from any web view: which document is shown, its element
// lists, the key table, and what becomes of a navigation. The window (browser_host.h) feeds it
// the view's events and does what it asks through IBrowserBackEnd; tests use a fake back end.
#pragma once

#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_range_services.h"
#include "results/message_preview.h"

#include <QtCore/qnamespace.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What becomes of a key pressed in the view.
enum class BrowserKeyOutcome {
    Pass,        // the view handles it
    Leave,       // the view never sees it: it goes to the dialog (Tab moves the focus on)
    ContextMenu, // the owner is asked for its context menu; the view never sees it
};

// The key table of the viewer. hasLinksOrImages: the shown document lists a link or an image.
BrowserKeyOutcome ClassifyBrowserKey(int key, Qt::KeyboardModifiers modifiers, bool hasLinksOrImages);

// The scheme of the addresses the view is given; it and "data:" are the only ones it may load.
inline constexpr char kPreviewScheme[] = "prvx-preview";
// Whether the view may load the address at all (the request filter's rule).
bool IsPreviewLoadAllowed(const std::u16string& url);

class IBrowserBackEnd
{
  public:
    virtual ~IBrowserBackEnd() = default;
    // Starts showing the page (replacing what is shown).
    virtual void ShowPage(const PreviewPage& page) = 0;
    // A key the view must not see goes to the dialog.
    virtual void LeaveKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void RequestContextMenu(bool fromKeyboard) = 0;
    // Opens the address outside the program (the user's browser or mail program).
    virtual void OpenOutside(const std::u16string& url) = 0;
};

// Makes the pages of message files for a host, away from the window's thread where it can.
class IPreviewPageMaker
{
  public:
    virtual ~IPreviewPageMaker() = default;
    // Starts making the page of the message file. done is called on the window's thread with
    // the finished page (at once or later), unless Drop is called first.
    virtual void Start(const std::u16string& path, const std::u16string& tempFolder,
                       std::function<void(PreviewPage)> done) = 0;
    // The page being made is no longer wanted: its done is never called.
    virtual void Drop() = 0;
    // Takes what is left of a page no longer shown (its document, markup, parts and the records
    // that point into it) and lets it go, away from the window's thread where it can: a large
    // document takes long to free. Without a thread it goes at once.
    virtual void LetGo(std::shared_ptr<void> leftovers) { leftovers.reset(); }
};

class CBrowserHostCore
{
  public:
    explicit CBrowserHostCore(IBrowserBackEnd& backEnd, std::u16string tempFolder = {});
    CBrowserHostCore(const CBrowserHostCore&) = delete;
    CBrowserHostCore& operator=(const CBrowserHostCore&) = delete;

    // "about:blank" shows an empty page; a message file (a path or a "file:" address) is
    // shown as its preview page; any other address shows an empty page, it is never loaded.
    // A message's page is made by the page maker (without one, at once): what is shown stays
    // until the page is ready, and a later Navigate or SetBodyHtml drops a page not yet shown.
    void Navigate(const std::u16string& urlOrPath);
    // The maker of message pages (none: they are made at once); it must outlive the host.
    void SetPageMaker(IPreviewPageMaker* maker) { m_maker = maker; }
    // A message's page is being made and nothing newer was shown since it was asked for.
    bool IsPreparingPage() const { return m_preparing; }
    // Shows a document of the program's own holding the body, and reads the element lists
    // again; the shown document is never edited, so the program's text never takes on the styles
    // of a message, and a large document goes as a whole (see IPreviewPageMaker::LetGo). Before
    // any document exists the body is kept and shown once the first document has loaded. 0 when
    // the body was shown or kept, 1 when the markup could not be used (nothing changes then).
    int SetBodyHtml(const std::u16string& html, const int& resetModified);
    // 0 nothing shown yet, 1 loading (a message's page being made included), 4 complete.
    int GetReadyState() const { return m_nReadyState; }
    bool IsNavigationComplete() const { return m_nReadyState == 4; }

    // Events of the view.
    void OnLoadStarted();
    void OnLoadFinished();
    void OnLinkHovered(const std::u16string& url) { m_hoveredUrl = url; }
    // True when the key must not reach the view (it was handed to the back end instead).
    bool OnKeyPress(int key, Qt::KeyboardModifiers modifiers);
    // A navigation the view is about to make; true lets it go on. Only a user's click can
    // take anything out of the pane: an http, https or mailto link is opened outside (when
    // the host opens clicked links, as the preview pane does) as the message wrote it (a
    // mailto link with only the fields of KeptMailLink); a "file:" link is previewed in the pane; a link to a place in the shown page
    // ("#name") scrolls the view there. Every other navigation is refused.
    bool OnNavigationRequest(const std::u16string& url, bool userClick, bool mainFrame);
    // The address the view was given for the shown page.
    void SetShownAddress(const std::u16string& url) { m_shownAddress = url; }

    // The left button was released over the view: a "file://" link under the mouse is shown
    // in the pane as a clicked link (the view never offers that navigation itself).
    void OnLeftButtonUp();

    // The link under the mouse among the listed links.
    bool HitTestLink(std::u16string& href, std::u16string& text) const;

    // How a link's href is compared with an address reported by the view (the window resolves
    // relative hrefs); exact equality until set.
    void SetLinkMatcher(std::function<bool(const std::u16string& href, const std::u16string& url)> matcher);
    void SetOpenClickedLinks(bool open) { m_bOpenClickedLinks = open; }

    // The view's selection changed: empty text for none. The view tells only the selected
    // text; the selection's range is the first stretch of the document's rendered text that
    // reads so (across tags and, with the view's line feeds, across blocks), else an empty
    // range at the start of the body.
    void OnSelectionChanged(const std::u16string& selectedText);
    // Reads the document's selection: its kind (0 none, 1 text, 2 control) and its range.
    void RefreshSelectionRange();
    // FindEnclosingDiv over the range, or over a copy of the selection's range without one; 0
    // when there is neither.
    int FindEnclosingDiv(const HtmlTextRange* range, HtmlMarkupPointer& start, HtmlMarkupPointer& end);
    // Removes the highlight segments inside the DIV that encloses the range (or the selection);
    // the number removed. Needs the editing side's markup services: 0 in the viewer, with
    // nothing changed.
    int RemoveHighlightInSelection(const HtmlTextRange* range);
    int RemoveHighlightSegments(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end);

    const HtmlDocumentPtr& Document() const { return m_page.document; }
    const PreviewPage& Page() const { return m_page; }

    // The element lists of the shown document: its DIV blocks, its links and its images. A
    // message's links come with its page, made where the page was made; otherwise
    // each list is read from the document when it is first asked for after the document changed
    // (nothing in the viewer asks for the DIV blocks).
    const std::vector<STR_HTML_BLOCK>& DivBlocks() const;
    const std::vector<STR_HTML_NODE>& Links() const;
    const std::vector<STR_HTML_IMAGE>& Images() const;

    bool m_bModified = false;

    // The selection as RefreshSelectionRange read it last.
    int m_nSelectionKind = 0;
    HtmlTextRangePtr m_pTextRange;
    std::shared_ptr<HtmlControlRange> m_pControlRange;
    // The editing side's services and highlights; the viewer never obtains them.
    std::shared_ptr<HtmlRangeServices> m_pMarkupServices;
    std::shared_ptr<HtmlHighlightRenderingServices> m_pHighlightServices;
    std::vector<HtmlHighlightSegmentPtr> m_HighlightSegments;
    // The shown document's selection.
    HtmlSelection m_Selection;

  private:
    void ShowPage(PreviewPage page);
    // Forgets a message page being made.
    void DropPreparedPage();
    bool IsInPageAddress(const std::u16string& url) const;

    mutable std::optional<std::vector<STR_HTML_BLOCK>> m_DivBlocks;
    mutable std::optional<std::vector<STR_HTML_NODE>> m_Links;
    mutable std::optional<std::vector<STR_HTML_IMAGE>> m_Images;
    // Whether the shown document holds an image, when known without its image records.
    std::optional<bool> m_hasImages;

    IBrowserBackEnd& m_backEnd;
    std::u16string m_tempFolder;
    PreviewPage m_page;
    int m_nReadyState = 0;
    std::optional<std::u16string> m_pendingBody;
    std::u16string m_hoveredUrl;
    std::function<bool(const std::u16string&, const std::u16string&)> m_linkMatcher;
    bool m_bOpenClickedLinks = false;
    IPreviewPageMaker* m_maker = nullptr;
    // Counts the pages asked for: a page made for an older count is not shown.
    unsigned m_ticket = 0;
    bool m_preparing = false;
    std::u16string m_shownAddress;
};
