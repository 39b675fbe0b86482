// Variables the program sets in its own environment for itself alone: the time zone file it
// reads when the user named none, and the web engine's sandbox switch when it runs as root.
// The programs it starts (the browser, the file manager, the mail program, the program itself
// after "Reset...") get the environment the user started it with: each such variable as the user
// had it, or not at all.
#pragma once

#include <string>
#include <vector>

// Sets the variable in this process's environment (replacing any value), remembering the value
// the user had given it, or that there was none, the first time. False when it cannot be set.
bool SetOwnEnvironmentVariable(const char* name, const char* value);

// The environment for a program this one starts, as "NAME=value" entries: this process's, with
// every variable it set for itself back at the user's value, or left out when the user had none.
std::vector<std::string> EnvironmentForChildren();
