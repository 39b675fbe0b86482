#include "app/main_dialog_questions.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

MainDialogQuestion& InstalledQuestion()
{
    static MainDialogQuestion question;
    return question;
}

int AskWithPlainBox(const STR_QUESTION& question)
{
    QMessageBox box(question.parent);
    box.setWindowTitle(QString::fromStdU16String(question.caption));
    box.setText(QString::fromStdU16String(question.text));
    box.setInformativeText(QString::fromStdU16String(question.details));
    QPushButton* first =
        box.addButton(question.button1.empty() ? QStringLiteral("&OK") : QString::fromStdU16String(question.button1),
                      QMessageBox::AcceptRole);
    QPushButton* second = nullptr;
    if (!question.button2.empty())
        second = box.addButton(QString::fromStdU16String(question.button2), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second != nullptr ? static_cast<QAbstractButton*>(second) : first);
    box.exec();
    return box.clickedButton() == first ? 1 : 0;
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
    return AskWithPlainBox(question);
}
