#include "controls/press_gate.h"

#include "controls/press_rule.h"
#include "controls/x11_server_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t DoubleClickInterval()
{
    return std::max(QApplication::doubleClickInterval(), 0);
}

// A key that only changes what the next one means: no press of its own.
bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The keys that press the button with the focus.
bool PressesFocusedButton(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys that answer a box or the prompt: those that press a button or end the window, and a
// key with a modifier, which is a shortcut or a mnemonic.
bool AnswersWindow(const QKeyEvent& key)
{
    return PressesFocusedButton(key.key()) || key.key() == Qt::Key_Escape ||
           (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0;
}

class CPressGate final : public QObject {
public:
    static CPressGate& Instance()
    {
        static QPointer<CPressGate> gate;
        if (gate.isNull()) {
            gate = new CPressGate;
            gate->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(gate);
        }
        return *gate;
    }

    void GuardButton(QAbstractButton& button, std::function<void()> onClick)
    {
        STR_GUARDED& guarded = Add(button, false);
        guarded.onClick = std::move(onClick);
        QPointer<QAbstractButton> target(&button);
        connect(&button, &QAbstractButton::clicked, this, [this, target] {
            if (STR_GUARDED* found = target.isNull() ? nullptr : Find(target.data()))
                OnClicked(*found);
        });
    }

    void GuardWindow(QWidget& window) { Add(window, true); }

    void MeaningChanged(QWidget& control)
    {
        if (STR_GUARDED* guarded = Find(&control))
            Arm(*guarded);
    }

    void SetClock(std::function<uint32_t()> now)
    {
        m_testClock = std::move(now);
        m_clock = ClockState::Unknown;
        m_timeline = CEventTimeline();
        m_runs = CPressRuns();
        m_pending = STR_PENDING_PRESS();
        for (const std::unique_ptr<STR_GUARDED>& guarded : m_guarded)
            guarded->since.reset();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            break;
        case QEvent::KeyRelease:
            NoteRelease(*static_cast<QKeyEvent*>(event));
            return false;
        default:
            return false;
        }
        // Input reaches a window first and its widgets after: the widgets are judged.
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (STR_GUARDED* guarded = Find(widget); guarded != nullptr && guarded->window)
                Arm(*guarded);
            return false;
        case QEvent::MouseButtonRelease: {
            // The release of a press that did not act goes nowhere either.
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (!(m_swallowed & button))
                return false;
            m_swallowed &= ~button;
            return true;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return OnKey(*widget, *static_cast<QKeyEvent*>(event));
        default:
            return OnMousePress(*widget, *static_cast<QMouseEvent*>(event));
        }
    }

private:
    enum class ClockState { Unknown, Timed, Untimed };

    struct STR_GUARDED {
        QWidget* widget = nullptr;
        QPointer<QWidget> alive;
        bool window = false;
        std::optional<int64_t> since; // when it took its present meaning
        std::function<void()> onClick;
    };

    // The last press that acted on a guarded button: its click is judged by it.
    struct STR_PENDING_PRESS {
        QWidget* button = nullptr;
        std::optional<int64_t> runStart;
    };

    STR_GUARDED& Add(QWidget& widget, bool window)
    {
        Prune();
        if (STR_GUARDED* known = Find(&widget))
            return *known;
        STR_GUARDED& guarded = *m_guarded.emplace_back(std::make_unique<STR_GUARDED>());
        guarded.widget = &widget;
        guarded.alive = &widget;
        guarded.window = window;
        // A button's first meaning is the one it was made with: no press can have been meant for
        // another. A window takes its meaning as it is shown.
        if (window && widget.isVisible())
            Arm(guarded);
        return guarded;
    }

    void Prune()
    {
        std::erase_if(m_guarded, [](const std::unique_ptr<STR_GUARDED>& guarded) { return guarded->alive.isNull(); });
    }

    STR_GUARDED* Find(const QWidget* widget)
    {
        for (const std::unique_ptr<STR_GUARDED>& guarded : m_guarded)
            if (guarded->widget == widget && !guarded->alive.isNull())
                return guarded.get();
        return nullptr;
    }

    void Arm(STR_GUARDED& guarded)
    {
        guarded.since = Now();
        if (auto* button = qobject_cast<QAbstractButton*>(guarded.alive.data()); button != nullptr && button->isDown())
            button->setDown(false);
    }

    // The guarded button, or the guarded window, that a press on WIDGET reaches.
    STR_GUARDED* ScopeOfPointer(QWidget& widget)
    {
        for (QWidget* step = &widget; step != nullptr; step = step->parentWidget()) {
            if (STR_GUARDED* guarded = Find(step); guarded != nullptr && !guarded->window)
                return guarded;
            if (step->isWindow())
                break;
        }
        STR_GUARDED* window = Find(widget.window());
        return window != nullptr && window->window ? window : nullptr;
    }

    // The guarded window the key goes to, or the guarded button it presses: by its mnemonic in
    // its window, or as the button with the focus.
    STR_GUARDED* ScopeOfKey(QWidget& widget, const QKeyEvent& key)
    {
        QWidget* window = widget.window();
        if (STR_GUARDED* guarded = Find(window); guarded != nullptr && guarded->window)
            return guarded;
        const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
        for (const std::unique_ptr<STR_GUARDED>& guarded : m_guarded) {
            auto* button = qobject_cast<QAbstractButton*>(guarded->alive.data());
            if (button == nullptr || guarded->window || button->window() != window || !button->isVisible() ||
                !button->isEnabled())
                continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
            if ((!mnemonic.isEmpty() && mnemonic == pressed) || (&widget == button && PressesFocusedButton(key.key())))
                return guarded.get();
        }
        return nullptr;
    }

    bool OnMousePress(QWidget& widget, const QMouseEvent& mouse)
    {
        const std::optional<int64_t> runStart = CountPress(mouse);
        STR_GUARDED* scope = ScopeOfPointer(widget);
        if (scope == nullptr)
            return false;
        if (Acts(runStart, *scope)) {
            NoteActingPress(*scope, runStart);
            return false;
        }
        m_swallowed |= mouse.button();
        return true;
    }

    bool OnKey(QWidget& widget, QKeyEvent& key)
    {
        if (IsModifierKey(key.key()))
            return false;
        // A repeat is no press: it neither acts nor counts.
        const bool repeat = IsRepeat(key);
        const std::optional<int64_t> runStart = repeat ? std::nullopt : CountPress(key);
        STR_GUARDED* scope = ScopeOfKey(widget, key);
        if (scope == nullptr)
            return false;
        if (!repeat && Acts(runStart, *scope)) {
            NoteActingPress(*scope, runStart);
            return false;
        }
        if (key.type() == QEvent::ShortcutOverride) {
            // Taken as a plain key: no shortcut and no mnemonic fires; the key press itself follows.
            key.accept();
            return true;
        }
        return !scope->window || AnswersWindow(key);
    }

    // The X server repeats a key held down as a release and a press stamped with the same time.
    // The toolkit marks such a press as a repeat only when it finds the press already waiting as
    // it handles the release; on a busy thread it may not have read it yet, and the repeat comes
    // as a new press. A press at the moment its key was released is a repeat, whatever its mark.
    void NoteRelease(const QKeyEvent& key)
    {
        if (key.timestamp() != 0)
            m_lastRelease = {key.nativeScanCode(), key.timestamp()};
    }

    bool IsRepeat(const QKeyEvent& key) const
    {
        return key.isAutoRepeat() || (key.timestamp() != 0 && m_lastRelease.timestamp == key.timestamp() &&
                                      m_lastRelease.scanCode == key.nativeScanCode());
    }

    bool Acts(std::optional<int64_t> runStart, const STR_GUARDED& guarded) const
    {
        return !runStart || !guarded.since || PressActs(*runStart, *guarded.since, DoubleClickInterval());
    }

    void NoteActingPress(const STR_GUARDED& guarded, std::optional<int64_t> runStart)
    {
        if (!guarded.window)
            m_pending = {guarded.widget, runStart};
    }

    void OnClicked(STR_GUARDED& guarded)
    {
        bool acts = true;
        if (m_pending.button == guarded.widget) {
            // The press may have been made before the button changed its meaning since.
            acts = Acts(m_pending.runStart, guarded);
            m_pending = STR_PENDING_PRESS();
        }
        if (acts) {
            // What the click does may guard new windows: it runs from a copy.
            const std::function<void()> onClick = guarded.onClick;
            if (onClick)
                onClick();
            return;
        }
        // A checkable button turned itself over before it told of the click.
        auto* button = qobject_cast<QAbstractButton*>(guarded.alive.data());
        if (button != nullptr && button->isCheckable()) {
            const QSignalBlocker blocker(button);
            button->setChecked(!button->isChecked());
        }
    }

    // Counts the press (any press, wherever it goes) and returns the start of its run; nothing
    // when its time is not known. Any press also ends what the last acting one left pending.
    std::optional<int64_t> CountPress(const QInputEvent& event)
    {
        const std::optional<int64_t> time = TimeOf(event);
        std::optional<int64_t> runStart;
        if (time)
            runStart = m_runs.Count(*time, DoubleClickInterval());
        m_pending = STR_PENDING_PRESS();
        return runStart;
    }

    std::optional<int64_t> TimeOf(const QInputEvent& event)
    {
        if (event.timestamp() == 0)
            return std::nullopt;
        if (m_clock == ClockState::Unknown)
            Now();
        if (m_clock != ClockState::Timed)
            return std::nullopt;
        return m_timeline.Extend(static_cast<uint32_t>(event.timestamp()), SteadyMilliseconds());
    }

    // The windowing system's time now; nothing without its clock, or while it has never answered.
    std::optional<int64_t> Now()
    {
        if (m_clock == ClockState::Unknown && !HasClock())
            m_clock = ClockState::Untimed;
        if (m_clock == ClockState::Untimed)
            return std::nullopt;
        const int64_t steady = SteadyMilliseconds();
        if (const std::optional<uint32_t> server = ReadClock()) {
            m_clock = ClockState::Timed;
            return m_timeline.Anchor(*server, steady);
        }
        // The server did not answer in time: the steady clock goes on from its last answer.
        if (m_timeline.Anchored())
            return m_timeline.Estimate(steady);
        return std::nullopt;
    }

    bool HasClock() const
    {
        return m_testClock || QGuiApplication::platformName() == QLatin1String("xcb");
    }

    std::optional<uint32_t> ReadClock() const
    {
        if (m_testClock)
            return m_testClock();
#if QT_CONFIG(xcb)
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return ReadXServerTime(x11 != nullptr ? x11->display() : nullptr);
#else
        return std::nullopt;
#endif
    }

    std::vector<std::unique_ptr<STR_GUARDED>> m_guarded;
    CPressRuns m_runs;
    CEventTimeline m_timeline;
    ClockState m_clock = ClockState::Unknown;
    std::function<uint32_t()> m_testClock;
    STR_PENDING_PRESS m_pending;
    Qt::MouseButtons m_swallowed;
    struct {
        quint32 scanCode = 0;
        quint64 timestamp = 0;
    } m_lastRelease;
};

} // namespace

void GuardButtonPresses(QAbstractButton& button, std::function<void()> onClick)
{
    CPressGate::Instance().GuardButton(button, std::move(onClick));
}

void GuardWindowPresses(QWidget& window)
{
    CPressGate::Instance().GuardWindow(window);
}

void PressMeaningChanged(QWidget& control)
{
    CPressGate::Instance().MeaningChanged(control);
}

void SetPressClockForTests(std::function<uint32_t()> now)
{
    CPressGate::Instance().SetClock(std::move(now));
}
