// The questions the compare window asks the user, through a function that tests replace.
#pragma once

#include <functional>
#include <string>

class QWidget;

// What a question answers: 1 for Yes, anything else for No.
inline constexpr int kAnswerYes = 1;

// A Yes/No question with its caption, shown over the owner.
using CompareQuestion = std::function<int(const std::u16string& text, const std::u16string& caption, QWidget* owner)>;

// Installs the function that answers; an empty function restores the program's message box.
void SetCompareQuestion(CompareQuestion question);
int AskCompareQuestion(const std::u16string& text, const std::u16string& caption, QWidget* owner);

// The file chooser of a panel: title and filter in, the chosen path out, empty when cancelled.
using CompareFileChooser =
    std::function<std::u16string(const std::u16string& title, const std::u16string& filter, QWidget* owner)>;
void SetCompareFileChooser(CompareFileChooser chooser);
std::u16string ChooseCompareFile(const std::u16string& title, const std::u16string& filter, QWidget* owner);
