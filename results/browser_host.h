// WebBrowserEx: the read-only message viewer placed in the results window and the duplicate
// prompt. A web view shows the pages our MIME reader makes, through the program's own address
// scheme; scripts, plugins and every other scheme are off, new windows are refused, and the
// view's keys pass through the key table first. Everything the host knows of the document
// (its element lists, the link under the mouse) comes from CBrowserHostCore at once.
#pragma once

#include "results/browser_host_core.h"
#include "results/control_site.h"
#include "results/preview_page_worker.h"

#include <QPoint>
#include <QWidget>

#include <memory>

class QFrame;
class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;

// Registers the program's address scheme and, only where the process runs as root, switches
// the engine's sandbox off. Runs before main in every program that holds a browser host; it
// must run before the application object is made, and may run again.
void PreparePreviewEngine();

// The profile shared by every preview: off the record, its own scheme served, every request of
// another scheme than it and "data:" refused, scripts and plugins off.
QWebEngineProfile* PreviewProfile();

class WebBrowserEx : public QWidget, private IBrowserBackEnd
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBrowserEx)

  public:
    explicit WebBrowserEx(QWidget* parent = nullptr);
    ~WebBrowserEx() override;

    // Takes the place (geometry, layout slot, object name) of the placeholder widget, which is
    // deleted, and shows an empty page. False without a placeholder or its parent.
    bool CreateFromPlaceholder(QWidget* placeholder);
    void Navigate(const std::u16string& urlOrPath) { m_core.Navigate(urlOrPath); }
    int SetBodyHtml(const std::u16string& html, const int& resetModified)
    {
        return m_core.SetBodyHtml(html, resetModified);
    }
    // The zoom in percent; 0 or less leaves it at 100.
    void SetOpticalZoom(int value);
    int GetReadyState() const { return m_core.GetReadyState(); }
    bool IsNavigationComplete() const { return m_core.IsNavigationComplete(); }

    CBrowserHostCore& Core() { return m_core; }
    QWebEngineView* View() const { return m_view; }
    // The shown message's header lines, drawn by the window above the view (hidden when the
    // page has none).
    QFrame* HeaderBlock() const { return m_header; }

  signals:
    // A right click, the context-menu key or Shift+F10 in the view (the view shows no menu).
    void contextMenuRequested(const QPoint& globalPos, bool fromKeyboard);
    // A document has finished loading.
    void documentComplete();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowPage(const PreviewPage& page) override;
    void LeaveKey(int key, Qt::KeyboardModifiers modifiers) override;
    void RequestContextMenu(bool fromKeyboard) override;
    void OpenOutside(const std::u16string& url) override;
    void WatchChild(QObject* child);
    void ShowHeaderLines(const PreviewPage& page);
    // Keeps the header block shown, empty, at the height (until the event loop runs and no
    // message's page is being made); 0 lets it take its lines' height again.
    void HoldHeaderBlock(int height);

    // Makes the pages of message files away from the window's thread.
    CWorkerPageMaker m_maker;
    CBrowserHostCore m_core;
    // The container's answers to the view (its menus, message boxes, external object).
    std::unique_ptr<CCustomControlSite> m_site;
    QFrame* m_header = nullptr;
    size_t m_headerRoom = 0; // the lines the shown block has room for (0 while it is hidden)
    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    QString m_pageHost; // this host's address in the program's scheme
    unsigned m_serial = 0;
};
