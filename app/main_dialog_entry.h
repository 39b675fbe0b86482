// The program's main dialog as start-up runs it: shown modally, returning when it closes.
#pragma once

// Runs the main dialog (window object name "Parvex") until it closes; its result.
int RunMainDialog();
