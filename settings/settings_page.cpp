/*
 * Ties a page widget to its logic object. The logic's Apply-state callback becomes the
 * ApplyStateChanged signal, and each watched control's change calls Touched. Load, Apply and
 * ResetToDefaults set m_bShowing around ShowValues, so controls the program fills in do not mark
 * the page changed.
 */
#include "settings/settings_page.h"

#include "controls/time_picker.h"

#include "engine/prvx_app.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QShowEvent>
#include <QSlider>

CSettingsPage::CSettingsPage(std::unique_ptr<CSettingsPageLogic> logic, QWidget* parent)
    : QWidget(parent), m_pLogic(std::move(logic))
{
    // The lambda captures this, which is why the destructor clears it.
    m_pLogic->m_UpdateApplyButton = [this](uint16_t changed) { emit ApplyStateChanged(changed); };
}

CSettingsPage::~CSettingsPage()
{
    // The logic lives on until m_pLogic is destroyed after this body, so clearing the callback
    // keeps any later call from reaching the widget being destroyed.
    m_pLogic->m_UpdateApplyButton = nullptr;
}

void CSettingsPage::Load()
{
    m_pLogic->Load();
    m_bShowing = true;
    ShowValues();
    m_bShowing = false;
}

bool CSettingsPage::Apply()
{
    // An untouched page reads no controls and stores nothing.
    if (m_pLogic->Changed() == 0)
        return false;
    ReadValues();
    const bool applied = m_pLogic->Apply();
    // A message is shown even when applied is true, since a page can store and still have
    // something to tell.
    if (!m_pLogic->LastError().empty())
        ShowSettingsProblem(m_pLogic->LastError(), m_pLogic->LastErrorDetails());
    // What Apply settled (a number read from a box, a count without a number) is shown again.
    m_bShowing = true;
    ShowValues();
    m_bShowing = false;
    return applied;
}

void CSettingsPage::ResetToDefaults()
{
    ReadValues(); // values Reset leaves alone keep what the user set
    m_pLogic->ResetToDefaults();
    m_bShowing = true;
    ShowValues();
    m_bShowing = false;
}

void CSettingsPage::Touched()
{
    if (!m_bShowing)
        m_pLogic->MarkChanged();
}

void CSettingsPage::Watch(QAbstractButton* button)
{
    // toggled also fires for changes the program makes, which m_bShowing filters out; textEdited
    // fires only for the user's edits.
    connect(button, &QAbstractButton::toggled, this, [this] { Touched(); });
}

void CSettingsPage::Watch(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this] { Touched(); });
}

void CSettingsPage::Watch(QSlider* slider)
{
    connect(slider, &QSlider::valueChanged, this, [this] { Touched(); });
}

void CSettingsPage::Watch(CTimePicker* picker)
{
    connect(picker, &CTimePicker::timeChanged, this, [this] { Touched(); });
}

void CSettingsPage::Watch(QComboBox* combo)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Touched(); });
}

void CSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a show the program caused, such as switching to this page, sends the flag again, so the
    // Apply button follows the page now shown.
    if (!event->spontaneous())
        emit ApplyStateChanged(m_pLogic->Changed());
}

void ShowSettingsProblem(const std::u16string& text, const std::u16string& details)
{
    STR_INFO_BOX box;
    box.Text = text;
    box.Details = details;
    box.Caption = u"Settings";
    theApp.ShowInfoBox(std::move(box));
}
