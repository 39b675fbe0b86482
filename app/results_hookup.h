// The main dialog's scans open their results windows: a display-mode scan's worker hands its
// rows to a new modeless results window ("Results #1", "#2", ...), whose Mark and Delete reach
// the store through the dialog's scan, as the worker's own requests do.
#pragma once

class FormPrvx;

void HookResultsWindows(FormPrvx& dialog);
// The session ends: every open results window closes and keeps its settings.
void CloseResultsWindows();
