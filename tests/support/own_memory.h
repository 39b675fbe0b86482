// The memory of this process's own that is in memory: its anonymous pages (heap, stacks), not the
// pages of the libraries' code and data files it has read, which the system drops and reads again
// as it needs and shares with the web engine's other processes.
#pragma once

#include <fstream>
#include <limits>
#include <string>

// In kilobytes; 0 when the system does not tell.
inline long OwnAnonymousKilobytes()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string field;
    long kilobytes = 0;
    while (rollup >> field) {
        if (field == "Anonymous:") {
            rollup >> kilobytes;
            break;
        }
        rollup.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return kilobytes;
}
