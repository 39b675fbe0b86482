// Help pages, web pages and files are opened by other programs. Each launch runs on a
// short-lived thread of its own, so that the windows never wait for the program being started:
// the thread either asks the desktop to open a document (xdg-open) or starts a command line,
// always as an argument vector and never through a shell, then ends by itself.
#pragma once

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

// Starts the launch on a thread of its own and returns at once. The thread starts the program
// and does not wait for it; what cannot be started is not reported.
void StartProgram(const STR_START_PROGRAM& start);

// The browser command with every "%1" replaced by the address. The command is split into its
// arguments first and the address put into them, so no character of the address can add or
// change an argument. A command without "%1" is kept unchanged, without the address.
std::vector<std::string> BrowserCommandForAddress(const std::u16string& command, const std::u16string& address);

// The page of the help folder that a topic names ("Index.htm" for an empty topic).
std::u16string HelpTopicPath(const std::u16string& helpFolder, const std::u16string& topic);
