// The processes of this computer as /proc lists them.
#pragma once

#include <string>
#include <vector>

struct ProcessEntry
{
    int pid = 0;
    std::string exeName;     // base name of the executable; empty when it cannot be read
    std::string argv0Name;   // last component of the first argument (split at "/" and "\")
    std::string kernelName;  // the name the kernel keeps, cut to 15 characters
    std::vector<std::string> arguments; // the command line, one entry per argument
};

// The last component of a path, split at "/" and "\".
std::string LastPathComponent(const std::string& path);

// Every live process (zombies left out), in ascending process id; the list has no fixed
// limit. False when /proc cannot be read.
bool ListProcesses(std::vector<ProcessEntry>& processes);

// True when one of the entry's names equals the name after both are folded with the fold
// function. The kernel's short name only counts when neither other name could be read.
bool ProcessNameMatches(const ProcessEntry& entry, const std::string& foldedName, std::string (*fold)(const std::string&));
