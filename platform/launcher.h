// Starting other programs: the stand-in for ShellExecute, WinExec and Simple MAPI's hand-over
// to the mail program. Programs are always started with an argument vector, never through a
// shell, so no text handed over can change what runs. Every program is started here: a child
// sees standard input, output and error, and no other descriptor of this process, and the
// environment the user started this program with (text/own_environment.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// What came of a program started with a limited wait.
enum class LaunchOutcome {
    Succeeded,    // it ended with 0 within the wait
    Failed,       // it could not be started, or it ended otherwise within the wait
    StillRunning, // it runs on after the wait
};

class IProcessLauncher
{
public:
    virtual ~IProcessLauncher() = default;
    // Starts argv[0] (looked up in PATH when it has no "/") with the given arguments.
    // With wait set, waits for the program to end and gives true when it exited with 0;
    // without, gives true when the program could be started.
    virtual bool Launch(const std::vector<std::string>& argv, bool wait) = 0;
    // Starts the program and waits for it at most the time; a program still running then is
    // left to run (and reaped when it ends). The caller reports a failure, so the program's
    // standard error is dropped. A launcher that cannot wait with a limit waits for the end.
    virtual LaunchOutcome LaunchAndWait(const std::vector<std::string>& argv, std::chrono::milliseconds /*limit*/)
    {
        return Launch(argv, true) ? LaunchOutcome::Succeeded : LaunchOutcome::Failed;
    }
    // The same, with the program's standard input read from the file (opened for reading in
    // the program only): false as well when the file cannot be opened. A launcher that cannot
    // hand over a file starts nothing and gives false.
    virtual bool LaunchWithInput(const std::vector<std::string>& /*argv*/, const std::string& /*inputFile*/,
                                 bool /*wait*/)
    {
        return false;
    }
};

// The launcher of this process: the real one unless a test installed another.
IProcessLauncher& GetProcessLauncher();

// The launcher in use, kept alive for a thread that outlives a replacement.
std::shared_ptr<IProcessLauncher> HoldProcessLauncher();

// Installs a launcher (tests); null restores the real one. Returns the previous override.
std::shared_ptr<IProcessLauncher> SetProcessLauncher(std::shared_ptr<IProcessLauncher> launcher);

// Splits a command line the way Windows programs read theirs: blanks separate arguments,
// double quotes group blanks into one argument, a quote inside is written as two quotes.
std::vector<std::string> SplitCommandLine(const std::string& command);
