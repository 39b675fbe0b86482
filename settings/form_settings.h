// The modal "Settings" window: the list of nine categories on the left, the page of the chosen
// category on the right ("Results" with the tabs "General" and "Toolbar"), and the buttons
// Apply, Help, Reset, OK and Cancel. The window is built, run and destroyed for each use.
// Apply and Reset act on the page shown; OK applies every changed page (the Miscellaneous
// page last, so that a move of the settings takes the other pages' values along) and
// remembers the category; Cancel leaves what no Apply stored. Escape, Enter and the window's
// close request do not close it.
#pragma once

#include "settings/settings_pages.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CTabCtrlEx;
class QListWidget;
class QPushButton;
class QStackedWidget;

class FormSettings final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormSettings)

public:
    // category: a SettingsCategory, or -1 for the category last closed with OK.
    explicit FormSettings(int16_t category, QWidget* parent = nullptr);
    ~FormSettings() override;

    int16_t CurrentCategory() const { return m_nCategory; }
    // Shows the category as choosing it in the list does.
    void SelectCategory(int16_t category);
    // The page of an id, and the one shown now.
    CSettingsPage* Page(SettingsPageId id) const { return m_pages[static_cast<size_t>(id)]; }
    CSettingsPage* ShownPage() const;
    QListWidget* CategoryList() const { return m_list; }
    CTabCtrlEx* ResultsTabs() const { return m_tabs; }
    QPushButton* ApplyButton() const { return m_btnApply; }

    void OnApply();
    void OnReset();
    void OnOk();
    // Applies every page in order; always true.
    bool ApplyAllCategories();

    // What the Help button does (tests install their own); the default is the program's help
    // on "Index.htm".
    static void SetHelpHandler(std::function<void(const std::u16string& topic)> handler);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowCategory();
    void OnTabChanged(int index);
    void OnHelp();

    int16_t m_nCategory = 0;
    QListWidget* m_list = nullptr;
    CTabCtrlEx* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<CSettingsPage*, kSettingsPageCount> m_pages{};
    QPushButton* m_btnApply = nullptr;
    QPushButton* m_btnHelp = nullptr;
    QPushButton* m_btnReset = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
