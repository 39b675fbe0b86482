// The widget side of a settings page: shows the values of its logic class in its controls,
// reads them back before Apply, and marks the page changed when the user changes a value.
// Moving the focus (Tab, arrows between controls) or clicking beside a control changes no
// value and leaves the page as it was.
#pragma once

#include "settings/page_protocol.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSlider;
class CTimePicker;

class CSettingsPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSettingsPage)

public:
    CSettingsPage(std::unique_ptr<CSettingsPageLogic> logic, QWidget* parent);
    ~CSettingsPage() override;

    CSettingsPageLogic& Logic() { return *m_pLogic; }
    const CSettingsPageLogic& Logic() const { return *m_pLogic; }

    // Builds the controls' values from the settings mirror.
    void Load();
    // Reads the controls and applies the page; a problem that the page reports is shown to the
    // user. The page's result.
    bool Apply();
    void ResetToDefaults();

signals:
    // The page's changed flag for the Apply button: 1 touched or reset, 0 applied or shown
    // untouched.
    void ApplyStateChanged(uint16_t changed);

protected:
    // The logic's values into the controls; the controls' values into the logic.
    virtual void ShowValues() = 0;
    virtual void ReadValues() = 0;

    // The user changed a value of the page.
    void Touched();
    // Connects a control's user changes to Touched().
    void Watch(QAbstractButton* button);
    void Watch(QLineEdit* edit);
    void Watch(QSlider* slider);
    void Watch(CTimePicker* picker);
    void Watch(QComboBox* combo);

    void showEvent(QShowEvent* event) override;

    // True while ShowValues runs: the controls' own change signals are no user changes.
    bool m_bShowing = false;

private:
    std::unique_ptr<CSettingsPageLogic> m_pLogic;
};

// The program's message box for a page's problem.
void ShowSettingsProblem(const std::u16string& text, const std::u16string& details);
