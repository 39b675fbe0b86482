// How the main dialog asks the user a question or tells them something: through a function
// that tests replace with a scripted one; by default the program's own message box answers.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

struct STR_QUESTION {
    std::u16string text;
    std::u16string details;
    std::u16string caption;
    std::u16string button1;    // empty: the box's own "&OK"
    std::u16string button2;    // empty: one button only
    uint32_t icon1 = 0;        // icon resources; 0 for none
    uint32_t icon2 = 0;
    QWidget* parent = nullptr;
};

// 1 for the first button (or Enter), 0 for the second (or Escape).
using MainDialogQuestion = std::function<int(const STR_QUESTION& question)>;
// An empty function restores the program's message box.
void SetMainDialogQuestion(MainDialogQuestion question);
int AskMainDialogQuestion(const STR_QUESTION& question);
