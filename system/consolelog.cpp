/*
 * Gives each value type a console diagnostic form by turning the value into UTF-16 text and
 * passing it to WriteConsoleLog, which discards it. The conversions still run on every call, even
 * though nothing is written.
 */
#include "system/consolelog.h"

#include "text/bstr.h"
#include "text/codepage.h"
#include "text/numbers.h"

void WriteConsoleLog(const std::string& label, const std::u16string& text, const unsigned long* consoleProcessId)
{
    // Deliberately silent: see the header.
    (void)label;
    (void)text;
    (void)consoleProcessId;
}

void WriteConsoleLogDouble(const std::string& label, double value, int decimals, const unsigned long* consoleProcessId)
{
    // decimals is narrowed to short for DoubleToText.
    WriteConsoleLog(label, DoubleToText(value, static_cast<short>(decimals)), consoleProcessId);
}

void WriteConsoleLogLong(const std::string& label, long value, const unsigned long* consoleProcessId)
{
    WriteConsoleLog(label, LongToText(value), consoleProcessId);
}

void WriteConsoleLogULong(const std::string& label, unsigned long value, const unsigned long* consoleProcessId)
{
    WriteConsoleLog(label, ULongToText(value), consoleProcessId);
}

void WriteConsoleLogInt(const std::string& label, int value, const unsigned long* consoleProcessId)
{
    WriteConsoleLog(label, IntToText(value), consoleProcessId);
}

void WriteConsoleLogUtf8(const std::string& label, const std::string& value, const unsigned long* consoleProcessId)
{
    // 65001 is the Windows code-page number for UTF-8, given as both conversion arguments.
    WriteConsoleLog(label, NarrowToWide(value, 65001, 65001), consoleProcessId);
}

void WriteConsoleLogBstr(const std::string& label, BSTR value, const unsigned long* consoleProcessId)
{
    WriteConsoleLog(label, BstrToCString(value), consoleProcessId);
}
