// The program's main dialog as start-up runs it: shown until it closes, also while it is
// hidden to the notification area.
#pragma once

// Runs the main dialog (window object name "Parvex") until it closes; its result.
int RunMainDialog();
