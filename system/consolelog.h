// A sink for developer diagnostics ("label: text", CR LF), meant for a console. In this program
// the lines are dropped: nothing depends on them and none reaches the user.
#pragma once

#include "text/bstr.h"

#include <string>

void WriteConsoleLog(const std::string& label, const std::u16string& text, const unsigned long* consoleProcessId);
void WriteConsoleLogDouble(const std::string& label, double value, int decimals, const unsigned long* consoleProcessId);
void WriteConsoleLogLong(const std::string& label, long value, const unsigned long* consoleProcessId);
void WriteConsoleLogULong(const std::string& label, unsigned long value, const unsigned long* consoleProcessId);
void WriteConsoleLogInt(const std::string& label, int value, const unsigned long* consoleProcessId);
void WriteConsoleLogUtf8(const std::string& label, const std::string& value, const unsigned long* consoleProcessId);
void WriteConsoleLogBstr(const std::string& label, BSTR value, const unsigned long* consoleProcessId);
