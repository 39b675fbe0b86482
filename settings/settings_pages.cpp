/*
 * Builds the Qt widgets for each settings page and ties them to a page-logic object that holds the
 * page's values. Each page class derives from CSettingsPage and passes a freshly made logic object
 * to it. Its constructor creates widgets and layouts, hands input widgets to the inherited Watch,
 * connects signals, and calls Load last. ShowValues copies logic fields into widgets and
 * ReadValues copies them back. List pages edit through logic methods (Add, Remove, Move…), then
 * rebuild their list from the logic's vector and reselect a row. CreateSettingsPage maps a
 * SettingsPageId to a page class, and FillFolderMenu turns the flat folder list into nested menus
 * for the originals page.
 */
#include "settings/settings_pages.h"

#include "controls/open_windows.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/time_picker.h"
#include "engine/prvx_app.h"
#include "settings/comparison_pages.h"
#include "settings/misc_page.h"
#include "settings/results_pages.h"
#include "settings/scanning_pages.h"
#include "system/sysinfo.h"
#include "text/shown_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <map>

namespace {

// Copies the UTF-16 code units unchanged; the size is cast because QString takes a signed length.
QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Counterpart of ToQString, used whenever widget text goes back into the logic's std::u16string
// fields.
std::u16string FromQString(const QString& text)
{
    return text.toStdU16String();
}

// Sets the object name and returns the same pointer, so a widget can be made, named and stored in
// one expression and later looked up by that name. The name is read as Latin-1, the shown texts in
// the helpers below as UTF-8.
template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Makes a radio owned by parent; it is not yet in any button group, so Group must be called to
// make a set exclusive.
QRadioButton* Radio(const char* text, const char* name, QWidget* parent)
{
    return Named(new QRadioButton(QString::fromUtf8(text), parent), name);
}

QCheckBox* Check(const char* text, const char* name, QWidget* parent)
{
    return Named(new QCheckBox(QString::fromUtf8(text), parent), name);
}

// In a dialog, an auto-default button becomes the default button when it takes focus, so Enter
// typed in a line edit could click it. Turning autoDefault off keeps Enter from adding or removing
// list entries by accident.
QPushButton* Button(const char* text, const char* name, QWidget* parent)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(text), parent), name);
    button->setAutoDefault(false);
    return button;
}

// A group of radios of which exactly one is checked; the button's id is its value.
QButtonGroup* Group(QWidget* parent, std::initializer_list<std::pair<QRadioButton*, int>> radios)
{
    // QButtonGroup is exclusive by default, so checking one radio unchecks the others. The id
    // given to addButton is what checkedId later returns, which lets pages store checkedId
    // directly as the setting's value.
    auto* group = new QButtonGroup(parent);
    for (const auto& [radio, value] : radios)
        group->addButton(radio, value);
    return group;
}

// A stored value with no matching button leaves every radio unchecked. The ReadValues methods then
// see checkedId() == -1 and fall back on a default.
void CheckValue(QButtonGroup* group, int value)
{
    if (QAbstractButton* button = group->button(value))
        button->setChecked(true);
}

// QTime rejects out-of-range fields (hour 25, minute 60) and returns an invalid time, which the
// pickers treat as having no time.
QTime ToQTime(const STR_TIME_OF_DAY& time)
{
    return QTime(time.hour, time.minute, time.second);
}

STR_TIME_OF_DAY FromQTime(const QTime& time)
{
    // An invalid or null time, such as the picker with no time set, becomes a value-initialized
    // STR_TIME_OF_DAY instead of being converted field by field.
    return time.isValid() ? STR_TIME_OF_DAY{time.hour(), time.minute(), time.second()} : STR_TIME_OF_DAY{};
}

CTimePicker* TimePicker(const char* name, QWidget* parent)
{
    return Named(new CTimePicker(parent), name);
}

// The validator accepts only digits, including the empty string, so no sign, space or separator
// can be typed. Together with the ten-character limit this bounds the text, but not its numeric
// range; the text reaches the logic as typed.
QLineEdit* NumberBox(const char* name, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaxLength(10);
    edit->setFixedWidth(80);
    return edit;
}

// A list row in the program's one-line style: the row below the last one is the first free.
void SelectRow(QListWidget* list, int row)
{
    // Rows outside 0..count-1, including the -1 that callers pass for "no selection", are ignored.
    // Example: with 3 rows, row 3 selects nothing. After a clear() this leaves the list with no
    // current row.
    if (row < 0 || row >= list->count())
        return;
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

// --- Headers and attachments ----------------------------------------------------------------

class CNameListPage final : public CSettingsPage {
public:
    // One class serves both the headers and the attachments page; kind chooses the texts and is
    // passed on to the logic, which holds the name list.
    CNameListPage(CNameListPageLogic::Kind kind, QWidget* parent)
        : CSettingsPage(std::make_unique<CNameListPageLogic>(theApp, kind), parent)
    {
        const bool headers = kind == CNameListPageLogic::Kind::Headers;
        auto* box = new QGroupBox(headers ? tr("Compare Headers") : tr("Compare Attachments"), this);
        auto* all = Radio("All", "compareAll", box);
        auto* except = Radio("All except these:", "compareAllExcept", box);
        auto* only = Radio("Only these:", "compareOnly", box);
        auto* none = Radio("None", "compareNone", box);
        // The radio ids are the logic's compare constants, so checkedId() is the value stored in
        // m_nCompare without any mapping.
        m_compare = Group(this, {{all, CompareAll}, {except, CompareAllExcept}, {only, CompareOnlyListed},
                                 {none, CompareNone}});
        m_list = Named(new QListWidget(box), "nameList");
        m_list->setToolTip(headers ? tr("Header [example: To]") : tr("Attachment [example: My Document.doc]"));
        m_name = Named(new QLineEdit(box), "nameBox");
        m_add = Button("Add", "addButton", box);
        m_update = Button("Update", "updateButton", box);
        m_remove = Button("Remove", "removeButton", box);
        auto* byLabel = new QLabel(headers ? tr("Compare headers by:") : tr("Compare attachments by:"), box);
        auto* content = Radio("Content", "criteriaContent", box);
        auto* title = Radio(headers ? "Title" : "Name", "criteriaTitle", box);
        auto* both = Radio(headers ? "Content and title" : "Content and name", "criteriaBoth", box);
        m_criteria = Group(this, {{content, CriteriaContent}, {title, CriteriaTitle}, {both, CriteriaBoth}});

        auto* grid = new QGridLayout(box);
        grid->addWidget(all, 0, 0);
        grid->addWidget(except, 1, 0);
        grid->addWidget(only, 2, 0);
        grid->addWidget(none, 3, 0);
        // The list spans rows 0–4 of columns 1–2, and row 4 gets the stretch below, so the list
        // takes any extra height while the radios stay at the top.
        grid->addWidget(m_list, 0, 1, 5, 2);
        grid->addWidget(m_name, 5, 1, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_add);
        buttons->addWidget(m_update);
        buttons->addWidget(m_remove);
        grid->addLayout(buttons, 6, 1, 1, 2);
        auto* criteria = new QHBoxLayout;
        criteria->addWidget(byLabel);
        criteria->addWidget(content);
        criteria->addWidget(title);
        criteria->addWidget(both);
        criteria->addStretch();
        grid->addLayout(criteria, 7, 0, 1, 3);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(4, 1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(box);

        // Every radio in both groups is watched; the list edits below call Touched themselves
        // instead.
        for (QAbstractButton* radio : m_compare->buttons())
            Watch(radio);
        for (QAbstractButton* radio : m_criteria->buttons())
            Watch(radio);
        // Runs on each toggle, both off and on. UpdateListEnabled reads the group's checked id
        // rather than the signal's arguments.
        connect(m_compare, &QButtonGroup::idToggled, this, [this] { UpdateListEnabled(); });
        connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        // Add first asks the logic whether the text is a valid name and shows its problem text if
        // not. Add returns false for a name already listed, and the existing row is selected
        // instead. A new name is appended, so the last row (size - 1) is selected.
        connect(m_add, &QPushButton::clicked, this, [this] {
            const std::u16string text = FromQString(m_name->text());
            if (!Names().IsListName(text)) {
                ShowSettingsProblem(Names().NotANameText(), {});
                return;
            }
            if (Names().Add(text)) {
                Touched();
                RefreshList(static_cast<int>(Names().m_Names.size()) - 1);
            } else {
                SelectRow(m_list, Names().FindRow(text)); // the name is there already
            }
        });
        // The name is only checked when a row is current. With no current row, -1 goes straight to
        // Update; when Update returns false, the page is neither touched nor refreshed.
        connect(m_update, &QPushButton::clicked, this, [this] {
            const int row = m_list->currentRow();
            if (row >= 0 && !Names().IsListName(FromQString(m_name->text()))) {
                ShowSettingsProblem(Names().NotANameText(), {});
                return;
            }
            if (Names().Update(row, FromQString(m_name->text()))) {
                Touched();
                RefreshList(row);
            }
        });
        // After removal the same index is selected, clamped to the new last row. Example: removing
        // row 4 of 5 names selects min(4, 3) = 3. Removing the only name gives min(0, -1) = -1, so
        // nothing is selected.
        connect(m_remove, &QPushButton::clicked, this, [this] {
            const int row = m_list->currentRow();
            if (Names().Remove(row)) {
                Touched();
                RefreshList(std::min(row, static_cast<int>(Names().m_Names.size()) - 1));
            }
        });
        // Load comes after every member and connection exists. Since it is called from this final
        // class's constructor, any virtual call made during it reaches this class's overrides.
        Load();
    }

protected:
    void ShowValues() override
    {
        // Radios whose stored value has no button stay unchecked; see CheckValue.
        CheckValue(m_compare, Names().m_nCompare);
        CheckValue(m_criteria, Names().m_nCriteria);
        // -1 rebuilds the list with nothing selected, which also disables Update and Remove.
        RefreshList(-1);
        UpdateListEnabled();
    }
    void ReadValues() override
    {
        // With no radio checked, compare falls back on CompareAll and criteria on 0. The names
        // themselves are already in the logic, edited there by the buttons.
        Names().m_nCompare = m_compare->checkedId() < 0 ? CompareAll : m_compare->checkedId();
        Names().m_nCriteria = static_cast<int16_t>(m_criteria->checkedId() < 0 ? 0 : m_criteria->checkedId());
    }

private:
    // The cast holds because the constructor handed the base a CNameListPageLogic.
    CNameListPageLogic& Names() { return static_cast<CNameListPageLogic&>(Logic()); }
    // Rebuilds the whole list from m_Names, so row i is always name i of the vector, which the
    // logic's row-based Update, Remove and FindRow rely on. ShownText turns each stored name into
    // its shown form.
    void RefreshList(int select)
    {
        m_list->clear();
        for (const std::u16string& name : Names().m_Names)
            m_list->addItem(ToQString(ShownText(name)));
        SelectRow(m_list, select);
        UpdateButtons();
    }
    void UpdateButtons()
    {
        // Update and Remove act on one row, so they are enabled only while exactly one item is
        // selected.
        const bool one = m_list->selectedItems().size() == 1;
        m_update->setEnabled(one);
        m_remove->setEnabled(one);
    }
    void UpdateListEnabled()
    {
        // The logic decides from the compare id which choices use the list, and the list is greyed
        // out for the others.
        m_list->setEnabled(CNameListPageLogic::ListEnabled(m_compare->checkedId()));
    }

    QButtonGroup* m_compare;
    QButtonGroup* m_criteria;
    QListWidget* m_list;
    QLineEdit* m_name;
    QPushButton* m_add;
    QPushButton* m_update;
    QPushButton* m_remove;
};

// --- Message text ---------------------------------------------------------------------------

class CMessageTextPage final : public CSettingsPage {
public:
    // Page for how message text is compared: trimming, which alternative part to use, and what to
    // do with messages lacking a Message-Id.
    explicit CMessageTextPage(QWidget* parent)
        : CSettingsPage(std::make_unique<CMessageTextPageLogic>(theApp), parent)
    {
        auto* standard = new QGroupBox(tr("Message Text (Standard Comparison)"), this);
        m_leading = Check("Leading empty lines, tabs and space characters", "trimLeading", standard);
        m_trailing = Check("Trailing empty lines, tabs and space characters", "trimTrailing", standard);
        auto* plain = Radio("Plain text part", "partsPlain", standard);
        auto* html = Radio("HTML part", "partsHtml", standard);
        auto* allParts = Radio("All parts", "partsAll", standard);
        // Ids are the logic's text-part constants, stored as they are in m_nTextParts.
        m_parts = Group(this, {{plain, TextPartsPlain}, {html, TextPartsHtml}, {allParts, TextPartsAll}});
        auto* standardLayout = new QVBoxLayout(standard);
        standardLayout->addWidget(new QLabel(tr("Do not compare:"), standard));
        standardLayout->addWidget(m_leading);
        standardLayout->addWidget(m_trailing);
        auto* alternatives = new QLabel(
            tr("When the message contains two alternative text versions (formatting-wise), compare:"), standard);
        alternatives->setWordWrap(true);
        standardLayout->addSpacing(8);
        standardLayout->addWidget(alternatives);
        standardLayout->addWidget(plain);
        standardLayout->addWidget(html);
        standardLayout->addWidget(allParts);

        auto* light = new QGroupBox(tr("Alternative Criteria (Light Comparison)"), this);
        auto* exclude = Radio("Exclude from comparison", "excludeWithoutId", light);
        auto* compareText = Radio("Compare message text instead", "compareTextWithoutId", light);
        // Ids 0 and 1 are stored directly as m_nAlternativeCriteria.
        m_alternative = Group(this, {{exclude, 0}, {compareText, 1}});
        auto* lightLayout = new QVBoxLayout(light);
        lightLayout->addWidget(new QLabel(tr("When the message contains no Message-Id:"), light));
        lightLayout->addWidget(exclude);
        lightLayout->addWidget(compareText);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(standard);
        layout->addWidget(light);
        layout->addStretch();
        // The casts give the braced list one element type; without them the initializer_list type
        // could not be deduced from the mixed QCheckBox and QRadioButton pointers.
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_leading), static_cast<QAbstractButton*>(m_trailing),
                                        static_cast<QAbstractButton*>(plain), static_cast<QAbstractButton*>(html),
                                        static_cast<QAbstractButton*>(allParts), static_cast<QAbstractButton*>(exclude),
                                        static_cast<QAbstractButton*>(compareText)})
            Watch(button);
        Load();
    }

protected:
    void ShowValues() override
    {
        // Plain checkboxes need no fallback; the radio groups go through CheckValue and may end up
        // with nothing checked.
        m_leading->setChecked(Text().m_bTrimLeading);
        m_trailing->setChecked(Text().m_bTrimTrailing);
        CheckValue(m_parts, Text().m_nTextParts);
        CheckValue(m_alternative, Text().m_nAlternativeCriteria);
    }
    void ReadValues() override
    {
        Text().m_bTrimLeading = m_leading->isChecked();
        Text().m_bTrimTrailing = m_trailing->isChecked();
        // With no part chosen, the value falls back on plain text. With no alternative chosen, the
        // stored value is left as it was.
        Text().m_nTextParts = static_cast<int16_t>(m_parts->checkedId() < 0 ? TextPartsPlain : m_parts->checkedId());
        if (m_alternative->checkedId() >= 0)
            Text().m_nAlternativeCriteria = static_cast<int16_t>(m_alternative->checkedId());
    }

private:
    CMessageTextPageLogic& Text() { return static_cast<CMessageTextPageLogic&>(Logic()); }

    QCheckBox* m_leading;
    QCheckBox* m_trailing;
    QButtonGroup* m_parts;
    QButtonGroup* m_alternative;
};

// --- Originals detection rules --------------------------------------------------------------

} // namespace

// Builds one submenu per account from the flat folder list. Each scannable folder becomes an
// action whose data is its FolderId, placed under the entry whose path is its parent path. Folders
// whose parent path matches no account or folder never appear.
void FillFolderMenu(QMenu* menu, const std::vector<STR_TREE_ITEM>& folders)
{
    // Children by their parent's path, in the order the folder tree read them (the list holds
    // the folder read last first).
    std::map<std::u16string, std::vector<const STR_TREE_ITEM*>> children;
    // Entries with IsScannable == 0 are taken as the top-level account menus.
    std::vector<const STR_TREE_ITEM*> accounts;
    // Strips trailing slashes and cuts at the last one. Example: "Mail/Inbox/Sub/" gives
    // "Mail/Inbox"; a path with no slash gives the empty string.
    auto parentOf = [](std::u16string path) {
        while (!path.empty() && path.back() == u'/')
            path.pop_back();
        const size_t slash = path.rfind(u'/');
        return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
    };
    // Strips trailing slashes so an entry's own path matches what parentOf yields for its
    // children: "Mail/Inbox/" and the parent of "Mail/Inbox/Sub" both become "Mail/Inbox".
    auto key = [](std::u16string path) {
        while (!path.empty() && path.back() == u'/')
            path.pop_back();
        return path;
    };
    // Walking backwards restores the order in which the tree read the folders, because the list
    // holds the last one read first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (it->IsScannable == 0)
            accounts.push_back(&*it);
        else
            children[parentOf(it->FullPath.Raw())].push_back(&*it);
    }
    // A std::function is needed because a lambda cannot name itself for the recursive call into
    // subfolders.
    std::function<void(QMenu*, const std::u16string&)> addChildren = [&](QMenu* into, const std::u16string& path) {
        const auto found = children.find(path);
        if (found == children.end())
            return;
        // A folder with subfolders shows up twice: once as a choosable action and once as a
        // submenu of the same name holding its children. The submenu's own entry carries no
        // FolderId.
        for (const STR_TREE_ITEM* folder : found->second) {
            QAction* action = into->addAction(ToQString(ShownMenuText(folder->Name)));
            action->setData(folder->FolderId);
            const std::u16string own = key(folder->FullPath.Raw());
            if (children.count(own) != 0)
                addChildren(into->addMenu(ToQString(ShownMenuText(folder->Name))), own);
        }
    };
    // The account submenu is added before its children are looked up, so an account with no
    // scannable folders under it still shows an empty submenu.
    for (const STR_TREE_ITEM* account : accounts)
    {
        // The account's folders are found by its path, which is shown nowhere.
        const std::u16string accountKey = key(account->FullPath.Raw());
        addChildren(menu->addMenu(ToQString(ShownMenuText(account->Name))), accountKey);
    }
}

namespace {

// Page for how originals are picked among duplicates: three status checkboxes and an ordered list
// of folders whose duplicates count as originals. The folder list lives in the logic and is
// changed only through its Add, Remove and Move methods.
class COriginalsRulesPage final : public CSettingsPage {
public:
    explicit COriginalsRulesPage(QWidget* parent)
        : CSettingsPage(std::make_unique<COriginalsRulesPageLogic>(theApp), parent)
    {
        auto* box = new QGroupBox(tr("Originals Detection Rules"), this);
        m_priority = Check("Higher priority", "higherPriority", box);
        m_unread = Check("Unread status", "unreadStatus", box);
        m_flagged = Check("Flagged status", "flaggedStatus", box);
        auto* text = new QLabel(tr("If Cross-Folders Comparison is turned on, and duplicates are spread across "
                                   "several folders, duplicates detected in following folders will be considered "
                                   "the originals."),
                                box);
        text->setWordWrap(true);
        m_list = Named(new QTreeWidget(box), "folderList");
        // A flat list of top-level items; without the decoration no room is kept for expand
        // arrows.
        m_list->setRootIsDecorated(false);
        m_list->setColumnCount(2);
        m_list->setHeaderLabels({tr("Folder Name"), tr("Relative Path")});
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Non-clickable headers keep the shown order equal to the logic's folder order, which the
        // row-based moves depend on.
        m_list->header()->setSectionsClickable(false);
        m_down = Button("Move Down", "moveDownButton", box);
        m_up = Button("Move Up", "moveUpButton", box);
        m_add = Button("Add", "addButton", box);
        m_remove = Button("Remove", "removeButton", box);

        auto* layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(tr("Originals always have:"), box));
        layout->addWidget(m_priority);
        layout->addWidget(m_unread);
        layout->addWidget(m_flagged);
        layout->addSpacing(6);
        layout->addWidget(text);
        layout->addWidget(m_list, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_down);
        buttons->addWidget(m_up);
        buttons->addStretch();
        buttons->addWidget(m_add);
        buttons->addWidget(m_remove);
        layout->addLayout(buttons);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(box);

        Watch(m_priority);
        Watch(m_unread);
        Watch(m_flagged);
        connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        connect(m_add, &QPushButton::clicked, this, [this] { ShowFolderMenu(); });
        connect(m_remove, &QPushButton::clicked, this, [this] {
            // Any failure to remove, such as no single selected row, leaves the list as it is;
            // after a removal nothing is selected.
            if (Rules().RemoveFolder(SelectedRow()))
                RefreshList(-1);
        });
        // Each move returns the folder's new row, or a negative value when nothing moved, which
        // Moved ignores.
        connect(m_up, &QPushButton::clicked, this, [this] { Moved(Rules().MoveFolderUp(SelectedRow())); });
        connect(m_down, &QPushButton::clicked, this, [this] { Moved(Rules().MoveFolderDown(SelectedRow())); });
        Load();
    }

    // Adds the folder as choosing it in the Add menu does.
    void AddFolder(int32_t folderId)
    {
        // A new folder is appended, so the last row is selected; when AddFolder returns false the
        // list is not rebuilt.
        if (Rules().AddFolder(folderId))
            RefreshList(static_cast<int>(Rules().Folders().size()) - 1);
    }

protected:
    void ShowValues() override
    {
        m_priority->setChecked(Rules().m_bHigherPriority);
        m_unread->setChecked(Rules().m_bUnreadStatus);
        m_flagged->setChecked(Rules().m_bFlagged);
        // -1 shows the folders with nothing selected, so Remove and the move buttons follow the
        // logic's states for no row.
        RefreshList(-1);
    }
    void ReadValues() override
    {
        Rules().m_bHigherPriority = m_priority->isChecked();
        Rules().m_bUnreadStatus = m_unread->isChecked();
        Rules().m_bFlagged = m_flagged->isChecked();
    }
    // Column widths depend on the viewport width, which is final only once the page is shown and
    // changes with each resize; both events recompute it.
    void resizeEvent(QResizeEvent* event) override
    {
        CSettingsPage::resizeEvent(event);
        SizeColumns();
    }
    void showEvent(QShowEvent* event) override
    {
        CSettingsPage::showEvent(event);
        SizeColumns();
    }

private:
    COriginalsRulesPageLogic& Rules() { return static_cast<COriginalsRulesPageLogic&>(Logic()); }
    // "Folder Name" a third of the list, "Relative Path" the rest.
    void SizeColumns()
    {
        // Example: a 450-pixel viewport gives 150 for "Folder Name"; a 120-pixel one gives max(60,
        // 40) = 60. The last column takes what is left because the tree's header stretches its
        // last section by default.
        m_list->setColumnWidth(0, std::max(60, m_list->viewport()->width() / 3));
    }
    int SelectedRow() const
    {
        // -1 unless exactly one folder is selected; the logic methods take this row as the folder
        // to act on.
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
    }
    void ShowFolderMenu()
    {
        // The menu is rebuilt from theApp.m_AllFolders each time Add is clicked, so it follows the
        // current folder list; with no folders, nothing opens.
        QMenu menu(this);
        FillFolderMenu(&menu, theApp.m_AllFolders);
        if (menu.isEmpty())
            return;
        // exec blocks until a choice is made and opens just below the Add button's left edge.
        // Dismissing the menu returns null, and only actions that carry data hold a FolderId.
        if (QAction* chosen = menu.exec(m_add->mapToGlobal(QPoint(0, m_add->height()))))
            if (chosen->data().isValid())
                AddFolder(chosen->data().toInt());
    }
    // Negative rows mean nothing moved. Focus goes back to the list so the moved row shows as
    // selected and further moves can follow.
    void Moved(int row)
    {
        if (row < 0)
            return;
        RefreshList(row);
        m_list->setFocus();
    }
    void RefreshList(int select)
    {
        // Rebuilt from Folders() each time, so row i always matches folder i of the logic.
        m_list->clear();
        for (const STR_TREE_ITEM& folder : Rules().Folders()) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, ToQString(ShownText(folder.Name)));
            // The second column is the folder's path relative to the program's store folder, as
            // the logic computes it.
            item->setText(1, ToQString(ShownText(COriginalsRulesPageLogic::RelativePath(folder, theApp.m_strStoreFolder))));
        }
        if (select >= 0 && select < m_list->topLevelItemCount()) {
            m_list->setCurrentItem(m_list->topLevelItem(select));
            m_list->scrollToItem(m_list->topLevelItem(select));
        }
        UpdateButtons();
    }
    void UpdateButtons()
    {
        // The logic decides from the selected row (or -1) which of Remove, Move Up and Move Down
        // apply. Example: the first row cannot move up.
        const auto states = Rules().ButtonStates(SelectedRow());
        m_remove->setEnabled(states.remove);
        m_up->setEnabled(states.moveUp);
        m_down->setEnabled(states.moveDown);
    }

    QCheckBox* m_priority;
    QCheckBox* m_unread;
    QCheckBox* m_flagged;
    QTreeWidget* m_list;
    QPushButton* m_down;
    QPushButton* m_up;
    QPushButton* m_add;
    QPushButton* m_remove;
};

// --- Auto-stop ------------------------------------------------------------------------------

class CAutoStopPage final : public CSettingsPage {
public:
    // Page for when scanning pauses or stops by itself: duplicate count, scanned count, time of
    // day, or elapsed hours.
    explicit CAutoStopPage(QWidget* parent) : CSettingsPage(std::make_unique<CAutoStopPageLogic>(theApp), parent)
    {
        auto* box = new QGroupBox(tr("Auto-Stop Scanning"), this);
        m_pause = Radio("pause", "autoPause", box);
        m_stop = Radio("stop", "autoStop", box);
        // The group is not kept; it only makes the two radios exclusive. ReadValues reads m_stop
        // directly.
        Group(this, {{m_pause, 0}, {m_stop, 1}});
        m_countDuplicates = Check("When number of duplicates reaches:", "countDuplicates", box);
        m_thresholdDuplicates = NumberBox("thresholdDuplicates", box);
        m_countScanned = Check("When number of scanned messages reaches:", "countScanned", box);
        m_thresholdScanned = NumberBox("thresholdScanned", box);
        m_atTime = Check("At:", "atTime", box);
        m_at = TimePicker("autoStopAt", box);
        m_afterHours = Check("After:", "afterHours", box);
        m_thresholdHours = NumberBox("thresholdHours", box);

        auto* grid = new QGridLayout(box);
        auto* first = new QHBoxLayout;
        first->addWidget(new QLabel(tr("Automatically"), box));
        first->addWidget(m_pause);
        first->addWidget(m_stop);
        first->addWidget(new QLabel(tr("scanning:"), box));
        first->addStretch();
        grid->addLayout(first, 0, 0, 1, 3);
        grid->addWidget(m_countDuplicates, 1, 0);
        grid->addWidget(m_thresholdDuplicates, 1, 1);
        grid->addWidget(m_countScanned, 2, 0);
        grid->addWidget(m_thresholdScanned, 2, 1);
        grid->addWidget(m_atTime, 3, 0);
        grid->addWidget(m_at, 3, 1);
        grid->addWidget(m_afterHours, 4, 0);
        grid->addWidget(m_thresholdHours, 4, 1);
        grid->addWidget(new QLabel(tr("hours"), box), 4, 2);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(5, 1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(box);

        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
                 m_pause, m_stop, m_countDuplicates, m_countScanned, m_atTime, m_afterHours})
            Watch(button);
        // The number boxes and the time picker are watched too, so typing into them counts as a
        // change like a checkbox click.
        Watch(m_thresholdDuplicates);
        Watch(m_thresholdScanned);
        Watch(m_thresholdHours);
        Watch(m_at);
        Load();
    }

protected:
    void ShowValues() override
    {
        const CAutoStopPageLogic& page = Page();
        (page.m_bStop ? m_stop : m_pause)->setChecked(true);
        m_countDuplicates->setChecked(page.m_bCountDuplicates);
        m_thresholdDuplicates->setText(ToQString(page.m_strThresholdDuplicates));
        m_countScanned->setChecked(page.m_bCountScanned);
        m_thresholdScanned->setText(ToQString(page.m_strThresholdScanned));
        m_atTime->setChecked(page.m_bAtTime);
        m_at->setTime(ToQTime(page.m_At));
        m_afterHours->setChecked(page.m_bAfterHours);
        m_thresholdHours->setText(ToQString(page.m_strThresholdHours));
    }
    void ReadValues() override
    {
        CAutoStopPageLogic& page = Page();
        page.m_bStop = m_stop->isChecked();
        page.m_bCountDuplicates = m_countDuplicates->isChecked();
        // Thresholds stay text; the boxes only ensure digits, and empty text is stored as empty.
        page.m_strThresholdDuplicates = FromQString(m_thresholdDuplicates->text());
        page.m_bCountScanned = m_countScanned->isChecked();
        page.m_strThresholdScanned = FromQString(m_thresholdScanned->text());
        page.m_bAtTime = m_atTime->isChecked();
        // A time the picker cannot give is stored as a default STR_TIME_OF_DAY; see FromQTime.
        page.m_At = FromQTime(m_at->time());
        page.m_bAfterHours = m_afterHours->isChecked();
        page.m_strThresholdHours = FromQString(m_thresholdHours->text());
    }

private:
    CAutoStopPageLogic& Page() { return static_cast<CAutoStopPageLogic&>(Logic()); }

    QRadioButton* m_pause;
    QRadioButton* m_stop;
    QCheckBox* m_countDuplicates;
    QLineEdit* m_thresholdDuplicates;
    QCheckBox* m_countScanned;
    QLineEdit* m_thresholdScanned;
    QCheckBox* m_atTime;
    CTimePicker* m_at;
    QCheckBox* m_afterHours;
    QLineEdit* m_thresholdHours;
};

// --- Under the hood -------------------------------------------------------------------------

class CUnderTheHoodPage final : public CSettingsPage {
public:
    // Page of three sliders whose positions are the stored values: process priority, thread
    // priority and scanning speed.
    explicit CUnderTheHoodPage(QWidget* parent)
        : CSettingsPage(std::make_unique<CUnderTheHoodPageLogic>(theApp), parent)
    {
        auto* box = Named(new QGroupBox(tr("Under the Hood"), this), "underTheHoodBox");
        auto* layout = new QVBoxLayout(box);
        // Each slider runs from 0 to its mark count minus 1. Example: process priority has 3
        // marks, so its values are 0..2.
        m_process = AddSlider(box, layout, "Process Priority:", "processPriority", {"Normal", "High", "Realtime"});
        m_threads = AddSlider(box, layout, "Threads Priority:", "threadsPriority",
                              {"Lowest", "Below Normal", "Normal", "Above Normal", "Highest"});
        m_speed = AddSlider(box, layout, "Scanning Speed:", "scanningSpeed",
                            {"Relax to the Max", "Slow", "Normal", "Fast", "Steroids"});
        layout->addStretch();
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(box);
        Load();
    }

protected:
    void ShowValues() override
    {
        // QSlider clamps values outside its range, so an out-of-range stored value shows at the
        // nearest end.
        m_process->setValue(Page().m_nProcessPriority);
        m_threads->setValue(Page().m_nThreadsPriority);
        m_speed->setValue(Page().m_nScanningSpeed);
    }
    void ReadValues() override
    {
        Page().m_nProcessPriority = m_process->value();
        Page().m_nThreadsPriority = m_threads->value();
        Page().m_nScanningSpeed = m_speed->value();
    }

private:
    CUnderTheHoodPageLogic& Page() { return static_cast<CUnderTheHoodPageLogic&>(Logic()); }

    // Adds a caption, a slider and a row of mark labels under it, and returns the slider for the
    // page to keep.
    QSlider* AddSlider(QWidget* box, QVBoxLayout* layout, const char* label, const char* name,
                       std::initializer_list<const char*> marks)
    {
        layout->addWidget(new QLabel(QString::fromUtf8(label), box));
        auto* slider = Named(new QSlider(Qt::Horizontal, box), name);
        // Example: 5 marks give range 0..4, one position per mark.
        slider->setRange(0, static_cast<int>(marks.size()) - 1);
        // A page step of 1 makes a click on the groove move by a single mark rather than jump.
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::NoTicks);
        layout->addWidget(slider);
        auto* row = new QHBoxLayout;
        int index = 0;
        for (const char* mark : marks) {
            auto* text = new QLabel(QString::fromUtf8(mark), box);
            const int last = static_cast<int>(marks.size()) - 1;
            // Each label gets an equal share of the row; the first is left-aligned, the last
            // right-aligned, and the others centred, so they line up roughly with the slider's
            // ends and inner positions.
            text->setAlignment(index == 0 ? Qt::AlignLeft : index == last ? Qt::AlignRight : Qt::AlignHCenter);
            row->addWidget(text, 1);
            ++index;
        }
        layout->addLayout(row);
        layout->addSpacing(10);
        Watch(slider);
        return slider;
    }

    QSlider* m_process;
    QSlider* m_threads;
    QSlider* m_speed;
};

// --- Schedule -------------------------------------------------------------------------------

class CSchedulePage final : public CSettingsPage {
public:
    // Page for starting with the system and scanning on chosen weekdays at one time of day.
    explicit CSchedulePage(QWidget* parent) : CSettingsPage(std::make_unique<CSchedulePageLogic>(theApp), parent)
    {
        auto* box = new QGroupBox(tr("Scan on Schedule"), this);
        m_start = Check("Start with Windows and run in the background", "startWithWindows", box);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(m_start);
        layout->addSpacing(8);
        layout->addWidget(new QLabel(tr("Automatically scan checked mailfolders on these days:"), box));
        static const char* const kDayTexts[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
        auto* days = new QGridLayout;
        // Seven days fill a four-row grid by column: row i % 4, column i / 4, so Monday–Thursday
        // make column 0 and Friday–Sunday column 1. Example: Saturday, i = 5, goes to row 1,
        // column 1. Each box's object name is its day text.
        for (size_t i = 0; i < m_days.size(); ++i) {
            m_days[i] = Check(kDayTexts[i], kDayTexts[i], box);
            days->addWidget(m_days[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
            Watch(m_days[i]);
        }
        layout->addLayout(days);
        layout->addSpacing(8);
        layout->addWidget(new QLabel(tr("At this time:"), box));
        m_time = TimePicker("scheduledTime", box);
        m_time->SetNoTimeText(tr("no time set"));
        layout->addWidget(m_time, 0, Qt::AlignLeft);
        // Without a time (none stored, or one that cannot be read) the days start no scan.
        m_noTime = Named(new QLabel(tr("No time is set: the days checked above start no scan until a time is "
                                       "set here."),
                                    box),
                         "noScheduledTime");
        m_noTime->setWordWrap(true);
        layout->addWidget(m_noTime);
        // Using m_noTime as the context disconnects the lambda when the label is destroyed. The
        // hint appears whenever the picker holds no time.
        connect(m_time, &CTimePicker::timeChanged, m_noTime,
                [this] { m_noTime->setVisible(!m_time->HasTime()); });
        layout->addStretch();
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(box);
        Watch(m_start);
        Watch(m_time);
        Load();
    }

protected:
    void ShowValues() override
    {
        // m_Days is indexed 0..6 in the same Monday-first order as the checkboxes.
        m_start->setChecked(Page().m_bStartWithWindows);
        for (size_t i = 0; i < m_days.size(); ++i)
            m_days[i]->setChecked(Page().m_Days[i]);
        // With m_bTimeSet false the picker gets a null time, which counts as no time and shows the
        // no-time text set above.
        m_time->setTime(Page().m_bTimeSet ? ToQTime(Page().m_Time) : QTime());
        // Visibility is set here too, instead of relying on timeChanged having fired during
        // setTime.
        m_noTime->setVisible(!m_time->HasTime());
    }
    void ReadValues() override
    {
        Page().m_bStartWithWindows = m_start->isChecked();
        for (size_t i = 0; i < m_days.size(); ++i)
            Page().m_Days[i] = m_days[i]->isChecked();
        // m_bTimeSet comes from the picker, and m_Time is the default value when there is none;
        // see FromQTime.
        Page().m_bTimeSet = m_time->HasTime();
        Page().m_Time = FromQTime(m_time->time());
    }

private:
    CSchedulePageLogic& Page() { return static_cast<CSchedulePageLogic&>(Logic()); }

    QCheckBox* m_start;
    std::array<QCheckBox*, 7> m_days{};
    CTimePicker* m_time;
    QLabel* m_noTime;
};

// --- Results: general -----------------------------------------------------------------------

class CResultsPage final : public CSettingsPage {
public:
    // Page for how originals appear in results, plus the summaries font. Font changes go straight
    // into the logic as they are chosen.
    explicit CResultsPage(QWidget* parent) : CSettingsPage(std::make_unique<CResultsPageLogic>(theApp), parent)
    {
        m_display = Check("Display originals", "displayOriginals", this);
        m_allowMark = Check("Allow deletion and marking of the originals", "allowMarkOriginals", this);
        m_group = Check("Group by the originals", "groupByOriginals", this);
        m_fontLabel = Named(new QLabel(tr("Summaries Font:"), this), "fontLabel");
        m_fonts = Named(new QComboBox(this), "fontCombo");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(m_display);
        auto* dependent = new QVBoxLayout;
        dependent->setContentsMargins(20, 0, 0, 0);
        dependent->addWidget(m_allowMark);
        dependent->addWidget(m_group);
        layout->addLayout(dependent);
        layout->addSpacing(12);
        layout->addWidget(m_fontLabel);
        layout->addWidget(m_fonts);
        layout->addStretch();
        Watch(m_display);
        Watch(m_allowMark);
        Watch(m_group);
        Watch(m_fonts);
        // Both dependent options make sense only while originals are displayed, so they are
        // enabled together with "Display originals".
        connect(m_display, &QCheckBox::toggled, this, [this](bool on) {
            m_allowMark->setEnabled(on);
            m_group->setEnabled(on);
        });
        // ShowValues fills the combo with clear, addItem and setCurrentIndex, which emit this
        // signal. While m_bShowing is set the change is ignored, so a selection is only passed to
        // SelectFont when the user makes it.
        connect(m_fonts, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (m_bShowing)
                return;
            Page().SelectFont(index);
            UpdateFontPreview();
        });
        Load();
    }

protected:
    void ShowValues() override
    {
        const CResultsPageLogic& page = Page();
        m_display->setChecked(page.m_bDisplayOriginals);
        // Enabled states are set here as well, since the toggled handler only runs when the check
        // state actually changes.
        m_allowMark->setEnabled(page.m_bDisplayOriginals);
        m_group->setEnabled(page.m_bDisplayOriginals);
        m_allowMark->setChecked(page.m_bAllowMarkOriginals);
        m_group->setChecked(page.m_bGroupByOriginals);
        m_fonts->clear();
        for (const std::u16string& face : page.m_FontEntries)
            m_fonts->addItem(ToQString(face));
        // The logic's selected index picks the entry; then the label is restyled with the face the
        // logic holds.
        m_fonts->setCurrentIndex(page.m_nSelectedFont);
        UpdateFontPreview();
    }
    void ReadValues() override
    {
        // No font here: SelectFont already stored the choice when the combo changed.
        Page().m_bDisplayOriginals = m_display->isChecked();
        Page().m_bAllowMarkOriginals = m_allowMark->isChecked();
        Page().m_bGroupByOriginals = m_group->isChecked();
    }

private:
    CResultsPageLogic& Page() { return static_cast<CResultsPageLogic&>(Logic()); }
    // The label shows the chosen face.
    void UpdateFontPreview()
    {
        // Size and face both come from the logic, so the label previews whatever SelectFont last
        // chose.
        m_fontLabel->setFont(MakeProgramFont(Page().PreviewFontHeight(), 400, false, false, false,
                                             ToQString(Page().m_strFaceName)));
    }

    QCheckBox* m_display;
    QCheckBox* m_allowMark;
    QCheckBox* m_group;
    QLabel* m_fontLabel;
    QComboBox* m_fonts;
};

// --- Results: toolbar -----------------------------------------------------------------------

// Rows 36 pixels high; the command's picture at the row's right end; in the toolbar list a
// button without its caption is grey and a separator white on dark grey.
class CToolbarRowDelegate final : public QStyledItemDelegate {
public:
    // Two instances exist: the command list (false) uses default text colours, and the toolbar
    // list (true) also shows separators and caption state.
    CToolbarRowDelegate(bool toolbarList, QObject* parent) : QStyledItemDelegate(parent), m_bToolbarList(toolbarList) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // 36 pixels leave 2 pixels above and below the 32-pixel icon drawn in paint.
        size.setHeight(36);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem view = option;
        const bool separator = index.data(kSeparatorRole).toBool();
        // Separator rows get a dark fill and white text, and buttons without their caption get
        // grey text; other rows keep the view's colours.
        if (m_bToolbarList && separator) {
            painter->fillRect(option.rect, QColor(0x7A, 0x7A, 0x7A));
            view.palette.setColor(QPalette::Text, Qt::white);
        } else if (m_bToolbarList && !index.data(kShowTextRole).toBool()) {
            view.palette.setColor(QPalette::Text, QColor(0x92, 0x92, 0x92));
        }
        QStyledItemDelegate::paint(painter, view, index);
        // Icon 0 means no picture; otherwise the icon is drawn on top of the standard row
        // painting.
        const uint32_t icon = index.data(kIconRole).toUInt();
        if (icon != 0) {
            // The width is at least 1. Example: a row whose right edge is 299 and an icon 24 wide
            // gives x = 299 - 2 - 24 = 273, y = top + 2, 24×32.
            const int width = std::max(1, index.data(kIconWidthRole).toInt());
            const QRect place(option.rect.right() - 2 - width, option.rect.top() + 2, width, 32);
            LoadIconResource(icon, width, 32).paint(painter, place);
        }
    }

    // Roles start above Qt::UserRole so they cannot clash with Qt's own item roles; Row fills them
    // from a STR_TOOLBAR_BUTTON.
    static constexpr int kSeparatorRole = Qt::UserRole + 1;
    static constexpr int kShowTextRole = Qt::UserRole + 2;
    static constexpr int kIconRole = Qt::UserRole + 3;
    static constexpr int kIconWidthRole = Qt::UserRole + 4;

private:
    bool m_bToolbarList;
};

class CToolbarPage final : public CSettingsPage {
public:
    // Page for choosing toolbar buttons: a list of all commands, the toolbar's button list, and
    // buttons to add, move, remove and toggle captions.
    explicit CToolbarPage(QWidget* parent) : CSettingsPage(std::make_unique<CToolbarPageLogic>(theApp), parent)
    {
        // The logic is given a callback that posts a toolbar update event to every open window.
        Page().m_NotifyOpenWindows = [] { PostToOpenWindows(UiUpdateToolbarEvent()); };
        m_commands = Named(new QListWidget(this), "allCommandsList");
        m_buttons = Named(new QListWidget(this), "toolbarButtonsList");
        // Each delegate is parented to its list, so it is deleted with that list.
        m_commands->setItemDelegate(new CToolbarRowDelegate(false, m_commands));
        m_buttons->setItemDelegate(new CToolbarRowDelegate(true, m_buttons));
        m_addButton = Button("Add Toolbar Button", "addToolbarButton", this);
        m_up = Button("Move Up", "moveUpButton", this);
        m_down = Button("Move Down", "moveDownButton", this);
        m_remove = Button("Remove", "removeButton", this);
        m_showText = Button("Show Text", "showTextButton", this);
        m_showText->setCheckable(true);

        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->addWidget(new QLabel(tr("All Commands:"), this), 0, 0);
        grid->addWidget(new QLabel(tr("Toolbar Buttons:"), this), 0, 1);
        grid->addWidget(m_commands, 1, 0);
        grid->addWidget(m_buttons, 1, 1);
        grid->addWidget(m_addButton, 2, 0);
        auto* buttons = new QGridLayout;
        buttons->addWidget(m_up, 0, 0);
        buttons->addWidget(m_down, 0, 1);
        buttons->addWidget(m_remove, 1, 0);
        buttons->addWidget(m_showText, 1, 1);
        grid->addLayout(buttons, 2, 1);

        // Add is enabled only while a command is selected; ShowValues starts it disabled.
        connect(m_commands, &QListWidget::itemSelectionChanged, this,
                [this] { m_addButton->setEnabled(!m_commands->selectedItems().isEmpty()); });
        connect(m_buttons, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        // Touched is called only when the button count grew. The list is rebuilt in either case,
        // selecting the row AddCommand returned.
        connect(m_addButton, &QPushButton::clicked, this, [this] {
            const size_t before = Page().Buttons().size();
            const int row = Page().AddCommand(m_commands->currentRow());
            if (Page().Buttons().size() != before)
                Touched();
            RefreshButtons(row);
        });
        connect(m_remove, &QPushButton::clicked, this, [this] {
            const int row = m_buttons->currentRow();
            if (Page().RemoveButton(row)) {
                Touched();
                // The same index stays selected, clamped to the new last row; removing the only
                // button leaves -1, so nothing is selected.
                RefreshButtons(std::min(row, static_cast<int>(Page().Buttons().size()) - 1));
            }
        });
        connect(m_up, &QPushButton::clicked, this, [this] { Moved(Page().MoveButtonUp(m_buttons->currentRow())); });
        connect(m_down, &QPushButton::clicked, this,
                [this] { Moved(Page().MoveButtonDown(m_buttons->currentRow())); });
        // Flips the selected button's caption flag; the rebuild repaints it through the delegate
        // and resyncs the checked state of Show Text.
        connect(m_showText, &QPushButton::clicked, this, [this] {
            const int row = m_buttons->currentRow();
            if (Page().ToggleShowText(row))
                Touched();
            RefreshButtons(row);
        });
        Load();
    }

protected:
    void ShowValues() override
    {
        // The command list is filled once here; only the toolbar list is rebuilt as buttons
        // change.
        m_commands->clear();
        for (const STR_TOOLBAR_BUTTON& command : Page().Commands())
            m_commands->addItem(Row(command));
        m_addButton->setEnabled(false);
        RefreshButtons(-1);
    }
    // Nothing to read: every change already went into the logic through its methods when the
    // buttons were clicked.
    void ReadValues() override {}

private:
    CToolbarPageLogic& Page() { return static_cast<CToolbarPageLogic&>(Logic()); }
    // Each row carries what the delegate draws: CommandId -1 marks a separator, ShowText 1 shows
    // the caption, and Icon and IconWidth give the picture.
    static QListWidgetItem* Row(const STR_TOOLBAR_BUTTON& button)
    {
        auto* item = new QListWidgetItem(ToQString(CToolbarPageLogic::RowText(button)));
        item->setData(CToolbarRowDelegate::kSeparatorRole, button.CommandId == -1);
        item->setData(CToolbarRowDelegate::kShowTextRole, button.ShowText == 1);
        item->setData(CToolbarRowDelegate::kIconRole, static_cast<uint32_t>(button.Icon));
        item->setData(CToolbarRowDelegate::kIconWidthRole, button.IconWidth);
        return item;
    }
    // Negative rows mean nothing moved; otherwise the change is recorded and the moved button
    // stays selected.
    void Moved(int row)
    {
        if (row < 0)
            return;
        Touched();
        RefreshButtons(row);
    }
    void RefreshButtons(int select)
    {
        m_buttons->clear();
        for (const STR_TOOLBAR_BUTTON& button : Page().Buttons())
            m_buttons->addItem(Row(button));
        // -1 or any other out-of-range row leaves nothing selected.
        SelectRow(m_buttons, select);
        UpdateButtons();
    }
    void UpdateButtons()
    {
        // currentRow can still name a row after the selection is cleared, so an empty selection is
        // counted as no row.
        const int row = m_buttons->selectedItems().isEmpty() ? -1 : m_buttons->currentRow();
        const bool selected = row >= 0;
        m_up->setEnabled(selected);
        m_down->setEnabled(selected);
        m_remove->setEnabled(selected);
        m_showText->setEnabled(selected);
        // Show Text is checkable, and its checked state mirrors the selected button's ShowText.
        if (selected)
            m_showText->setChecked(Page().Buttons()[static_cast<size_t>(row)].ShowText == 1);
    }

    QListWidget* m_commands;
    QListWidget* m_buttons;
    QPushButton* m_addButton;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_remove;
    QPushButton* m_showText;
};

// --- Miscellaneous --------------------------------------------------------------------------

class CMiscPage final : public CSettingsPage {
public:
    // The logic is told whether the user is an administrator, which it uses for the enabled states
    // shown in ShowValues.
    explicit CMiscPage(QWidget* parent)
        : CSettingsPage(std::make_unique<CMiscPageLogic>(theApp, IsUserAdmin() != 0), parent)
    {
        auto* box = new QGroupBox(tr("Miscellaneous"), this);
        m_registry = Radio("Windows Registry", "storeRegistry", box);
        m_configFile = Radio("Configuration file", "storeConfigFile", box);
        // The group is not kept; it only makes the two places exclusive, and ReadValues reads
        // m_configFile directly.
        Group(this, {{m_registry, 0}, {m_configFile, 1}});
        m_allUsers = Check("Use the same settings for all users", "allUsers", box);
        m_portable = Check("Store configuration files inside the program folder", "portableConfigFiles", box);
        m_updates = Check("Check for updates on startup", "checkUpdates", box);
        m_warnings = Check("Display extra warnings", "extraWarnings", box);
        m_background = Check("Always scan in the background", "scanInBackground", box);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(tr("Store settings inside the:"), box));
        auto* place = new QVBoxLayout;
        place->setContentsMargins(16, 0, 0, 0);
        place->addWidget(m_registry);
        place->addWidget(m_configFile);
        place->addSpacing(6);
        place->addWidget(m_allUsers);
        auto* portable = new QVBoxLayout;
        portable->setContentsMargins(20, 0, 0, 0);
        portable->addWidget(m_portable);
        place->addLayout(portable);
        layout->addLayout(place);
        layout->addSpacing(12);
        layout->addWidget(m_updates);
        layout->addWidget(m_warnings);
        layout->addWidget(m_background);
        layout->addStretch();
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(box);
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
                 m_registry, m_configFile, m_allUsers, m_portable, m_updates, m_warnings, m_background})
            Watch(button);
        // The portable option follows "all users" while the user clicks. ShowValues sets both
        // enabled states from the logic's rules.
        connect(m_allUsers, &QCheckBox::toggled, this, [this](bool on) { m_portable->setEnabled(on); });
        Load();
    }

protected:
    void ShowValues() override
    {
        const CMiscPageLogic& page = Page();
        (page.m_Choice.portableMode == 1 ? m_configFile : m_registry)->setChecked(true);
        m_allUsers->setChecked(page.m_Choice.allUsers == 1);
        m_portable->setChecked(page.m_Choice.portableConfigFiles == 1);
        m_configFile->setEnabled(page.ConfigFileEnabled());
        m_allUsers->setEnabled(page.AllUsersEnabled());
        m_portable->setEnabled(page.PortableFilesEnabled());
        m_updates->setChecked(page.m_bStartupCheckUpdates);
        m_warnings->setChecked(page.m_bDisplayExtraWarnings);
        m_background->setChecked(page.m_bScanInTheBackground);
    }
    void ReadValues() override
    {
        CMiscPageLogic& page = Page();
        // The 0/1 fields are written back in the same encoding ShowValues reads: 1 for checked, 0
        // otherwise.
        page.m_Choice.portableMode = m_configFile->isChecked() ? 1 : 0;
        page.m_Choice.allUsers = m_allUsers->isChecked() ? 1 : 0;
        page.m_Choice.portableConfigFiles = m_portable->isChecked() ? 1 : 0;
        page.m_bStartupCheckUpdates = m_updates->isChecked();
        page.m_bDisplayExtraWarnings = m_warnings->isChecked();
        page.m_bScanInTheBackground = m_background->isChecked();
    }

private:
    CMiscPageLogic& Page() { return static_cast<CMiscPageLogic&>(Logic()); }

    QRadioButton* m_registry;
    QRadioButton* m_configFile;
    QCheckBox* m_allUsers;
    QCheckBox* m_portable;
    QCheckBox* m_updates;
    QCheckBox* m_warnings;
    QCheckBox* m_background;
};

} // namespace

// Returns a new page parented to parent, or nullptr for any id not listed here, such as a value
// outside the enumeration.
CSettingsPage* CreateSettingsPage(SettingsPageId id, QWidget* parent)
{
    switch (id) {
    case SettingsPageId::Headers:
        return new CNameListPage(CNameListPageLogic::Kind::Headers, parent);
    case SettingsPageId::MessageText:
        return new CMessageTextPage(parent);
    case SettingsPageId::Attachments:
        return new CNameListPage(CNameListPageLogic::Kind::Attachments, parent);
    case SettingsPageId::OriginalsRules:
        return new COriginalsRulesPage(parent);
    case SettingsPageId::AutoStop:
        return new CAutoStopPage(parent);
    case SettingsPageId::UnderTheHood:
        return new CUnderTheHoodPage(parent);
    case SettingsPageId::Schedule:
        return new CSchedulePage(parent);
    case SettingsPageId::Results:
        return new CResultsPage(parent);
    case SettingsPageId::ResultsToolbar:
        return new CToolbarPage(parent);
    case SettingsPageId::Miscellaneous:
        return new CMiscPage(parent);
    }
    return nullptr;
}
