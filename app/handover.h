// The program's own command line, which the main dialog hands to itself a second after it
// opened, as a later start of the program hands its own.
#pragma once

#include "system/command_line_ex.h"

#include <string>
#include <vector>

// Kept by start-up; tests set their own.
void SetOwnCommandLine(std::vector<std::u16string> arguments);
// The hand-over record of the kept command line.
COMMANDLINE_HANDOVER OwnCommandLineHandover();
