// FormResults: the results window of one scan. A modeless top-level window that lists the
// duplicates the scan set aside (with their originals when the settings say so), sorts and
// groups them, previews the selected message, and marks, deletes or highlights messages by
// hand. Its decisions live in CResultsList and results_window_logic; this class shows them and
// forwards the user's commands. Every open results window is in the program's list of open
// windows and answers its events (toolbar rebuild, list refresh).
#pragma once

#include "engine/duplicate_actions.h"
#include "results/results_list.h"
#include "results/results_window_logic.h"

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CResultsModel;
class CResultsSelectionModel;
class CResultsHeader;
class CStatusBarEx;
class CySplitterWnd;
class QAbstractButton;
class QAction;
class QMenu;
class QTableView;
class QTimer;
class cwbPreviewPaneClass;

// What a results window asks of the program (on the GUI thread). Without a function the
// action answers 0 (not done).
struct STR_RESULTS_HOST {
    std::function<int32_t(const STR_FILE_ITEM&)> MarkMessage;   // 1 when the store marked it
    std::function<int32_t(const STR_FILE_ITEM&)> DeleteMessage; // 1 when the store deleted it
    std::function<void()> CloseMessageWindows;
    std::function<void()> CommitChanges;                         // after a run of marks or deletes
};

class FormResults final : public QMainWindow, private IResultsActions
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormResults)

  public:
    // The window's number is the next of the program's results-window count.
    // The rows are taken over, not copied.
    FormResults(STR_RESULTS_INPUT input, STR_RESULTS_HOST host, QWidget* parent = nullptr);
    ~FormResults() override;

    // Runs a command of the window's menu, key table or toolbar.
    void RunCommand(int32_t id);

    // The handlers of the program's events.
    void OnUpdateResultsList(bool sortAgain);
    void OnUpdateToolbar(bool rebuild);
    // The file check of the 60-second timer. For a long list the files are looked at on another
    // thread, and the rows change when its answer comes.
    void RecheckFiles();
    // The status line's text (what the program tells while a Mark or Delete waits).
    void SetStatusText(const std::u16string& text);
    // The splitter bar was dragged by distance pixels.
    void OnSplitterMoved(int distance, int controlId);

    // For the window's tests and tools.
    CResultsList& List() { return m_list; }
    QTableView* View() const { return m_view; }
    QAction* Action(int32_t id) const;
    QMenu* MessageMenu() const { return m_messageMenu; }
    const std::vector<QAbstractButton*>& ToolbarButtons() const { return m_buttons; }
    CStatusBarEx* StatusLine() const { return m_statusBar; }
    cwbPreviewPaneClass* Preview() const { return m_preview; }
    CySplitterWnd* Splitter() const { return m_splitter; }
    int32_t SplitterTop() const { return m_settings.SplitterTop; }
    bool IsPreviewShown() const { return m_settings.ShowPreviewPane == 1; }
    const std::u16string& SummaryHtml() const { return m_strSummaryHtml; }
    // The help text of a command as hovering it in the menu shows it.
    void ShowMenuHelp(int32_t id);
    // Selects rows by position as a user's click would.
    void SelectRowsForTest(const std::vector<int32_t>& rows);
    // From how many rows on the windows opened from now on sort and check their files on another
    // thread (tests give a short list a long one's ways).
    static void SetRowsDoneApart(int32_t rows) { s_nRowsDoneApart = rows; }
    static int32_t RowsDoneApart() { return s_nRowsDoneApart; }
    // Whether a sort or a file check is still running apart.
    bool IsWorkingApart() const { return m_nSortTicket != 0 || m_bChecking; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // IResultsActions
    void CloseMessageWindows() override;
    int32_t MarkMessage(const STR_FILE_ITEM& item) override;
    int32_t DeleteMessage(const STR_FILE_ITEM& item) override;
    void RefuseOriginal(const STR_FILE_ITEM& item, bool marking) override;
    void ActionProgress(size_t done, size_t total, bool marking) override;
    void ActionsEnded(size_t acted, bool marking) override;
    void ActionsRefused(size_t refused, size_t asked, bool marking) override;
    // A warning box over this window.
    void ShowWarning(const std::u16string& text, const std::u16string& details);

    // The status line's first pane at rest: "Ready." with no icon.
    void ShowReady();
    void CreateMenus();
    void CreateControls();
    void ApplyTextSize();
    void ApplyGridLines();
    void ApplyColumnWidths();
    // Shown columns whose width the settings did not hold take the width their values need.
    void FitColumnsWithoutWidths();
    // The selected row the preview follows is scrolled into view (after a new sort).
    void ScrollToSelection();
    // The model shows the list again and the view takes the list's selection.
    void ShowRows();
    // Sorts the rows by the current key: at once (false), or apart for a long list (true; the rows
    // are shown sorted when it ends).
    bool StartSort();
    // Runs work on another thread; done gets its answer on this one (not when the window has gone).
    template <typename Result>
    void RunApart(std::function<Result()> work, std::function<void(Result)> done);
    void SelectFirstRow();
    void PushSelectionToView();
    void OnViewSelectionChanged();
    void UpdateSelectionState();
    void UpdateStatusText();
    void UpdatePreview();
    void RefreshCommandStates();
    void TogglePreviewPane();
    void ToggleColumn(int32_t number);
    void LayoutControls();
    void ShowContextMenu(const QPoint& globalPos);
    void OnListClicked(const QPoint& viewportPos);
    void Stack();
    void PlaceWindow();
    STR_RESULTS_VIEW_STATE ViewState() const;

    CResultsList m_list;
    STR_RESULTS_HOST m_host;
    std::chrono::steady_clock::time_point m_actionsShown; // when a running Mark or Delete last showed its progress
    STR_RESULTS_SETTINGS m_settings;
    std::u16string m_strSummaryHtml;
    bool m_bSelecting = false;
    bool m_bClosed = false;
    bool m_bResetting = false; // the columns are being rebuilt: their widths are not the user's
    // A sort or a file check of this many rows or more runs on another thread: a sort of 200,000
    // rows by their subjects, or a look at as many files, would hold the window for a second.
    static inline int32_t s_nRowsDoneApart = 5000;
    const int32_t m_nRowsDoneApart = s_nRowsDoneApart;
    uint64_t m_nSortTicket = 0; // the sort running apart (0: none); an older one's answer is dropped
    bool m_bChecking = false;   // a file check runs apart
    bool m_bSelectFirstRow = false; // the first row is selected once the rows are sorted
    std::shared_ptr<std::atomic<bool>> m_stopWork = std::make_shared<std::atomic<bool>>(false);
    int32_t m_nToolbarHeight = kToolbarHeight;

    QWidget* m_client = nullptr;
    QTableView* m_view = nullptr;
    CResultsModel* m_model = nullptr;
    CResultsSelectionModel* m_selection = nullptr;
    CResultsHeader* m_header = nullptr;
    cwbPreviewPaneClass* m_preview = nullptr;
    CySplitterWnd* m_splitter = nullptr;
    CStatusBarEx* m_statusBar = nullptr;
    QMenu* m_messageMenu = nullptr;
    QTimer* m_recheckTimer = nullptr;
    std::map<int32_t, QAction*> m_actions;
    std::vector<QAbstractButton*> m_buttons;
    std::vector<int32_t> m_buttonIds; // command ids of m_buttons, -1 for a separator
};

// Opens a modeless results window over the rows; it deletes itself when it closes.
FormResults* OpenResultsWindow(STR_RESULTS_INPUT input, STR_RESULTS_HOST host);
