#include "controls/button_mnemonics.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>

namespace {

// Qt hands a shortcut that two places claim to one of them at a time, marked ambiguous: on the
// button it would take the focus, on the menu bar it would do nothing. Either way the button is
// pressed instead.
class CButtonMnemonicFilter final : public QObject
{
public:
    explicit CButtonMnemonicFilter(QAbstractButton& button) : QObject(&button), m_button(&button) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut || m_button == nullptr)
            return QObject::eventFilter(watched, event);
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous() || shortcut->key() != QKeySequence::mnemonic(m_button->text()) ||
            !m_button->isEnabled() || !m_button->isVisible())
            return QObject::eventFilter(watched, event);
        m_button->animateClick();
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void PreferButtonMnemonic(QAbstractButton& button, QMenuBar& menuBar)
{
    auto* filter = new CButtonMnemonicFilter(button);
    button.installEventFilter(filter);
    menuBar.installEventFilter(filter);
}
