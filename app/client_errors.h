// The mail-client launcher's errors in the program: what the launcher would show in its own
// message box reaches the user through the program's message box, and is written to the error
// log as well. Tools that set nothing keep the standard error stream.
#pragma once

#include <string>

// The entry "Error: " + text and a line of dashes in the error log, then the program's message
// box (one button, the caption given). A call from another thread shows the box on the window
// thread once it is free, and returns at once.
void ReportClientError(const std::u16string& text, const std::u16string& caption);

// Makes ReportClientError the launcher's error sink.
void InstallClientErrorSink();
