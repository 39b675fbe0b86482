// The home folder the system's user database gives this process's user, as getent reads it:
// the answer the program's own lookup is held against.
#pragma once

#include "support/run_program.h"

#include <string>
#include <unistd.h>

// Without a trailing "/" (but for "/" itself); empty when the user has no entry or the entry
// names no absolute folder.
inline std::string AccountHome()
{
    std::string line;
    if (RunProgram("/usr/bin/getent", {"passwd", std::to_string(::getuid())}, line) != 0)
        return {};
    // name:password:uid:gid:comment:home:shell
    std::size_t at = 0;
    for (int field = 0; field < 5 && at != std::string::npos; ++field)
        at = line.find(':', at + 1);
    if (at == std::string::npos)
        return {};
    std::string home = line.substr(at + 1, line.find(':', at + 1) - at - 1);
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home.starts_with('/') ? home : std::string();
}
