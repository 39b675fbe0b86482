// The program's message box as the application object asks for it: what one box shows, and
// the function that shows it. The windows install the real box at start-up; tests and tools
// install their own answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Resource number of the program's icon (the box's lower-left icon by default).
inline constexpr uint32_t kProgramIconId = 129;

struct STR_INFO_BOX {
    std::u16string Text;         // main text; lines separated by CR LF
    std::u16string Details;      // read-only scrollable text; empty hides its box
    std::u16string Caption;      // empty keeps "Info-Box"
    std::u16string Button1;      // empty: "&OK" (kind 0) or "&Yes" (kind 1)
    std::u16string Button2;      // empty: "&No" (kind 1)
    uint32_t Icon1 = 0;          // icon resource in the lower-left corner; 0 none
    uint32_t Icon2 = 0;          // icon resource left of the details; 0 none
    std::u16string Link1;        // opened when button 1 ends the box
    std::u16string Link2;        // opened when button 2 ends the box
    uintptr_t Parent = 0;        // owner window; 0 the main window when there is one
    int16_t Kind = 0;            // 0 one button, 1 two buttons
    int32_t Countdown = 0;       // seconds during which button 1 stays disabled
    bool CloseCancels = false;   // closing the window ends the box like button 2
};

// Shows a box and gives 1 for button 1 (or Enter), 0 for button 2 (or Escape).
using InfoBoxRunner = std::function<int(const STR_INFO_BOX&)>;

// Installs the function that shows boxes; an empty one restores the default, which shows
// nothing, writes the text to the standard error and answers 0. Returns the previous one.
InfoBoxRunner SetInfoBoxRunner(InfoBoxRunner runner);

// Shows the box through the installed function.
int RunInfoBox(const STR_INFO_BOX& box);
