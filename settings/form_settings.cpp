/*
 * Builds the modal settings window: a category list, a stack holding one page per page id, a tab
 * bar used only for the Results category, and the dialog buttons. Choosing a row sets m_nCategory,
 * and ShowCategory picks the page to show and enables Apply from that page's Changed(). Apply and
 * Reset call the page shown, and OK calls Apply on every page before storing the category and
 * closing. Enter, Escape and close requests are absorbed, so only OK and Cancel end the window
 * through done().
 */
#include "settings/form_settings.h"

#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/tab_control.h"
#include "controls/window_frame.h"
#include "controls/window_placement.h"
#include "engine/prvx_app.h"
#include "system/settings_keys.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The icons are loaded and shown at 32 by 32 pixels.
constexpr int kCategoryIconSize = 32;
// The window's size as it opens.
constexpr int kWidth = 660;
constexpr int kHeight = 470;
// The one help topic used for every category.
constexpr char16_t kHelpTopic[] = u"Index.htm";

// Uses the view's size, so the text needs no terminating null.
QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A function-local static, so one handler is shared by every window and outlives each one. While
// it is empty, OnHelp falls back to the application's help.
std::function<void(const std::u16string&)>& HelpHandler()
{
    static std::function<void(const std::u16string&)> handler;
    return handler;
}

// The page of a category that is not "Results" (whose pages sit under its tabs).
SettingsPageId PageOfCategory(int16_t category)
{
    // Results maps to its General page; ShowCategory handles Results itself to choose between its
    // two pages.
    switch (category) {
    case CategoryMessageText:
        return SettingsPageId::MessageText;
    case CategoryAttachments:
        return SettingsPageId::Attachments;
    case CategoryOriginalsRules:
        return SettingsPageId::OriginalsRules;
    case CategoryAutoStop:
        return SettingsPageId::AutoStop;
    case CategoryUnderTheHood:
        return SettingsPageId::UnderTheHood;
    case CategorySchedule:
        return SettingsPageId::Schedule;
    case CategoryResults:
        return SettingsPageId::Results;
    case CategoryMiscellaneous:
        return SettingsPageId::Miscellaneous;
    default:
        // Any category not listed above, including the headers category, shows the Headers page.
        return SettingsPageId::Headers;
    }
}

QPushButton* DialogButton(const QString& text, const char* name, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    // No button becomes the default or auto-default, so Enter cannot press one through the
    // dialog's own handling.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

void FormSettings::SetHelpHandler(std::function<void(const std::u16string& topic)> handler)
{
    HelpHandler() = std::move(handler);
}

FormSettings::FormSettings(int16_t category, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSettings"));
    // No close box: the window closes through OK or Cancel only, and its frame is a border
    // without a title bar, as window managers that keep a close box on every title bar have it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    UseBorderOnlyFrame(*this, true);
    setFont(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma")));
    setWindowTitle(tr("Settings"));

    auto* categoryLabel = new QLabel(tr("Ca&tegory:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("categoryList"));
    m_list->setIconSize(QSize(kCategoryIconSize, kCategoryIconSize));
    m_list->setToolTip(tr("User settings categories"));
    m_list->setSpacing(1);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    categoryLabel->setBuddy(m_list);
    // The row number equals the category number, which SelectCategory and the currentRowChanged
    // handler rely on.
    for (int16_t index = 0; index < kCategoryCount; ++index) {
        const STR_SETTINGS_CATEGORY& info = SettingsCategoryInfo(index);
        m_list->addItem(new QListWidgetItem(LoadIconResource(info.iconResource, kCategoryIconSize, kCategoryIconSize),
                                            ToQString(info.text)));
    }
    // 190 pixels, or as wide as the longest category needs in this font (with room for a
    // vertical scroll bar), so that no name is cut.
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // If the longest name needs 150 pixels, with a spacing of 1, a frame of 1 and a 17-pixel
    // scroll bar, the sum is 171, so 190 is used.
    m_list->setFixedWidth(std::max(190, m_list->sizeHintForColumn(0) + 2 * m_list->spacing() +
                                            2 * m_list->frameWidth() + scrollBar));

    m_tabs = new CTabCtrlEx(this);
    m_tabs->setObjectName(QStringLiteral("resultsTabs"));
    m_tabs->addTab(tr("General"));
    m_tabs->addTab(tr("Toolbar"));
    // Hidden until the Results category is shown.
    m_tabs->hide();
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    // Every page is built once, stored at its id's index and added to the stack, so the stack
    // holds all of them from the start.
    for (int id = 0; id < kSettingsPageCount; ++id) {
        CSettingsPage* page = CreateSettingsPage(static_cast<SettingsPageId>(id), m_stack);
        m_pages[static_cast<size_t>(id)] = page;
        m_stack->addWidget(page);
        // A change only updates Apply when it comes from the page on screen. Other pages are read
        // again by ShowCategory when they are shown.
        connect(page, &CSettingsPage::ApplyStateChanged, this, [this, page](uint16_t changed) {
            if (page == ShownPage())
                m_btnApply->setEnabled((changed & 0xFFFF) == 1);
        });
    }

    m_btnApply = DialogButton(tr("Apply"), "applyButton", tr("Apply commited changes for this category"), this);
    m_btnHelp = DialogButton(tr("Help"), "helpButton", tr("Display Help topic related to this category"), this);
    m_btnReset = DialogButton(tr("Reset"), "resetButton", tr("Reset settings of this category to default values"), this);
    m_btnOk = DialogButton(tr("OK"), "okButton",
                           tr("Apply changes to all changed categories and close the Settings dialog"), this);
    m_btnCancel = DialogButton(tr("Cancel"), "cancelButton",
                               tr("Do not apply commited changes and close the Settings dialog"), this);
    // Stays disabled until ShowCategory reads the first page's state.
    m_btnApply->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->addWidget(categoryLabel);
    left->addWidget(m_list, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    // Leaves room so the tabs and pages start level with the list below its label.
    right->addSpacing(categoryLabel->sizeHint().height() + 6);
    right->addWidget(m_tabs);
    right->addWidget(m_stack, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnApply);
    buttons->addWidget(m_btnHelp);
    buttons->addWidget(m_btnReset);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Opens at its size over the window it was called from, inside the screen.
    PlaceCentred(*this, QSize(kWidth, kHeight), layout->totalMinimumSize(), parent);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1, meaning no selection, is ignored.
        if (row >= 0) {
            m_nCategory = static_cast<int16_t>(row);
            ShowCategory();
        }
    });
    connect(m_tabs, &QTabBar::currentChanged, this, &FormSettings::OnTabChanged);
    connect(m_btnApply, &QPushButton::clicked, this, &FormSettings::OnApply);
    connect(m_btnReset, &QPushButton::clicked, this, &FormSettings::OnReset);
    connect(m_btnHelp, &QPushButton::clicked, this, &FormSettings::OnHelp);
    connect(m_btnOk, &QPushButton::clicked, this, &FormSettings::OnOk);
    // Cancel calls done directly because reject is overridden to do nothing.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(0); });

    // The requested category and the stored LastCategory are both passed, and the result picks the
    // first page shown.
    m_nCategory = ResolveStartCategory(category, ReadSettingNumber(theApp.m_Settings, kSectionSettings, u"LastCategory"));
    SelectCategory(m_nCategory);
}

FormSettings::~FormSettings() = default;

void FormSettings::SelectCategory(int16_t category)
{
    // Out-of-range numbers are ignored, leaving the current page.
    if (category < 0 || category >= kCategoryCount)
        return;
    m_nCategory = category;
    // Blocks currentRowChanged so that ShowCategory runs once here, not a second time through the
    // list's handler.
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentRow(category);
    ShowCategory();
}

CSettingsPage* FormSettings::ShownPage() const
{
    return qobject_cast<CSettingsPage*>(m_stack->currentWidget());
}

void FormSettings::ShowCategory()
{
    setWindowTitle(tr("Settings - ") + m_list->item(m_nCategory)->text());
    const bool results = m_nCategory == CategoryResults;
    if (results) {
        // Coming to Results shows "General" again.
        const CSettingsPage* shown = ShownPage();
        if (shown != Page(SettingsPageId::Results) && shown != Page(SettingsPageId::ResultsToolbar)) {
            const QSignalBlocker blocker(m_tabs);
            m_tabs->setCurrentIndex(0);
        }
        // Tab 1 shows the Toolbar page; any other index shows General.
        m_stack->setCurrentWidget(m_tabs->currentIndex() == 1 ? Page(SettingsPageId::ResultsToolbar)
                                                              : Page(SettingsPageId::Results));
    } else {
        m_stack->setCurrentWidget(Page(PageOfCategory(m_nCategory)));
    }
    m_tabs->setVisible(results);
    // Apply reflects the newly shown page, not the one left.
    m_btnApply->setEnabled(ShownPage()->Logic().Changed() == 1);
}

void FormSettings::OnTabChanged(int index)
{
    // Tab changes count only while Results is shown.
    if (m_nCategory != CategoryResults)
        return;
    m_stack->setCurrentWidget(index == 1 ? Page(SettingsPageId::ResultsToolbar) : Page(SettingsPageId::Results));
    m_btnApply->setEnabled(ShownPage()->Logic().Changed() == 1);
}

void FormSettings::OnApply()
{
    // qobject_cast gives null when the current widget is not a settings page, and then nothing
    // happens.
    if (CSettingsPage* page = ShownPage())
        page->Apply();
}

void FormSettings::OnReset()
{
    if (CSettingsPage* page = ShownPage())
        page->ResetToDefaults();
}

void FormSettings::OnHelp()
{
    // A handler set through SetHelpHandler takes the place of the application's help.
    if (HelpHandler())
        HelpHandler()(kHelpTopic);
    else
        theApp.ShowHelp(kHelpTopic);
}

bool FormSettings::ApplyAllCategories()
{
    // Apply is called on every page in id order, not only on the page shown.
    for (CSettingsPage* page : m_pages)
        page->Apply();
    return true;
}

void FormSettings::OnOk()
{
    ApplyAllCategories();
    // With no row selected, currentRow is -1, so 0 is stored.
    m_nCategory = static_cast<int16_t>(std::max(0, m_list->currentRow()));
    // Written only on OK, so Cancel keeps the category of the last OK.
    WriteSettingNumber(theApp.m_Settings, kSectionSettings, u"LastCategory", m_nCategory);
    done(1);
}

// QDialog calls reject for Escape; leaving it empty keeps the window open.
void FormSettings::reject()
{
    // Escape: the window stays; Cancel ends it through done().
}

void FormSettings::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open on any close request.
    event->ignore();
}

void FormSettings::keyPressEvent(QKeyEvent* event)
{
    // Enter presses no button and Escape closes nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
