// What every window of the program needs of the application object, installed once before the
// first window shows: by the program, its window demos and the window tests on a real display
// alike, so that each shows the windows as the program does.
#pragma once

// The screen's colormap for new windows (so screenshots read them) and the keypad shortcuts.
void InstallWindowServices();
