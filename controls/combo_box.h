#pragma once
// A combo box whose list opens on Alt+Down and closes on Escape while it has the focus.

#include <QComboBox>

class CComboBoxCustom final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CComboBoxCustom)

public:
    explicit CComboBoxCustom(QWidget* parent = nullptr);

    // The list is open.
    bool IsListOpen() const;

    // Alt+Down and Escape work while this is on.
    bool m_bKeyboardOpen = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
