/*
 * Routes each question the main dialog asks through one replaceable function kept in a
 * function-local static. When a function is installed it answers. Otherwise the question is copied
 * into the program's message box, whose reply is narrowed to 1 or 0. Installing an empty function
 * brings the message box back.
 */
#include "app/main_dialog_questions.h"

#include "engine/info_box.h"
#include "engine/prvx_app.h"

#include <QWidget>

namespace {

MainDialogQuestion& InstalledQuestion()
{
    static MainDialogQuestion question;
    return question;
}

// The program's own message box: one button, or two when the question names a second.
int AskWithProgramBox(const STR_QUESTION& question)
{
    STR_INFO_BOX box;
    box.Text = question.text;
    box.Details = question.details;
    box.Caption = question.caption;
    box.Button1 = question.button1;
    box.Button2 = question.button2;
    box.Icon1 = question.icon1;
    box.Icon2 = question.icon2;
    box.Parent = question.parent != nullptr ? static_cast<uintptr_t>(question.parent->winId()) : 0;
    // Kind 1 is used only when a second button caption exists; with none the box gets kind 0.
    box.Kind = question.button2.empty() ? 0 : 1;
    return theApp.ShowInfoBox(box) == 1 ? 1 : 0;
}

} // namespace

void SetMainDialogQuestion(MainDialogQuestion question)
{
    InstalledQuestion() = std::move(question);
}

int AskMainDialogQuestion(const STR_QUESTION& question)
{
    if (InstalledQuestion())
        return InstalledQuestion()(question);
    return AskWithProgramBox(question);
}
