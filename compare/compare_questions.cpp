/*
 * Answers the compare window's Yes/No questions and picks a panel's file. Each goes through the
 * function installed with SetCompareQuestion or SetCompareFileChooser when one is set, else
 * through the program's message box or an open-file dialog. The installed functions live in
 * function-local statics, so they exist from first use, and installing an empty function brings
 * back the built-in path.
 */
#include "compare/compare_questions.h"

#include "controls/file_dialogs.h"

#include "engine/info_box.h"
#include "engine/prvx_app.h"

#include <QWidget>
#include <QString>

namespace {

CompareQuestion& InstalledQuestion()
{
    static CompareQuestion question;
    return question;
}

CompareFileChooser& InstalledChooser()
{
    static CompareFileChooser chooser;
    return chooser;
}

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace

void SetCompareQuestion(CompareQuestion question) { InstalledQuestion() = std::move(question); }

int AskCompareQuestion(const std::u16string& text, const std::u16string& caption, QWidget* owner)
{
    if (InstalledQuestion())
        return InstalledQuestion()(text, caption, owner);
    STR_INFO_BOX box;
    box.Text = text;
    box.Caption = caption;
    box.Kind = 1;  // "&Yes" and "&No"
    box.Parent = owner != nullptr ? static_cast<uintptr_t>(owner->winId()) : 0;
    // Only a box result of 1 becomes kAnswerYes; every other result returns 0, which callers read
    // as No.
    return theApp.ShowInfoBox(box) == 1 ? kAnswerYes : 0;
}

void SetCompareFileChooser(CompareFileChooser chooser) { InstalledChooser() = std::move(chooser); }

std::u16string ChooseCompareFile(const std::u16string& title, const std::u16string& filter, QWidget* owner)
{
    if (InstalledChooser())
        return InstalledChooser()(title, filter, owner);
    CFileDialogEx dialog(true, u"eml", u"", OFN_FILEMUSTEXIST, filter, owner);
    dialog.setWindowTitle(ToQString(title));
    // A cancelled dialog returns an empty path, which callers treat as no choice.
    if (dialog.DoModal() != IDOK)
        return {};
    return dialog.GetPathName();
}
