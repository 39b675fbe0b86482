// The duplicate prompt: asks the user, for one duplicate at a time, what to do with it. On the
// left the duplicate's details, the header lines the comparison used and four buttons (Delete,
// Mark, Skip, Add to Results); on the right two read-only previews, the duplicate's message file
// above and its original's below.
//
// The prompt is window-modal to its owner (the main dialog) and opened without an event loop of
// its own: the main thread goes on with its normal loop while the user decides, and the answer
// is handed on when a button is pressed. Only the four buttons close it: Escape, Enter and the
// window manager's close leave it open, and its frame is a border without a title bar, so that
// no window manager draws a close box on it that would do nothing. Its place and size are kept
// in the settings' "Prompt" section when it closes.
#pragma once

#include "engine/records.h"
#include "results/prompt_model.h"

#include <QDialog>

#include <array>
#include <functional>

class CRichEditCtrlEx;
class QLabel;
class QToolButton;
class cwbPreviewPaneClass;

class FormPrompt final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormPrompt)

public:
    // The duplicate's record (its FilePath and its original's OriginalFilePath are previewed).
    explicit FormPrompt(const STR_FILE_ITEM& duplicate, QWidget* parent = nullptr);
    ~FormPrompt() override;

    // A command of the prompt: a button's id ends it with that button's answer; others do nothing.
    void OnCommand(uint32_t commandId);
    // The answer; -1 until a button was pressed.
    int32_t Answer() const { return m_nAnswer; }

    const STR_FILE_ITEM& Record() const { return m_Item; }
    QToolButton* Button(size_t index) const { return m_buttons.at(index); }
    QLabel* TextLabel() const { return m_label; }
    CRichEditCtrlEx* HeadersBox() const { return m_headers; }
    cwbPreviewPaneClass* DuplicatePreview() const { return m_preview; }
    cwbPreviewPaneClass* OriginalPreview() const { return m_originalPreview; }

    void done(int result) override;
    void reject() override;

signals:
    // A button was pressed (once); the answer is a DuplicateAction.
    void answered(int32_t action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutControls();
    void SaveGeometry();

    STR_FILE_ITEM m_Item;
    int32_t m_nAnswer = -1;
    bool m_bGeometrySaved = false;
    std::array<QToolButton*, 4> m_buttons{};
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    CRichEditCtrlEx* m_headers = nullptr;
    QWidget* m_caption = nullptr;
    cwbPreviewPaneClass* m_preview = nullptr;
    cwbPreviewPaneClass* m_originalPreview = nullptr;
};

// Opens a prompt for the duplicate, window-modal to the owner, and returns at once; answer is
// called once with the button's DuplicateAction, or with -1 when the prompt goes without one
// (its owner closes). The prompt deletes itself when it closes. Returns the prompt.
FormPrompt* OpenFormPrompt(const STR_FILE_ITEM& duplicate, QWidget* owner, std::function<void(int32_t)> answer);
