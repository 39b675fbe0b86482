// A sink for developer diagnostics ("label: text"). Nothing reaches the user: the lines are
// dropped unless PRVX_CONSOLE_LOG names a file, in which case they are appended to it.
#pragma once

#include <string>

void WriteConsoleLog(const std::string& label, const std::u16string& text, const unsigned long* consoleProcessId);
void WriteConsoleLogDouble(const std::string& label, double value, int decimals, const unsigned long* consoleProcessId);
void WriteConsoleLogLong(const std::string& label, long value, const unsigned long* consoleProcessId);
void WriteConsoleLogULong(const std::string& label, unsigned long value, const unsigned long* consoleProcessId);
void WriteConsoleLogInt(const std::string& label, int value, const unsigned long* consoleProcessId);
void WriteConsoleLogUtf8(const std::string& label, const std::string& value, const unsigned long* consoleProcessId);
