// Help pages, web pages and files are opened by other programs. Each launch runs on a
// short-lived thread of its own, so that the windows never wait for the program being started:
// the thread either asks the desktop to open a document (xdg-open) or starts a command line,
// always as an argument vector and never through a shell, then ends by itself.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One launch. All fields are false or empty after construction.
struct STR_START_PROGRAM {
    bool UseShell = false;          // open the document with the desktop's program for it
    std::u16string Program;         // the program, or a whole command line
    bool QuoteProgram = false;      // the program is one argument (a path that holds blanks)
    std::u16string Arguments;
    bool QuoteArguments = false;    // the arguments are one argument
};

// The argument vector of a launch. With UseShell: "xdg-open" and the document, the program and
// the arguments joined by a blank. Without: the program and the arguments each split the way a
// command line is read (blanks separate, double quotes group), or each kept whole when its
// quote flag is set. Empty when there is nothing to start.
std::vector<std::string> BuildLaunchArguments(const STR_START_PROGRAM& start);

// How long a launch whose failure is reported waits for the program: a desktop opener that finds
// no program for a document ends within it, one that shows the document may run on.
inline constexpr std::chrono::milliseconds kLaunchWait{30000};

// Told on the launcher thread when the program could not be started, or ended with a failure
// within kLaunchWait.
using LaunchFailed = std::function<void()>;

// Starts the launch on a thread of its own and returns at once. Without a failure report the
// thread does not wait for the program and what cannot be started is not reported; with one,
// the thread waits for the program at most kLaunchWait and reports a failure.
void StartProgram(const STR_START_PROGRAM& start, LaunchFailed failed = {});

// The browser command with every "%1" replaced by the address. The command is split into its
// arguments first and the address put into them, so no character of the address can add or
// change an argument. A command without "%1" is kept unchanged, without the address.
std::vector<std::string> BrowserCommandForAddress(const std::u16string& command, const std::u16string& address);

// Whether the desktop names a program that shows web pages; asked before help is handed to the
// desktop's opener, which without one only fails after its own tries.
using WebPageProgramQuery = std::function<bool()>;

// Installs the query (tests); null restores the desktop's. Returns the previous one.
WebPageProgramQuery SetWebPageProgramQuery(WebPageProgramQuery query);

// The desktop's answer, read without starting anything: a browser in BROWSER or among the usual
// browser commands on the PATH, or a program for HTML files or http addresses in the desktop's
// program lists (mimeapps.list, defaults.list, mimeinfo.cache).
bool DesktopNamesWebPageProgram();

// Told true on the caller's thread when help starts being opened, and false (on the launcher's
// thread) once the page is handed over or its failure is about to be told; the windows show the
// wait meanwhile. Null removes it. Returns the previous one.
using HelpOpeningObserver = std::function<void(bool opening)>;
HelpOpeningObserver SetHelpOpeningObserver(HelpOpeningObserver observer);

// The page of the help folder that a topic names ("Index.htm" for an empty topic).
std::u16string HelpTopicPath(const std::u16string& helpFolder, const std::u16string& topic);
