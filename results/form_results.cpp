/*
 * Shows a scan's results in a main window: the list of messages as a table over a CResultsList, a
 * preview pane under a splitter bar, a toolbar built from the program's button table, and a status
 * bar, all placed by hand through LayoutControls. Every menu item, key and toolbar button goes
 * through RunCommand, which changes the list or the settings, re-shows the rows with
 * OnUpdateResultsList and then refreshes the checks and enabled states of every command. Long
 * lists are sorted and their files rechecked on the thread pool through RunApart; a ticket, a busy
 * flag and a shared stop flag make late or outdated answers harmless. Settings are read once into
 * m_settings; a few are written as they change, the rest when the window closes. Mark and Delete
 * run on the list's selection with the window passed in, and the window forwards each message to
 * the host's functions and shows the progress and result in the status bar.
 */
#include "results/form_results.h"
#include "results/memory_release.h"

#include "controls/menu_picture_style.h"
#include "controls/open_windows.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/splitter_bar.h"
#include "controls/status_bar.h"
#include "controls/window_placement.h"
#include "engine/info_box.h"
#include "engine/prvx_app.h"
#include "engine/results_commands.h"
#include "engine/toolbars.h"
#include "results/preview_pane.h"
#include "results/results_model.h"
#include "system/file_tests.h"
#include "system/settings_keys.h"
#include "system/text_size.h"
#include "text/date_time.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyleOptionToolButton>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTableView>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>

namespace {

// Also the size PlaceWindow falls back on when no stored size fits.
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 400;
constexpr int kMenuIconSize = 32;
// Resource numbers handed to LoadIconResource.
constexpr uint32_t kResultsIcon = 136;
constexpr uint32_t kInfoIcon = 218;
// The control id the splitter bar is created with; OnSplitterMoved ignores moves that report any
// other id.
constexpr uint32_t kSplitterId = 1085;
// The files behind the rows are looked at again once a minute.
constexpr int kRecheckMilliseconds = 60000;
// Half a second after construction the window is raised and the list takes the focus.
constexpr int kBringToFrontMilliseconds = 500;

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The key of a command of the key table.
QKeySequence KeyOf(const STR_RESULTS_KEY& key)
{
    // A missing or empty key name means the command has no shortcut.
    if (key.key == nullptr || key.key[0] == '\0')
        return {};
    const QKeySequence plain = QKeySequence::fromString(QString::fromLatin1(key.key), QKeySequence::PortableText);
    // A name Qt cannot read as a key also gives no shortcut.
    if (plain.isEmpty())
        return {};
    // Only Ctrl is taken from the table; a numberPad key adds the keypad modifier, so it fires
    // from the number pad only.
    Qt::KeyboardModifiers modifiers = key.modifier == ResultsKeyModifier::Ctrl ? Qt::ControlModifier : Qt::NoModifier;
    if (key.numberPad)
        modifiers |= Qt::KeypadModifier;
    // Only the key of the first part of the parsed name is kept, so any modifier written in the
    // name itself is dropped; for example "F5" with Ctrl gives Ctrl+F5.
    return QKeySequence(QKeyCombination(modifiers, plain[0].key()));
}


// A toolbar button: its caption with the picture at its right, both centred with some room on
// either side, so that a caption and its picture read as one button; flat until the mouse is
// over it or it is pressed.
class CToolbarButton final : public QToolButton
{
  public:
    using QToolButton::QToolButton;

    // Width is caption, gap, picture and padding on both sides; height is always the toolbar's. A
    // 40-pixel caption with a 16-pixel picture gives 40 + 4 + 16 + 12 = 72.
    QSize sizeHint() const override
    {
        const QSize picture = iconSize();
        // A picture alone: 16 + 12 = 28 for a 16-pixel picture.
        if (text().isEmpty())
            return {picture.width() + 2 * kPadding, kToolbarHeight};
        const QSize caption = fontMetrics().size(0, text());
        return {caption.width() + kGap + picture.width() + 2 * kPadding, kToolbarHeight};
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The panel is drawn only while the button is raised, or always when it is not
        // auto-raising.
        const bool raised = isEnabled() && (underMouse() || isDown() || isChecked());
        if (raised || !autoRaise()) {
            option.state |= QStyle::State_AutoRaise;
            if (underMouse())
                option.state |= QStyle::State_MouseOver;
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        }
        // Separators are built in OnUpdateToolbar as checked, disabled buttons; they show only the
        // pressed frame, no caption or picture.
        if (!isEnabled() && isChecked()) { // a separator: a pressed, inactive bar
            style()->drawPrimitive(QStyle::PE_FrameButtonTool, &option, &painter, this);
            return;
        }
        const QSize picture = iconSize();
        const QSize caption = text().isEmpty() ? QSize() : fontMetrics().size(0, text());
        const int contentWidth = caption.width() + (text().isEmpty() ? 0 : kGap) + picture.width();
        // Caption and picture are centred together: a button 80 wide with 60 of content starts
        // drawing at x = 10.
        int x = (width() - contentWidth) / 2;
        if (!text().isEmpty()) {
            painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            painter.drawText(QRect(x, 0, caption.width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
            // The picture follows the caption, the gap between them.
            x += caption.width() + kGap;
        }
        icon().paint(&painter, QRect(x, (height() - picture.height()) / 2, picture.width(), picture.height()),
                     Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // The focus frame sits 2 pixels inside the button's edges.
            focus.rect = rect().adjusted(2, 2, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

  private:
    static constexpr int kPadding = 6;
    static constexpr int kGap = 4;
};

QRect ToQRect(const STR_RECT& rect)
{
    // A rectangle whose right or bottom lies before its left or top becomes zero wide or high.
    return QRect(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
}

// The list of messages moves as a list does, not as a table: Home and End go to the first and the
// last row, not to the first and last column of the row, and Left and Right scroll sideways
// instead of moving the focus from column to column. With Shift, Home and End extend the
// selection, with Ctrl they move the focus only; the focus keeps its column.
//
// The selection is the list's (see CResultsSelectionModel), so the commands a click makes read
// whether a row is selected there: a press on a selected row keeps the selection until the
// release (or for the context menu of a right click), Ctrl+click and Ctrl+drag select or
// deselect by the state of the row pressed.
class CResultsTableView final : public QTableView
{
public:
    using QTableView::QTableView;
    // Without a list, selectionCommand keeps the flags Qt chose.
    void SetList(const CResultsList* list) { m_list = list; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Kept so that the release can tell whether it is on the row that was pressed.
        m_pressed = indexAt(event->position().toPoint());
        QTableView::mousePressEvent(event);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        const QItemSelectionModel::SelectionFlags made = QTableView::selectionCommand(index, event);
        // Only the extended selection of the list is changed; other modes and key-made commands
        // keep Qt's flags.
        if (m_list == nullptr || event == nullptr || selectionMode() != ExtendedSelection)
            return made;
        const auto rows = QItemSelectionModel::Rows;
        const bool selected = index.isValid() && m_list->IsSelected(index.row());
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const bool shift = (mouse->modifiers() & Qt::ShiftModifier) != 0;
            const bool control = (mouse->modifiers() & Qt::ControlModifier) != 0;
            // A plain press on a selected row leaves a several-row selection as it is, so the row
            // can be dragged or right-clicked; the release below narrows it.
            if (!shift && !control && selected)
                return QItemSelectionModel::NoUpdate;
            // Ctrl+press with a button other than the right one: the pressed row's state decides
            // whether the press and the drag that follows select or deselect.
            if (control && !shift && index.isValid() && (mouse->button() & Qt::RightButton) == 0) {
                m_controlDrag = selected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
                return m_controlDrag | rows;
            }
            return made;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const bool right = (mouse->button() & Qt::RightButton) != 0;
            const bool modified = (mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
            // A release narrows the selection to the row when it lands on the selected row that
            // was pressed, or on no row at all, with no drag selection under way and no Shift or
            // Ctrl; a right release narrows only on empty space, so the context menu acts on the
            // whole selection.
            if (((index == m_pressed && selected) || !index.isValid()) && state() != DragSelectingState &&
                !modified && (!right || !index.isValid()))
                return QItemSelectionModel::ClearAndSelect | rows;
            return QItemSelectionModel::NoUpdate;
        }
        case QEvent::MouseMove:
            // During a Ctrl drag Qt asks to toggle; each row passed takes the state the drag
            // started with instead.
            if ((made & QItemSelectionModel::Toggle) != 0)
                return m_controlDrag | QItemSelectionModel::Current | rows;
            return made;
        default: return made;
        }
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveLeft || action == MoveRight) {
            // Left and Right scroll the list sideways; the focus stays where it is.
            horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                    : QAbstractSlider::SliderSingleStepAdd);
            // Returning the current index leaves focus and selection where they were.
            return currentIndex();
        }
        if (action != MoveHome && action != MoveEnd)
            return QTableView::moveCursor(action, modifiers);
        // Home and End with Ctrl go to the first or last row in a table view, so Ctrl is always
        // added; Shift is kept, so the selection is still extended.
        const QModelIndex target = QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
        const QModelIndex current = currentIndex();
        // With no current row yet, the row Qt found is taken as it is.
        if (!target.isValid() || !current.isValid())
            return target;
        // The target row at the column the focus had.
        return model()->index(target.row(), current.column(), target.parent());
    }

private:
    const CResultsList* m_list = nullptr;
    QPersistentModelIndex m_pressed;
    // Mutable because selectionCommand is const; remembered from the Ctrl press for the moves of
    // its drag.
    mutable QItemSelectionModel::SelectionFlags m_controlDrag = QItemSelectionModel::Select;
};

} // namespace

// The list is grouped only when originals are shown and grouping by originals is on.
FormResults::FormResults(STR_RESULTS_INPUT input, STR_RESULTS_HOST host, QWidget* parent)
    : QMainWindow(parent), m_list(std::move(input), theApp.m_bDisplayOriginals && theApp.m_bGroupByOriginals),
      m_host(std::move(host))
{
    // The window deletes itself once closed; the destructor then hands the rows on.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Results"));
    // Each results window gets the next number of the program's count, shown in its title with the
    // time of day.
    const int32_t number = ++theApp.m_nResultsWindowCount;
    setWindowTitle(Q(ResultsTitle(number, TimeOfDayText(COleDateTime::GetCurrentTime()))));
    setWindowIcon(LoadIconResource(kResultsIcon, 0, 0));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setMaximumSize(3000, 4000);

    // The settings are read once per window; sort order, sort key and the optional columns go to
    // the list before any row is shown.
    m_settings = ReadResultsSettings(theApp.m_Settings);
    m_list.m_nSortOrder = m_settings.SortOrder;
    m_list.m_nSortKey = m_settings.SortKey;
    m_list.SetShownColumns(m_settings.ShowColumnSize != 0, m_settings.ShowColumnPriority != 0,
                           m_settings.ShowColumnStatus != 0);
    // Built once from the scan; the preview shows it when DecidePreview picks neither a file nor a
    // blank page.
    m_strSummaryHtml = BuildSummaryHtml(m_list.m_Scan, TimeOfDayText, LocalDateText);

    CreateMenus();
    CreateControls();
    // The buttons are built without a layout here; the client's first resize lays them out.
    OnUpdateToolbar(false);
    ApplyGridLines();
    ApplyTextSize();
    // The first row is selected once the rows stand sorted, unless the user chose a row before.
    // A long list sorts apart: its rows show as they came, each step of the showing in a turn of
    // the event loop of its own, until the sort ends.
    m_bSelectFirstRow = true;
    // A long list: the unsorted rows show in the next turn, and the columns are fitted in a turn
    // after that, once ShowRows has reset the model with the rows.
    if (StartSort()) {
        QTimer::singleShot(0, this, [this] {
            ShowRows();
            UpdateSelectionState();
            QTimer::singleShot(0, this, [this] { FitColumnsWithoutWidths(); });
        });
    } else {
        // A short list was sorted in StartSort already, so it is shown, fitted and given its first
        // row at once.
        ShowRows();
        FitColumnsWithoutWidths();
        SelectFirstRow();
    }
    // Runs in both cases, before the delayed showing, so commands, status and preview start from
    // the list as it is.
    UpdateSelectionState();

    // The window is the timer's context, so the call is dropped if the window is gone by then.
    QTimer::singleShot(kBringToFrontMilliseconds, this, [this] {
        raise();
        activateWindow();
        m_view->setFocus();
    });
    m_recheckTimer = new QTimer(this);
    connect(m_recheckTimer, &QTimer::timeout, this, &FormResults::RecheckFiles);
    m_recheckTimer->start(kRecheckMilliseconds);

    // Registered with the open windows here and taken off again when it closes.
    AddOpenWindow(this);
    // Placed last, after the controls exist, so the window's resize can lay them out.
    PlaceWindow();
}

FormResults::~FormResults()
{
    // Work still running apart ends at its next step; its answer finds no window.
    m_stopWork->store(true);
    // Also done in closeEvent.
    RemoveOpenWindow(this);
    // The rows (copied by the scan's worker on its own thread) go apart from the window's thread;
    // the list left here is empty, so that nothing of the window reads them any more.
    CMemoryRelease::Instance().LetGoApart(std::make_shared<CResultsList>(std::move(m_list)));
}

void FormResults::SelectFirstRow()
{
    // Cleared first, so the first row is chosen at most once for this window.
    m_bSelectFirstRow = false;
    // Nothing on an empty list or when the user has rows selected already.
    if (m_list.m_Rows.empty() || m_list.SelectedCount() != 0)
        return;
    m_list.SetSelectedRows({0});
    m_list.SetFocusRow(0);
    PushSelectionToView();
}

bool FormResults::StartSort()
{
    // Below m_nRowsDoneApart rows the sort runs on the spot and StartSort returns false.
    if (m_list.RowCount() < m_nRowsDoneApart) {
        m_list.SortRows();
        return false;
    }
    // Each sort started apart gets a new ticket; an answer that does not carry the latest one is
    // dropped.
    const uint64_t ticket = ++m_nSortTicket;
    // The job is a snapshot of what to sort, shared by the worker and the answer; the list can
    // change meanwhile.
    auto job = std::make_shared<const STR_RESULTS_SORT_JOB>(m_list.MakeSortJob());
    SetStatusText(u"Sorting messages...");
    RunApart<std::vector<int32_t>>([job] { return SortResultsRows(*job); },
                                   [this, job, ticket](std::vector<int32_t> sorted) {
                                       if (ticket != m_nSortTicket)
                                           return; // a newer sort is on its way
                                       // TakeSortedRows refuses the answer when the shown rows no
                                       // longer match the job.
                                       if (!m_list.TakeSortedRows(*job, std::move(sorted))) {
                                           // The rows shown changed meanwhile: sorted again as they are now.
                                           OnUpdateResultsList(true);
                                           return;
                                       }
                                       m_nSortTicket = 0;
                                       // Replaces the "Sorting messages..." text.
                                       ShowReady();
                                       ShowRows();
                                       // Only while no row was chosen by the user since
                                       // construction.
                                       if (m_bSelectFirstRow)
                                           SelectFirstRow();
                                       UpdateSelectionState();
                                       ScrollToSelection();
                                   });
    return true;
}

template <typename Result>
void FormResults::RunApart(std::function<Result()> work, std::function<void(Result)> done)
{
    // The promise is shared with the worker, which may still be running when this function
    // returns.
    auto promise = std::make_shared<QPromise<Result>>();
    // A child of the window: destroyed with it, so done never runs on a window that has gone.
    auto* watcher = new QFutureWatcher<Result>(this);
    // The window is the context, so done runs on the window's thread.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        // No result when the work threw; done is then not called and nothing changes.
        if (watcher->future().resultCount() > 0)
            done(watcher->future().takeResult());
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->start();
        try {
            // Only std::exception is caught.
            promise->addResult(work());
        } catch (const std::exception&) {
            // Out of memory: no answer, the window goes on as it was.
        }
        // Always called, so finished fires and the watcher is deleted even without a result.
        promise->finish();
    });
}

QAction* FormResults::Action(int32_t id) const
{
    const auto found = m_actions.find(id);
    // Unknown ids give nullptr; callers check for it.
    return found == m_actions.end() ? nullptr : found->second;
}

// --- Construction ----------------------------------------------------------------------------

void FormResults::CreateMenus()
{
    // One style for all menus; parented to the window so it lives as long as they do.
    auto* style = new CMenuPictureStyle(kMenuIconSize);
    style->setParent(this);
    // The table is flat: Popup and EndPopup entries open and close nesting, and this stack holds
    // the menus still open, innermost last.
    std::vector<QMenu*> open;
    int popupCount = 0;
    for (const STR_RESULTS_MENU_ENTRY& entry : ResultsMenu()) {
        switch (entry.kind) {
        case ResultsMenuKind::Popup: {
            // Top-level popups go on the menu bar, others into the innermost open menu.
            QMenu* menu = open.empty() ? menuBar()->addMenu(Q(entry.text)) : open.back()->addMenu(Q(entry.text));
            menu->setStyle(style);
            if (!open.empty())
                menu->setIcon(LoadIconResource(291, kMenuIconSize, kMenuIconSize));
            // The third top-level popup is kept as the message menu that ShowContextMenu opens.
            if (open.empty() && ++popupCount == 3)
                m_messageMenu = menu;
            open.push_back(menu);
            break;
        }
        case ResultsMenuKind::EndPopup:
            // An EndPopup with nothing open is ignored.
            if (!open.empty())
                open.pop_back();
            break;
        case ResultsMenuKind::Separator:
            if (!open.empty())
                open.back()->addSeparator();
            break;
        case ResultsMenuKind::Command: {
            // Commands outside any popup are skipped.
            if (open.empty())
                break;
            auto* action = new QAction(Q(entry.text), this);
            const STR_RESULTS_ICON icon = ResultsMenuIconFor(entry.id, kMenuIconSize, kMenuIconSize);
            if (icon.resource != 0)
                action->setIcon(LoadIconResource(icon.resource, icon.width, icon.height));
            const QKeySequence key = KeyOf(entry.key);
            if (!key.isEmpty()) {
                action->setShortcut(key);
                action->setShortcutContext(Qt::WindowShortcut);
            }
            // Every command item is checkable; RefreshCommandStates sets its check from the
            // window's state.
            action->setCheckable(true); // the state decides whether a check is shown
            const int32_t id = entry.id;
            connect(action, &QAction::triggered, this, [this, id] {
                RunCommand(id);
                // A click toggles a checkable item by itself: the window's state decides.
                RefreshCommandStates();
            });
            connect(action, &QAction::hovered, this, [this, id] { ShowMenuHelp(id); });
            open.back()->addAction(action);
            // Added to the window as well, with a window-wide shortcut, so its key works while the
            // menu is closed.
            addAction(action); // the key works while the menu is closed
            // A second entry with the same id replaces the first in the map; only the one kept
            // there gets its state refreshed.
            m_actions[id] = action;
            break;
        }
        }
    }
    // Stack (Ctrl+F6): restore and cover the work area.
    auto* stack = new QAction(QStringLiteral("S&tack\tCtrl+F6"), this);
    stack->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    stack->setShortcutContext(Qt::WindowShortcut);
    connect(stack, &QAction::triggered, this, [this] { RunCommand(ResultsCmd::Stack); });
    addAction(stack);
    m_actions[ResultsCmd::Stack] = stack;
}

void FormResults::CreateControls()
{
    // All children are placed by hand in LayoutControls; the filter on the client calls it on each
    // resize.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    auto* view = new CResultsTableView(m_client);
    // The view reads selected rows from the list in selectionCommand.
    view->SetList(&m_list);
    m_view = view;
    m_view->setObjectName(QStringLiteral("list"));
    m_model = new CResultsModel(m_list, m_view);
    m_header = new CResultsHeader(m_list, m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    // The list holds the selection; the model the view made for itself goes.
    QItemSelectionModel* made = m_view->selectionModel();
    // Mirrors the list's selection into the view and reports changes with listSelectionChanged.
    m_selection = new CResultsSelectionModel(m_list, m_model, m_view);
    m_view->setSelectionModel(m_selection);
    delete made;
    m_view->setItemDelegate(new CResultsDelegate(m_list, m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    // Rows of one height: the header keeps no size of its own for each of 200,000 rows.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The context menu comes from the right button's release and the menu keys in eventFilter
    // instead.
    m_view->setContextMenuPolicy(Qt::PreventContextMenu);
    // The viewport's filter gets the clicks, the view's the keys.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    connect(m_selection, &CResultsSelectionModel::listSelectionChanged, this, &FormResults::OnViewSelectionChanged);
    // A change of the current row goes to the list's focus row unless the window is pushing its
    // own selection, when the list holds it already.
    connect(m_selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!m_bSelecting)
            m_list.SetFocusRow(current.isValid() ? current.row() : -1);
    });
    // The widths follow the user's changes of the columns (a drag, Align Columns).
    connect(m_header, &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        const int32_t number = m_list.ColumnNumberAt(index);
        // Widths set while the model resets or ApplyColumnWidths runs are not written back; widths
        // are kept by column number, not by position.
        if (!m_bResetting && number >= 0)
            m_settings.ColumnWidths[number] = size;
    });
    // A header click lets the list choose the sort from that column, then the rows are sorted
    // again.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int index) {
        m_list.ChooseColumn(index);
        OnUpdateResultsList(true);
    });
    // Enter and double-click do nothing.

    auto* placeholder = new QLabel(QStringLiteral("[PREVIEW PANE]"), m_client);
    placeholder->setAlignment(Qt::AlignCenter);
    m_preview = new cwbPreviewPaneClass(m_client);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->CreateFromPlaceholder(placeholder);

    auto* barPlace = new QWidget(m_client);
    m_splitter = new CySplitterWnd(m_client);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->SubclassPlaceholder(m_client, barPlace, static_cast<int>(kSplitterId));
    // kPaneMinimum is the least height each pane keeps when the bar is dragged.
    m_splitter->SetPaneMinimums(kPaneMinimum, kPaneMinimum);
    m_splitter->AddTopPane(m_view);
    m_splitter->AddBottomPane(m_preview);
    connect(m_splitter, &CSplitterBar::moved, this, &FormResults::OnSplitterMoved);

    m_statusBar = new CStatusBarEx(m_client);
    m_statusBar->setObjectName(QStringLiteral("status"));
    m_statusBar->AddPane(4, 0x08000100, 0, 0, false);
    m_statusBar->AddPane(5, 0, 1, 0, true);
    m_statusBar->SetTextFont(13, false, false, false, false, QStringLiteral("Tahoma"));
    m_statusBar->SetPaneTip(4, u"Scan Info");
    m_statusBar->SetPaneTip(5, u"Messages");
    // The first pane starts with "Ready."
    ShowReady();

    // With the preview off the bar is hidden and the pane takes no focus; LayoutControls hides the
    // pane itself.
    if (m_settings.ShowPreviewPane != 1) {
        m_splitter->hide();
        m_preview->setFocusPolicy(Qt::NoFocus);
    }
}

void FormResults::PlaceWindow()
{
    // The stored corner is the frame's (the title bar's), as move() places a window; the size is
    // the client area's.
    PlaceOnWorkArea(*this,
                    {m_settings.WindowLeft, m_settings.WindowTop, m_settings.WindowWidth, m_settings.WindowHeight},
                    QSize(kMinimumWidth, kMinimumHeight));
    // 1 is minimised, 2 maximised, anything else normal; closeEvent stores the same codes.
    if (m_settings.WindowState == 1)
        setWindowState(Qt::WindowMinimized);
    else if (m_settings.WindowState == 2)
        setWindowState(Qt::WindowMaximized);
}

// --- Settings-backed looks ---------------------------------------------------------------------

void FormResults::ApplyTextSize()
{
    // The text size level maps to a pixel height through the program's table; pixel sizes below 1
    // become 1.
    const int height = GetFontSizeForLevel(m_settings.TextSize, theApp.m_FontSizes);
    QFont font(Q(theApp.m_strResultsFontName.empty() ? u"Tahoma" : theApp.m_strResultsFontName));
    font.setPixelSize(std::max(1, height));
    font.setWeight(QFont::Normal);
    // The model gets a struck-through copy for rows that have been acted on.
    QFont strikeOut = font;
    strikeOut.setStrikeOut(true);
    m_view->setFont(font);
    m_model->SetFonts(font, strikeOut);
    // The header keeps the same font whatever the text size.
    m_header->setFont(MakeProgramFont(-13, 400, false, false, false, QStringLiteral("Tahoma")));
    // Rows are 4 pixels taller than the font, at least 18: a font 15 high gives 19, one 12 high
    // gives 18.
    m_view->verticalHeader()->setDefaultSectionSize(std::max(18, QFontMetrics(font).height() + 4));
    // The text size commands' checks follow the new level.
    RefreshCommandStates();
}

void FormResults::ApplyGridLines()
{
    m_view->setShowGrid(m_settings.ViewGridLines == 1);
    RefreshCommandStates();
}

void FormResults::ApplyColumnWidths()
{
    // The caller's flag is restored rather than cleared, so a call made while resetting leaves it
    // set.
    const bool resetting = m_bResetting;
    m_bResetting = true;
    for (int index = 0; index < m_model->columnCount(); ++index) {
        const int32_t number = m_list.ColumnNumberAt(index);
        // Columns without a column number are left as they are; negative stored widths become 0.
        if (number >= 0)
            m_header->resizeSection(index, std::max(0, m_settings.ColumnWidths[number]));
    }
    m_bResetting = resetting;
}

void FormResults::FitColumnsWithoutWidths()
{
    // The list spans the window; the window has its size already, or will have the stored one.
    const int windowWidth = width() > 0 && testAttribute(Qt::WA_Resized) ? width() : m_settings.WindowWidth;
    const int scrollBar = m_view->verticalScrollBar() != nullptr ? m_view->verticalScrollBar()->sizeHint().width() : 0;
    // What the shown columns leave free: for a window 800 wide, a 17-pixel scroll bar and 1-pixel
    // frames, 781, less each shown column's current width.
    int32_t freeWidth = windowWidth - scrollBar - 2 * m_view->frameWidth();
    std::vector<int32_t> numbers, defaults, contents;
    for (int index = 0; index < m_model->columnCount(); ++index) {
        const int32_t number = m_list.ColumnNumberAt(index);
        if (number < 0)
            continue;
        // Every shown column counts against the free width, those about to be fitted at their
        // default widths.
        freeWidth -= m_settings.ColumnWidths[number];
        // Only columns without a stored width are fitted; once fitted they count as stored, so a
        // later call fits only newly shown columns.
        if (m_settings.ColumnWidthStored[number])
            continue;
        numbers.push_back(number);
        defaults.push_back(m_settings.ColumnWidths[number]);
        // Public as the item view's; the table measures the rows with their fonts.
        contents.push_back(static_cast<const QAbstractItemView*>(m_view)->sizeHintForColumn(index));
    }
    // Nothing to fit: the widths stay as they are.
    if (numbers.empty())
        return;
    const std::vector<int32_t> widths = OpeningColumnWidths(defaults, contents, freeWidth);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // widths is read in the order the columns were gathered.
        m_settings.ColumnWidths[numbers[i]] = widths[i];
        m_settings.ColumnWidthStored[numbers[i]] = true;
    }
    ApplyColumnWidths();
}

// --- Rows and selection ------------------------------------------------------------------------

void FormResults::ShowRows()
{
    // The scroll position is kept across the model reset.
    const int scroll = m_view->verticalScrollBar() != nullptr ? m_view->verticalScrollBar()->value() : 0;
    // While set, the view's current-row and selection changes are not taken as the user's.
    m_bSelecting = true;
    // While set, the sections' changes during the reset are not written into the stored widths.
    m_bResetting = true;
    m_model->Reset();
    m_bResetting = false;
    ApplyColumnWidths();
    m_bSelecting = false;
    PushSelectionToView();
    m_view->verticalScrollBar()->setValue(scroll);
    // The header is repainted so it shows the current sort.
    m_header->viewport()->update();
}

void FormResults::PushSelectionToView()
{
    // Selecting rows never scrolls the list; moving to a row scrolls it into view by itself.
    const int scroll = m_view->verticalScrollBar()->value();
    m_bSelecting = true;
    // The view's selection is rebuilt from the list's.
    m_selection->TakeListSelection();
    const int32_t focus = m_list.FocusRow();
    if (focus >= 0)
        m_selection->setCurrentIndex(m_model->index(focus, 0), QItemSelectionModel::NoUpdate);
    else
        m_selection->clearCurrentIndex(); // an arrow key goes to the first row
    m_view->viewport()->update();
    m_view->verticalScrollBar()->setValue(scroll);
    m_bSelecting = false;
}

void FormResults::OnViewSelectionChanged()
{
    m_view->viewport()->update();
    // Changes the window made itself stop here; the caller updates the rest.
    if (m_bSelecting)
        return;
    // The user chose rows before the first sort ended: they stay chosen.
    m_bSelectFirstRow = false;
    UpdateSelectionState();
}

void FormResults::SelectRowsForTest(const std::vector<int32_t>& rows)
{
    // Goes through the view's selection model as a user's selection would, so listSelectionChanged
    // follows; an empty list of rows clears the selection.
    QItemSelection selection;
    for (const int32_t row : rows)
        selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FormResults::UpdateSelectionState()
{
    RefreshCommandStates();
    UpdateStatusText();
    UpdatePreview();
}

void FormResults::UpdateStatusText()
{
    m_statusBar->SetPaneText(1, m_list.StatusText());
}

void FormResults::UpdatePreview()
{
    // The decision depends on the list's selection and on whether the pane is shown.
    const STR_PREVIEW_DECISION decision = DecidePreview(m_list, m_settings.ShowPreviewPane == 1);
    // Nothing leaves the pane showing what it showed.
    if (decision.kind == STR_PREVIEW_DECISION::Kind::Nothing)
        return;
    // The placeholder goes in first, then the file, a blank page or the summary.
    m_preview->SetBodyHtml(kPreviewPlaceholderHtml, 1);
    switch (decision.kind) {
    case STR_PREVIEW_DECISION::Kind::File: m_preview->Navigate(decision.path); break;
    case STR_PREVIEW_DECISION::Kind::Blank: m_preview->Navigate(u"about:blank"); break;
    // Any other kind shows the scan's summary.
    default: m_preview->SetBodyHtml(m_strSummaryHtml, 1); break;
    }
}

STR_RESULTS_VIEW_STATE FormResults::ViewState() const
{
    return {m_settings.ViewGridLines == 1, m_settings.ShowPreviewPane == 1, m_settings.TextSize};
}

void FormResults::RefreshCommandStates()
{
    // Each state goes to the menu or key action with its id and to every toolbar button with that
    // id.
    for (const STR_COMMAND_STATE& state : ResultsCommandStates(m_list, ViewState())) {
        if (QAction* action = Action(state.id)) {
            action->setEnabled(state.enabled);
            action->setChecked(state.checked);
        }
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttonIds[i] != state.id)
                continue;
            m_buttons[i]->setEnabled(state.enabled);
            // Only toggle buttons show a check; separators are never touched, their id -1.
            if (m_buttons[i]->isCheckable())
                m_buttons[i]->setChecked(state.checked);
        }
    }
}

void FormResults::OnUpdateResultsList(bool sortAgain)
{
    // A sort started apart returns at once; its answer shows the rows.
    if (sortAgain && StartSort()) {
        // The sort goes on apart; the header shows its column already, the rows follow.
        m_header->viewport()->update();
        RefreshCommandStates();
        return;
    }
    // No sort, or a short list sorted on the spot: shown now.
    ShowRows();
    UpdateSelectionState();
    // Only after a sort does the selection move into view.
    if (sortAgain)
        ScrollToSelection();
}

void FormResults::ScrollToSelection()
{
    // The row the keyboard is on when it is selected, else the first selected row: the one the
    // preview shows when a single row is selected.
    int32_t row = m_list.FocusRow();
    if (row < 0 || !m_list.IsSelected(row))
        row = m_list.GetFirstSelectedRow();
    if (row < 0)
        return;
    // Only up or down: the columns stay where the user scrolled them.
    const int sideways = m_view->horizontalScrollBar()->value();
    // EnsureVisible may scroll sideways too, hence the restore.
    m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
    m_view->horizontalScrollBar()->setValue(sideways);
}

// --- Commands ----------------------------------------------------------------------------------

void FormResults::RunCommand(int32_t id)
{
    using namespace ResultsCmd;
    const auto sortBy = [this](int32_t key) {
        // A hidden size, priority or status column carries this number and is never sorted on.
        if (key == kHiddenColumn)
            return;
        m_list.m_nSortKey = key;
        OnUpdateResultsList(true);
    };
    // Text size commands are recognised first; TextSizeLevelFor gives a level only for them.
    const int32_t level = TextSizeLevelFor(id, m_settings.TextSize);
    if (level >= 0) {
        m_settings.TextSize = level;
        ApplyTextSize();
        return;
    }
    switch (id) {
    case Refresh: m_model->Redraw(); m_view->viewport()->update(); break;
    // Closed in a later turn of the event loop, after the trigger's handler has refreshed the
    // command states.
    case Close: QTimer::singleShot(0, this, &QWidget::close); break;
    case GridLines:
        m_settings.ViewGridLines = m_settings.ViewGridLines == 1 ? 0 : 1;
        ApplyGridLines();
        break;
    case AlignColumns:
        m_view->setFocus();
        // Each resized section reports through sectionResized, so the fitted widths are kept.
        m_view->resizeColumnsToContents();
        break;
    case ShowSize: ToggleColumn(ColumnSize); break;
    case ShowPriority: ToggleColumn(ColumnPriority); break;
    case ShowStatus: ToggleColumn(ColumnStatus); break;
    case SortMailfolder: sortBy(ColumnMailfolder); break;
    case SortFrom: sortBy(ColumnFrom); break;
    case SortSubject: sortBy(ColumnSubject); break;
    case SortTo: sortBy(ColumnTo); break;
    case SortDate: sortBy(ColumnDate); break;
    case SortSize: sortBy(m_list.m_nSizeColumn); break;
    case SortPriority: sortBy(m_list.m_nPriorityColumn); break;
    case SortStatus: sortBy(m_list.m_nStatusColumn); break;
    case SortAscending:
        // 0 sorts ascending, 1 descending.
        m_list.m_nSortOrder = 0;
        OnUpdateResultsList(true);
        break;
    case SortDescending:
        m_list.m_nSortOrder = 1;
        OnUpdateResultsList(true);
        break;
    case ExpandSelected:
    case CollapseSelected:
        // Only in a grouped list, and only the group of the first selected row.
        if (m_list.m_bGrouped && m_list.GetFirstSelectedRow() >= 0) {
            if (id == ExpandSelected)
                m_list.ExpandGroup(m_list.GetFirstSelectedRow());
            else
                m_list.CollapseGroup(m_list.GetFirstSelectedRow());
            OnUpdateResultsList(false);
        }
        break;
    case ExpandAll:
    case CollapseAll:
        if (m_list.m_bGrouped) {
            // Painting stops while every group changes and starts again once the rows are shown.
            m_view->setUpdatesEnabled(false);
            if (id == ExpandAll)
                m_list.ExpandAll();
            else
                m_list.CollapseAll();
            OnUpdateResultsList(false);
            m_view->setUpdatesEnabled(true);
        }
        break;
    case PreviousDuplicate:
    case PreviousOriginal:
    case PreviousHighlighted:
    case PreviousMessage:
    case NextDuplicate:
    case NextOriginal:
    case NextHighlighted:
    case NextMessage:
        // MoveTo moves the focus and selection in the list; the view follows only when it did
        // move.
        if (m_list.MoveTo(id)) {
            PushSelectionToView();
            m_view->scrollTo(m_model->index(m_list.FocusRow(), 0));
            UpdateSelectionState();
        }
        break;
    case SelectDuplicates:
    case SelectOriginals:
    case SelectHighlighted:
    case SelectNone:
    case SelectAll: {
        // SelectNone, and any id not named, select nothing.
        const SelectKind kind = id == SelectAll           ? SelectKind::All
                                : id == SelectHighlighted ? SelectKind::Highlighted
                                : id == SelectDuplicates  ? SelectKind::Duplicates
                                : id == SelectOriginals   ? SelectKind::Originals
                                                          : SelectKind::None;
        m_list.SelectByKind(kind);
        PushSelectionToView();
        UpdateSelectionState();
        break;
    }
    case PreviewPane: TogglePreviewPane(); break;
    case Delete:
    case Mark:
    case ToggleHighlight:
        // The window is passed in; the selected rows stay and are shown again without a sort.
        m_list.ApplyToSelection(id, *this, theApp.m_bAllowMarkOriginals);
        OnUpdateResultsList(false);
        break;
    case ResultsCmd::Stack: Stack(); break;
    // Ids this window has no case for do nothing.
    default: break;
    }
}

void FormResults::ToggleColumn(int32_t number)
{
    if (m_list.IsColumnShown(number)) {
        // The width is written to the settings before the column goes, so showing it again finds
        // it.
        WriteSettingNumber(theApp.m_Settings, kResultsSection, ColumnWidthKey(number), m_settings.ColumnWidths[number]);
        // HideColumn tells whether the rows must be sorted again.
        const bool sortDue = m_list.HideColumn(number);
        OnUpdateResultsList(sortDue);
    } else {
        m_list.ShowColumn(number);
        OnUpdateResultsList(false);
        // Fits only a column that has no stored width.
        FitColumnsWithoutWidths();
    }
    // The settings take the list's column flags, which closeEvent writes out.
    m_settings.ShowColumnSize = m_list.m_bShowColumnSize ? 1 : 0;
    m_settings.ShowColumnPriority = m_list.m_bShowColumnPriority ? 1 : 0;
    m_settings.ShowColumnStatus = m_list.m_bShowColumnStatus ? 1 : 0;
    RefreshCommandStates();
}

void FormResults::TogglePreviewPane()
{
    if (m_settings.ShowPreviewPane == 1) {
        m_splitter->hide();
        m_settings.ShowPreviewPane = 0;
        m_preview->setFocusPolicy(Qt::NoFocus);
        // A hidden pane gets the placeholder, so nothing keeps loading in it.
        m_preview->SetBodyHtml(kPreviewPlaceholderHtml, 1);
    } else {
        m_splitter->show();
        // The list keeps the keys when the pane appears.
        m_view->setFocus();
        m_settings.ShowPreviewPane = 1;
        m_preview->setFocusPolicy(Qt::StrongFocus);
    }
    RefreshCommandStates();
    // Written at once, not only when the window closes.
    WriteSettingNumber(theApp.m_Settings, kResultsSection, u"ShowPreviewPane", m_settings.ShowPreviewPane);
    // Laid out before the preview is decided, so the pane already has its place.
    LayoutControls();
    UpdatePreview();
}

void FormResults::Stack()
{
    // A maximised or minimised window is restored first, so it can be placed.
    showNormal();
    StackOnWorkArea(*this);
}

void FormResults::ShowMenuHelp(int32_t id)
{
    const std::u16string help = ResultsMenuHelp(id, m_list, ViewState());
    // A command without help puts "Ready." back.
    if (help.empty()) {
        ShowReady();
        return;
    }
    m_statusBar->SetPaneText(0, help);
    m_statusBar->SetPaneIcon(0, LoadIconResource(kInfoIcon, 16, 16));
}

void FormResults::ShowReady()
{
    m_statusBar->SetPaneText(0, u"Ready.");
    m_statusBar->SetPaneIcon(0, QIcon());
}

void FormResults::RecheckFiles()
{
    const auto exists = [](const std::u16string& path) { return FileExists(path); };
    // A short list is looked at on the spot.
    if (m_list.RowCount() < m_nRowsDoneApart) {
        if (!m_list.RecheckFiles(exists).empty())
            m_model->Redraw();
        return;
    }
    // The files are looked at apart, one check at a time; the rows take the answer here.
    if (m_bChecking)
        return;
    m_bChecking = true;
    auto check = std::make_shared<const STR_RESULTS_FILE_CHECK>(m_list.MakeFileCheck());
    // The worker holds its own share of the stop flag, which the destructor sets, so the check
    // ends at its next step after the window has gone.
    RunApart<std::vector<uint8_t>>([check, exists, stop = m_stopWork] { return CheckResultsFiles(*check, exists, stop.get()); },
                                   [this, check](std::vector<uint8_t> found) {
                                       m_bChecking = false;
                                       // TakeFileCheck gives the rows whose state changed; the
                                       // list is redrawn only when there are some.
                                       if (!m_list.TakeFileCheck(*check, found).empty())
                                           m_model->Redraw();
                                   });
}

void FormResults::OnSplitterMoved(int distance, int controlId)
{
    // Moves of any other bar are ignored.
    if (controlId != static_cast<int>(kSplitterId))
        return;
    // The bar's top moves by the distance dragged: a top of 300 moved by 25 becomes 325.
    m_settings.SplitterTop += distance;
    WriteSettingNumber(theApp.m_Settings, kResultsSection, u"SplitterTop", m_settings.SplitterTop);
    LayoutControls();
    // The panes are repainted in their new places.
    m_splitter->RepaintPanes(true);
}

// --- Mark and Delete through the program ----------------------------------------------------------

void FormResults::CloseMessageWindows()
{
    // The host's functions may be empty; closing then does nothing.
    if (m_host.CloseMessageWindows)
        m_host.CloseMessageWindows();
}

int32_t FormResults::MarkMessage(const STR_FILE_ITEM& item)
{
    // Without the host's function nothing is marked and 0 is returned.
    return m_host.MarkMessage ? m_host.MarkMessage(item) : 0;
}

int32_t FormResults::DeleteMessage(const STR_FILE_ITEM& item)
{
    // Without the host's function nothing is deleted and 0 is returned.
    return m_host.DeleteMessage ? m_host.DeleteMessage(item) : 0;
}

void FormResults::ActionProgress(size_t done, size_t total, bool marking)
{
    // A long run keeps the window painted and tells how far it is, a few times a second; the
    // user's input waits until the run has ended.
    constexpr auto kProgressInterval = std::chrono::milliseconds(100);
    const auto now = std::chrono::steady_clock::now();
    // The first message of a run starts the clock.
    if (done == 1)
        m_actionsShown = now;
    // At most one update per 100 milliseconds, but the last message is always shown: 1000 messages
    // over two seconds give about 20 updates and the final one.
    if (now - m_actionsShown < kProgressInterval && done != total)
        return;
    m_actionsShown = now;
    // Shown in one paint with the rows the run changed: in a window with a web view each paint
    // composes and shows a picture of the whole window.
    m_statusBar->SetPaneText(0, ActionProgressText(done, total, marking), true);
    m_statusBar->SetPaneIcon(0, QIcon(), true); // a count, not the help of the command that started it
    // Paints and timers run, while keys and clicks wait for the run's end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FormResults::SetStatusText(const std::u16string& text)
{
    m_statusBar->SetPaneText(0, text);
}

void FormResults::ActionsEnded(size_t acted, bool marking)
{
    // Changes are committed through the host before the result is shown.
    if (m_host.CommitChanges)
        m_host.CommitChanges();
    // The rows stay in the list, struck through or read: the line says what was done.
    m_statusBar->SetPaneText(0, ActionResultText(acted, marking));
    m_statusBar->SetPaneIcon(0, QIcon());
}

void FormResults::ActionsRefused(size_t refused, size_t asked, bool marking)
{
    // No details for a refusal of several messages.
    ShowWarning(RefusedActionsText(refused, asked, marking), std::u16string());
}

void FormResults::RefuseOriginal(const STR_FILE_ITEM& item, bool marking)
{
    // A single refused original comes with fixed details.
    ShowWarning(RefusalText(item, marking), kRefusalDetails);
}

void FormResults::ShowWarning(const std::u16string& text, const std::u16string& details)
{
    STR_INFO_BOX box;
    box.Text = text;
    box.Details = details;
    box.Caption = u"Warning";
    box.Icon1 = 129;
    // The box is owned by this window's native handle.
    box.Parent = static_cast<uintptr_t>(winId());
    box.Kind = 0;
    theApp.ShowInfoBox(box);
    // The keys go on to this window, even where nothing hands the activation back after the box.
    activateWindow();
}

// --- Toolbar -------------------------------------------------------------------------------------

void FormResults::OnUpdateToolbar(bool rebuild)
{
    // The previous buttons are deleted each time, so rebuilding leaves no stale ones.
    while (!m_buttons.empty()) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    // m_buttonIds stays parallel to m_buttons, one id for each button.
    m_buttonIds.clear();
    m_nToolbarHeight = kToolbarHeight;
    const QFont font = MakeProgramFont(-12, 400, false, false, false, QStringLiteral("Tahoma"));
    bool first = true;
    // One button per entry of the program's table, in its order; an id of -1 makes a separator.
    for (const STR_TOOLBAR_BUTTON& entry : theApp.m_ToolbarButtons) {
        auto* button = new CToolbarButton(m_client);
        if (entry.CommandId == -1) {
            button->setObjectName(QStringLiteral("separator"));
            // Checked and disabled: the look CToolbarButton draws as a separator.
            button->setCheckable(true);
            button->setChecked(true);
            button->setEnabled(false);
            button->setFocusPolicy(Qt::NoFocus);
        } else {
            button->setObjectName(QStringLiteral("button%1").arg(entry.CommandId));
            QString caption = Q(entry.Caption);
            // Captions from the table may break lines with CR LF; only LF is kept.
            caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const STR_RESULTS_ICON icon = ResultsMenuIconFor(entry.CommandId, entry.IconWidth, entry.IconHeight);
            button->setIcon(LoadIconResource(icon.resource, icon.width, icon.height));
            button->setIconSize(QSize(icon.width, icon.height));
            if (entry.ShowText != 0) {
                button->setText(caption);
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            } else {
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
            button->setFont(font);
            button->setAutoRaise(true);
            // Only entries whose IsToggle is exactly 1 can be checked.
            button->setCheckable(entry.IsToggle == 1);
            button->setToolTip(Q(entry.ToolTip));
            // Only the first real button takes the focus, so Tab reaches the toolbar once.
            button->setFocusPolicy(first ? Qt::StrongFocus : Qt::NoFocus);
            first = false;
            const int32_t id = entry.CommandId;
            connect(button, &QToolButton::clicked, this, [this, id] {
                RunCommand(id);
                // A click toggles a checkable item by itself: the window's state decides.
                RefreshCommandStates();
            });
        }
        button->show();
        m_buttons.push_back(button);
        m_buttonIds.push_back(entry.CommandId);
    }
    // With no buttons the toolbar takes no height.
    if (theApp.m_ToolbarButtons.empty())
        m_nToolbarHeight = 0;
    // The new buttons take the window's state at once.
    RefreshCommandStates();
    // A rebuild lays out at once; the first build waits for the client's resize.
    if (rebuild)
        LayoutControls();
}

// --- Layout and events ---------------------------------------------------------------------------

void FormResults::LayoutControls()
{
    // Resizes can come before every control exists; nothing is placed until they all do.
    if (m_client == nullptr || m_view == nullptr || m_preview == nullptr || m_statusBar == nullptr ||
        m_splitter == nullptr)
        return;
    std::vector<int32_t> widths;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        widths.push_back(m_buttonIds[i] == -1 ? -1 : m_buttons[i]->sizeHint().width());
    const bool shown = m_settings.ShowPreviewPane == 1;
    const STR_RESULTS_LAYOUT layout =
        LayoutResults(m_client->width(), m_client->height(), m_nToolbarHeight, widths, m_settings.SplitterTop, shown);
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(ToQRect(layout.buttons[i]));
    m_statusBar->setGeometry(ToQRect(layout.status));
    m_splitter->setGeometry(ToQRect(layout.bar));
    m_view->setGeometry(ToQRect(layout.list));
    m_preview->setGeometry(ToQRect(layout.preview));
    // The pane is hidden with the setting as well as the bar.
    m_preview->setVisible(shown);
}

bool FormResults::event(QEvent* event)
{
    // The program posts these events to every results window when its toolbar table or its
    // messages change.
    if (event->type() == UiUpdateToolbarEvent()) {
        OnUpdateToolbar(true);
        return true;
    }
    if (event->type() == UiUpdateResultsListEvent()) {
        OnUpdateResultsList(false);
        return true;
    }
    return QMainWindow::event(event);
}

bool FormResults::eventFilter(QObject* watched, QEvent* event)
{
    // The client's resizes lay out the controls; the event still goes on.
    if (watched == m_client && event->type() == QEvent::Resize)
        LayoutControls();
    // Until the list exists there is nothing more to filter.
    if (m_view == nullptr)
        return QMainWindow::eventFilter(watched, event);
    // On the release, once selectionCommand has settled the selection for the click.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            OnListClicked(mouse->position().toPoint());
        if (mouse->button() == Qt::RightButton)
            ShowContextMenu(mouse->globalPosition().toPoint());
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Menu key or Shift+F10 opens the message menu at the first selected row's top, at the
        // list's left edge.
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier) != 0);
        if (menuKey) {
            const int32_t row = m_list.GetFirstSelectedRow();
            if (row >= 0) {
                const QRect rect = m_view->visualRect(m_model->index(row, 0));
                ShowContextMenu(m_view->viewport()->mapToGlobal(QPoint(0, rect.top())));
            }
            // Consumed even when no row is selected and no menu opens.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true; // Enter does nothing
    }
    return QMainWindow::eventFilter(watched, event);
}

void FormResults::OnListClicked(const QPoint& viewportPos)
{
    const QModelIndex index = m_view->indexAt(viewportPos);
    // Only the Mailfolder column of a grouped list has group marks.
    if (!index.isValid() || m_list.ColumnNumberAt(index.column()) != ColumnMailfolder || !m_list.m_bGrouped)
        return;
    const QRect rect = m_view->visualRect(index);
    // The group mark: 12 pixels drawn 2 pixels from the cell's left edge.
    if (viewportPos.x() < rect.left() || viewportPos.x() > rect.left() + 2 + kGroupMarkSize)
        return;
    // Duplicates carry no mark; only an original's row opens or closes its group.
    if (m_list.m_Rows[static_cast<size_t>(index.row())].IsDuplicate != 0)
        return;
    // Rows are shown again without a sort.
    m_list.ToggleGroup(index.row());
    OnUpdateResultsList(false);
}

void FormResults::ShowContextMenu(const QPoint& globalPos)
{
    // No menu without a selection or without the message menu.
    if (m_list.SelectedCount() == 0 || m_messageMenu == nullptr)
        return;
    // Opens without waiting, so the window's event loop goes on.
    m_messageMenu->popup(globalPos);
}

void FormResults::closeEvent(QCloseEvent* event)
{
    // The settings are written and the window taken off the open ones only once, however often
    // close is asked.
    if (!m_bClosed) {
        m_bClosed = true;
        m_settings.SortOrder = m_list.m_nSortOrder;
        m_settings.SortKey = m_list.m_nSortKey;
        m_settings.ShowColumnSize = m_list.m_bShowColumnSize ? 1 : 0;
        m_settings.ShowColumnPriority = m_list.m_bShowColumnPriority ? 1 : 0;
        m_settings.ShowColumnStatus = m_list.m_bShowColumnStatus ? 1 : 0;
        // The same codes PlaceWindow reads: 2 maximised, 1 minimised, 0 normal.
        m_settings.WindowState = isMaximized() ? 2 : isMinimized() ? 1 : 0;
        // A maximised or minimised window's normal geometry is its client area's: its frame's
        // corner lies the frame's margins above and to the left.
        const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
        const QMargins margins = FrameMargins(*this);
        // A client corner at x = 108 with an 8-pixel left margin is stored as 100.
        m_settings.WindowLeft = normal.left() - margins.left();
        m_settings.WindowTop = normal.top() - margins.top();
        m_settings.WindowWidth = normal.width();
        m_settings.WindowHeight = normal.height();
        WriteResultsSettingsOnClose(theApp.m_Settings, m_settings);
        RemoveOpenWindow(this);
        // No rechecks after closing.
        if (m_recheckTimer != nullptr)
            m_recheckTimer->stop();
    }
    // Closing is never refused; the window then deletes itself.
    event->accept();
}

FormResults* OpenResultsWindow(STR_RESULTS_INPUT input, STR_RESULTS_HOST host)
{
    // A window without a parent, deleting itself when closed; the caller does not own it.
    auto* window = new FormResults(std::move(input), std::move(host));
    window->show();
    return window;
}
