// The program's message box: a main text, optional scrollable details, one or two buttons,
// an icon in the lower left corner and one beside the details, and an optional countdown that
// keeps button 1 disabled. It has no close box: only its buttons, Enter and Escape end it.
#pragma once

#include "engine/info_box.h"
#include "results/info_box_layout.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class FormInfoBox final : public QDialog {
    Q_OBJECT
public:
    explicit FormInfoBox(const STR_INFO_BOX& box, QWidget* parent = nullptr);
    ~FormInfoBox() override;

    QPushButton* Button1() const { return m_button1; }
    QPushButton* Button2() const { return m_button2; }
    // The main text, in a pane that scrolls where the box has no room for all of it.
    QLabel* TextLabel() const { return m_text; }
    QScrollArea* TextPane() const { return m_textPane; }
    QPlainTextEdit* DetailsBox() const { return m_details; }
    QLabel* Icon1Label() const { return m_icon1; }
    QLabel* Icon2Label() const { return m_icon2; }
    // One second of the countdown (the timer calls it; tests call it directly).
    void OnCountdownTick();

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The main text as wide as its pane, and as tall as its lines (a scroll bar where the pane
    // is lower).
    void FitTextPane();

    STR_INFO_BOX m_box;
    CInfoBoxCountdown m_countdown;
    int m_timerId = 0;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_button2 = nullptr;
    QScrollArea* m_textPane = nullptr;
    QLabel* m_text = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QLabel* m_icon1 = nullptr;
    QLabel* m_icon2 = nullptr;
};

// Runs the box modally for the application object (installed with SetInfoBoxRunner). Asked on
// another thread (a launcher's), the box runs on the windows' thread and the asking thread waits
// for the answer; 0 without a running application.
int RunFormInfoBox(const STR_INFO_BOX& box);
