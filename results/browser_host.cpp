#include "results/browser_host.h"

#include "platform/launcher.h"
#include "results/control_site.h"
#include "system/procquery.h"
#include "text/own_environment.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QMutex>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QTimer>
#include <QAuthenticator>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return text.toStdU16String();
}

// What the scheme serves for one page: its markup and the parts it refers to.
struct ServedPage
{
    QString folder; // "/<serial>-<random>/": the page's own address in its window's host
    QByteArray markup;
    std::map<std::string, PreviewResource> resources;
};

// Serves each host window's current page from memory, and only to that page: the window's host
// name is its own ("h<n>"), each page it shows has a folder of its own in it, and an address of
// a page shown before, of another window's page, or of a part the page does not hold gets
// nothing; nothing is ever read from the disk. The pages of a window share one host, so that the
// view keeps the one page process it has for it; as that process remembers the images it was
// given by their address, a page's folder holds a random number besides its serial, so that no
// later page can name an earlier page's parts.
class PreviewSchemeHandler final : public QWebEngineUrlSchemeHandler
{
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void Publish(const QString& window, std::shared_ptr<const ServedPage> page)
    {
        QMutexLocker lock(&m_mutex);
        m_pages[window] = std::move(page);
    }
    void Withdraw(const QString& window)
    {
        QMutexLocker lock(&m_mutex);
        m_pages.erase(window);
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QString host = url.host();
        std::shared_ptr<const ServedPage> page;
        {
            QMutexLocker lock(&m_mutex);
            const auto found = m_pages.find(host);
            if (found != m_pages.end() && url.path().startsWith(found->second->folder))
                page = found->second;
        }
        // The page is loaded by its window (no initiator); its parts only by the page itself.
        const QUrl initiator = job->initiator();
        const bool fromItself = initiator.scheme() == QLatin1String(kPreviewScheme) && initiator.host() == host;
        if (!page || !(fromItself || initiator.isEmpty())) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString path = url.path().mid(page->folder.size());
        if (path.isEmpty()) {
            Reply(job, "text/html; charset=utf-8", page->markup);
            return;
        }
        const auto part = fromItself ? page->resources.find(path.toStdString()) : page->resources.end();
        if (part == page->resources.end()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        Reply(job, QByteArray::fromStdString(part->second.mimeType), part->second.bytes);
    }

  private:
    static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes)
    {
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes); // shared, not copied
        buffer->open(QIODevice::ReadOnly);
        job->reply(mimeType, buffer);
    }

    QMutex m_mutex;
    std::map<QString, std::shared_ptr<const ServedPage>> m_pages;
};

// The view never reaches the network or the disk: only the program's scheme and "data:".
class PreviewRequestFilter final : public QWebEngineUrlRequestInterceptor
{
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!IsPreviewLoadAllowed(FromQString(info.requestUrl().toString())))
            info.block(true);
    }
};

PreviewSchemeHandler* g_schemeHandler = nullptr;

// A header value as the header block shows it: one line (see PreviewHeaderValue), shortened
// where the block ends, the addresses of an address line always whole (see FitHeaderValue).
// However long the value, the label asks for no width and one line of height, so no message can
// make the window wider or taller or push the view out of the pane.
class HeaderValueLabel final : public QLabel
{
  public:
    HeaderValueLabel(const std::u16string& value, std::vector<PreviewTextSpan> addresses,
                     std::vector<PreviewTextSpan> separators, QWidget* parent)
        : QLabel(parent), m_value(addresses.empty() ? PreviewHeaderValue(value) : value),
          m_addresses(std::move(addresses)), m_separators(std::move(separators)), m_full(ToQString(m_value))
    {
        // A header value is text, whatever markup it holds, and runs from left to right as a
        // whole; each address is drawn from left to right apart from the names around it, and a
        // name of right-to-left text reads in its own order in its place (see
        // HeaderValueForDrawing): the label's text document would otherwise take the line's
        // direction from its first letters.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setWordWrap(false);
        setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
        setLayoutDirection(Qt::LeftToRight);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        Elide();
    }
    const QString& FullText() const { return m_full; }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }
    QSize sizeHint() const override
    {
        // A value of more units than the hint's most is taken to be as wide: a layout asks for
        // the hint again and again, and a value can be thousands of units long.
        constexpr int kMost = 400;
        const int width = m_full.size() > kMost ? kMost : std::min(fontMetrics().horizontalAdvance(m_full), kMost);
        return QSize(width, fontMetrics().height());
    }

  protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }
    // A copy holds the text as shown, never the marks that keep its directions.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
            CopySelection();
            event->accept();
            return;
        }
        QLabel::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, [this] { CopySelection(); });
        copy->setEnabled(hasSelectedText());
        menu.addAction(QStringLiteral("Select &All"), this,
                       [this] { setSelection(0, static_cast<int>(text().size())); });
        menu.exec(event->globalPos());
    }

  private:
    void CopySelection()
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(ToQString(WithoutDirectionMarks(FromQString(selectedText()))));
    }

    void Elide()
    {
        const QFontMetrics metrics = fontMetrics();
        // The fitting measures a character at a time as well as the lines it settles on: the
        // characters' widths are kept from one resize to the next, while the font stays.
        if (m_measuredFont != font()) {
            m_characterWidths.clear();
            m_measuredFont = font();
        }
        const auto measure = [this, &metrics](const std::u16string& text) {
            if (text.size() > 2)
                return metrics.horizontalAdvance(ToQString(text));
            const auto [known, added] = m_characterWidths.try_emplace(text, 0);
            if (added)
                known->second = metrics.horizontalAdvance(ToQString(text));
            return known->second;
        };
        std::vector<PreviewTextSpan> fitted;
        std::vector<PreviewTextSpan> fittedSeparators;
        const std::u16string shown = FitHeaderValue(m_value, m_addresses, std::max(width(), 1), measure, &fitted,
                                                    &m_separators, &fittedSeparators);
        const QString drawn = ToQString(HeaderValueForDrawing(shown, fitted, fittedSeparators));
        if (drawn != text())
            setText(drawn);
    }

    std::u16string m_value;
    std::vector<PreviewTextSpan> m_addresses;
    std::vector<PreviewTextSpan> m_separators;
    QString m_full;
    std::map<std::u16string, int> m_characterWidths;
    QFont m_measuredFont;
};

// Whether an event that reaches the view's input widget would change the text of the page where
// the page lets it be typed into: a message's page is a view, never an editor, whatever its
// styles say (its page holds every element read-only besides). A character typed, a line break,
// a space, a deletion, a paste, a cut or an undo in a region that takes text (the engine turns
// the input method on for such a region), an input method's text, the selection the middle
// button pastes there, and anything dropped on it. A character does nothing in a page that takes no
// text, so it never reaches the page; a space still scrolls such a page and Enter still follows
// its focused link.
bool WouldTypeIntoThePage(const QWidget& input, const QEvent& event)
{
    const bool takesText = input.testAttribute(Qt::WA_InputMethodEnabled);
    switch (event.type()) {
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Elsewhere the middle button still opens a link (as a link that asks for a new window).
        return takesText && static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton;
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        switch (key.key()) {
        case Qt::Key_Backspace:
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Delete:
            return takesText;
        default:
            break;
        }
        if (takesText && (key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Cut) ||
                          key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo) ||
                          key.matches(QKeySequence::Delete) || key.matches(QKeySequence::DeleteStartOfWord) ||
                          key.matches(QKeySequence::DeleteEndOfWord)))
            return true;
        const QString text = key.text();
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    }
    default:
        return false;
    }
}

// The page a link that asks for a new window would open in: it never shows anything, it only
// hands the link's address to the host as the user's click it was, and goes.
class NewWindowCatcher final : public QWebEnginePage
{
  public:
    NewWindowCatcher(QWebEngineProfile* profile, CBrowserHostCore& core, QObject* parent)
        : QWebEnginePage(profile, parent), m_core(core)
    {
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!m_used && isMainFrame && type != NavigationTypeFormSubmitted)
            m_core.OnNavigationRequest(FromQString(url.toString()), true, true);
        m_used = true;
        deleteLater();
        return false;
    }

  private:
    CBrowserHostCore& m_core;
    bool m_used = false;
};

class PreviewWebPage final : public QWebEnginePage
{
  public:
    PreviewWebPage(QWebEngineProfile* profile, CBrowserHostCore& core, IDocHostShowUI& site, QObject* parent)
        : QWebEnginePage(profile, parent), m_core(core), m_site(site)
    {
        // Whatever a page asks of the user is refused, unasked: no password, certificate,
        // permission, full screen, file or folder, storage or protocol of the user's goes to a
        // message, and no window of the engine's own opens for it.
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl&, QAuthenticator* answer) { *answer = QAuthenticator(); });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl&, QAuthenticator* answer, const QString&) { *answer = QAuthenticator(); });
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
        QT_WARNING_POP
        connect(this, &QWebEnginePage::selectClientCertificate, this,
                [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
        connect(this, &QWebEnginePage::certificateError, this,
                [](const QWebEngineCertificateError& error) { QWebEngineCertificateError(error).rejectCertificate(); });
        // A print request is left unanswered: nothing prints, no dialog opens.
    }

    // The one address the view may load by itself next (the page the host just made).
    void ExpectLoad(const QUrl& url) { m_expected = url; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const bool click = type == NavigationTypeLinkClicked;
        if (!click && isMainFrame) {
            // Reloads and redirects a message asks for (a refresh line, say) are refused.
            if (url != m_expected)
                return false;
            m_expected.clear();
        }
        return m_core.OnNavigationRequest(FromQString(url.toString()), click, isMainFrame);
    }
    // No new window ever opens; a user's click on a link meant for one is still handled.
    QWebEnginePage* createWindow(WebWindowType) override
    {
        return new NewWindowCatcher(profile(), m_core, this);
    }
    // Nothing of a message's scripts reaches the user (they do not run anyway): the site takes
    // every message box the page asks for.
    void javaScriptAlert(const QUrl& url, const QString& text) override
    {
        if (!AskSite(text))
            QWebEnginePage::javaScriptAlert(url, text);
    }
    bool javaScriptConfirm(const QUrl& url, const QString& text) override
    {
        return AskSite(text) ? false : QWebEnginePage::javaScriptConfirm(url, text);
    }
    bool javaScriptPrompt(const QUrl& url, const QString& text, const QString& value, QString* result) override
    {
        return AskSite(text) ? false : QWebEnginePage::javaScriptPrompt(url, text, value, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }
    // No file chooser opens: a message's page is given no file, nor a folder, nor a place to save.
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

  private:
    // True when the site shows the message itself (it shows none).
    bool AskSite(const QString& text)
    {
        std::int32_t answer = 0;
        return m_site.ShowMessage(nullptr, reinterpret_cast<const char16_t*>(text.utf16()), u"", 0, nullptr, 0,
                                  &answer) == S_OK;
    }

    CBrowserHostCore& m_core;
    IDocHostShowUI& m_site;
    QUrl m_expected;
};

const bool g_enginePrepared = (PreparePreviewEngine(), true);

} // namespace

void PreparePreviewEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine's sandbox cannot run as root; everyone else keeps it. The switch is the preview's
    // own: a browser this program starts keeps its sandbox.
    if (::geteuid() == 0)
        SetOwnEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QWebEngineUrlScheme scheme(kPreviewScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* PreviewProfile()
{
    static QWebEngineProfile* profile = nullptr;
    if (profile)
        return profile;
    profile = new QWebEngineProfile(QCoreApplication::instance()); // off the record
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    // Nothing a page offers to download is saved, and no dialog asks where.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    g_schemeHandler = new PreviewSchemeHandler(profile);
    profile->installUrlSchemeHandler(kPreviewScheme, g_schemeHandler);
    profile->setUrlRequestInterceptor(new PreviewRequestFilter(profile));
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    return profile;
}

WebBrowserEx::WebBrowserEx(QWidget* parent)
    : QWidget(parent), m_core(*this, GetTempFolder()), m_site(GetOccManager().CreateSite())
{
    m_core.SetPageMaker(&m_maker);
    static unsigned nextHost = 0;
    m_pageHost = QStringLiteral("h%1").arg(++nextHost);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header lines are the window's own: nothing in a message's page can hide or restyle them.
    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("prvxHead"));
    m_header->setStyleSheet(QStringLiteral("QFrame#prvxHead{background:#eef1f5;border:none;"
                                           "border-bottom:1px solid #c8ccd2}"
                                           "QLabel{background:transparent;border:none}"
                                           "QLabel[role=\"label\"]{color:#555555}"));
    auto* grid = new QGridLayout(m_header);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    grid->setColumnStretch(1, 1);
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_header->hide();
    layout->addWidget(m_header);
    m_view = new QWebEngineView(this);
    m_page = new PreviewWebPage(PreviewProfile(), m_core, *m_site, m_view);
    m_view->setPage(m_page);
    m_view->setAcceptDrops(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_view, 1);
    setFocusProxy(m_view);

    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { RequestContextMenu(false); });
    connect(m_page, &QWebEnginePage::selectionChanged, this,
            [this] { m_core.OnSelectionChanged(FromQString(m_page->selectedText())); });
    connect(m_page, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { m_core.OnLinkHovered(FromQString(url)); });
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_core.OnLoadStarted(); });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_core.OnLoadFinished();
        if (m_core.IsNavigationComplete())
            emit documentComplete();
    });
    m_core.SetLinkMatcher([this](const std::u16string& href, const std::u16string& url) {
        const QUrl link = m_view->url().resolved(QUrl(ToQString(href).trimmed()));
        return link.isValid() && link == QUrl(ToQString(url));
    });
    // Keys reach the engine through the view's input widget, made when the view first shows.
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children())
        WatchChild(child);
}

WebBrowserEx::~WebBrowserEx()
{
    // A page still being made is never handed to this host.
    m_maker.Drop();
    // The view and its page go first: nothing they report may reach the logic once it is gone.
    delete m_view;
    m_view = nullptr;
    m_page = nullptr;
    if (g_schemeHandler)
        g_schemeHandler->Withdraw(m_pageHost);
}

bool WebBrowserEx::CreateFromPlaceholder(QWidget* placeholder)
{
    if (!placeholder || !placeholder->parentWidget())
        return false;
    QWidget* parent = placeholder->parentWidget();
    setParent(parent);
    setObjectName(placeholder->objectName());
    setGeometry(placeholder->geometry());
    if (QLayout* layout = parent->layout()) {
        if (QLayoutItem* item = layout->replaceWidget(placeholder, this))
            delete item;
    }
    delete placeholder;
    show();
    Navigate(u"about:blank");
    return true;
}

void WebBrowserEx::SetOpticalZoom(int value)
{
    m_view->setZoomFactor(value > 0 ? value / 100.0 : 1.0);
}

void WebBrowserEx::ShowHeaderLines(const PreviewPage& page)
{
    auto* grid = static_cast<QGridLayout*>(m_header->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const auto& [label, value] : page.headerLines) {
        auto* name = new QLabel(ToQString(label), m_header);
        name->setTextFormat(Qt::PlainText);
        name->setProperty("role", QStringLiteral("label"));
        name->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(name, row, 0);
        const size_t line = static_cast<size_t>(row);
        grid->addWidget(new HeaderValueLabel(value,
                                             line < page.headerAddresses.size() ? page.headerAddresses[line]
                                                                                : std::vector<PreviewTextSpan>(),
                                             line < page.headerSeparators.size() ? page.headerSeparators[line]
                                                                                 : std::vector<PreviewTextSpan>(),
                                             m_header),
                        row, 1);
        ++row;
    }
    // Lines fewer than the block has room for (a block held at its height) stay at its top.
    for (int i = 0; i < grid->rowCount(); ++i)
        grid->setRowStretch(i, 0);
    grid->setRowStretch(row, 1);
    m_header->setVisible(row > 0);
}

void WebBrowserEx::HoldHeaderBlock(int height)
{
    const auto letGo = [this] {
        m_header->setMinimumHeight(0);
        m_header->setMaximumHeight(QWIDGETSIZE_MAX);
    };
    if (height <= 0) {
        // Once the new lines show (when the event loop runs): placed without them, the block
        // would shrink first.
        QTimer::singleShot(0, this, [this, letGo] {
            if (!m_core.Page().headerLines.empty())
                letGo();
        });
        return;
    }
    m_header->setFixedHeight(height);
    m_header->show();
    QTimer::singleShot(0, this, [this, letGo] {
        if (m_core.IsPreparingPage() || !m_core.Page().headerLines.empty())
            return;
        letGo();
        m_header->hide();
        m_headerRoom = 0;
    });
}

void WebBrowserEx::ShowPage(const PreviewPage& page)
{
    // A page without header lines set just before a message's page is asked for (the
    // placeholder the results window shows meanwhile) keeps the block, empty, at its height:
    // every change of the view's size makes the engine lay out and draw the page again, and
    // makes the view a new drawing surface on the window's thread.
    const int shownHeight = m_header->isVisible() ? m_header->height() : 0;
    ShowHeaderLines(page);
    // A message whose lines fit in the block as it stands keeps its height as well: messages
    // one after another with a line more or less (a Cc, attachments) move neither the view nor
    // its page, and the view is not drawn anew at another size. A body shown by itself lets the
    // block go; lines that need more room make it grow.
    const bool fits = !page.headerLines.empty() && shownHeight > 0 && page.headerLines.size() <= m_headerRoom;
    if (!page.headerLines.empty() && !fits)
        m_headerRoom = page.headerLines.size();
    HoldHeaderBlock(page.headerLines.empty() || fits ? shownHeight : 0);
    // A new address for every page, so that the view never shows an older one from its cache
    // and nothing of an older page is served any more.
    auto served = std::make_shared<ServedPage>();
    served->folder = QStringLiteral("/%1-%2/")
                         .arg(++m_serial)
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    served->markup = page.markup;       // shared, not copied
    served->resources = page.resources; // the parts' bytes shared, not copied
    const QUrl url(QStringLiteral("%1://%2%3").arg(QLatin1String(kPreviewScheme), m_pageHost, served->folder));
    PreviewProfile();
    g_schemeHandler->Publish(m_pageHost, std::move(served));
    // Not from inside the view's own navigation handling: the load starts once that returns.
    auto* view = static_cast<PreviewWebPage*>(m_page);
    view->ExpectLoad(url);
    m_core.SetShownAddress(FromQString(url.toString()));
    QTimer::singleShot(0, view, [view, url] { view->load(url); });
}

void WebBrowserEx::LeaveKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return;
    }
    if (QWidget* owner = parentWidget()) {
        QKeyEvent copy(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(owner, &copy);
    }
}

void WebBrowserEx::RequestContextMenu(bool fromKeyboard)
{
    emit contextMenuRequested(fromKeyboard ? mapToGlobal(QPoint(0, 0)) : QCursor::pos(), fromKeyboard);
}

void WebBrowserEx::OpenOutside(const std::u16string& url)
{
    GetProcessLauncher().Launch({"xdg-open", ToQString(url).toStdString()}, false);
}

void WebBrowserEx::WatchChild(QObject* child)
{
    if (child && child->isWidgetType())
        child->installEventFilter(this);
}

bool WebBrowserEx::eventFilter(QObject* watched, QEvent* event)
{
    // A window the engine opens over the view for the page (a colour dialog, a list's or a
    // picker's pop-up) never reaches the screen: the page's controls are inert, and should one
    // ask all the same, its window is made as one the screen never shows, blocks no other
    // window, and is closed as soon as it is shown.
    if (event->type() == QEvent::Show && watched != m_view && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        auto* window = static_cast<QWidget*>(watched);
        window->setWindowModality(Qt::NonModal);
        QTimer::singleShot(0, window, [window] { window->close(); });
        return false;
    }
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow())
                static_cast<QWidget*>(child)->setAttribute(Qt::WA_DontShowOnScreen);
            WatchChild(child);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_core.OnKeyPress(key->key(), key->modifiers()))
            return true;
    }
    if (watched->isWidgetType() && WouldTypeIntoThePage(*static_cast<QWidget*>(watched), *event))
        return true;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        m_core.OnLeftButtonUp(); // the release still reaches the view
    return QWidget::eventFilter(watched, event);
}
