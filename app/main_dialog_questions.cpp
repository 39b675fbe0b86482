#include "app/main_dialog_questions.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

MainDialogQuestion& InstalledQuestion()
{
    static MainDialogQuestion question;
    return question;
}

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int AskWithPlainBox(const STR_QUESTION& question)
{
    QMessageBox box(question.parent);
    box.setWindowTitle(ToQString(question.caption));
    box.setText(ToQString(question.text));
    box.setInformativeText(ToQString(question.details));
    QPushButton* first =
        box.addButton(question.button1.empty() ? QStringLiteral("&OK") : ToQString(question.button1),
                      QMessageBox::AcceptRole);
    QPushButton* second = nullptr;
    if (!question.button2.empty())
        second = box.addButton(ToQString(question.button2), QMessageBox::RejectRole);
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
