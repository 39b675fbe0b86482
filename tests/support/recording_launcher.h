#pragma once
// A program launcher for tests: records each argument vector instead of starting anything.

#include "platform/launcher.h"

#include <string>
#include <vector>

class RecordingLauncher : public IProcessLauncher
{
public:
    bool Launch(const std::vector<std::string>& argv, bool wait) override
    {
        calls.push_back(argv);
        waited = wait;
        return result;
    }
    std::vector<std::vector<std::string>> calls;
    bool waited = false;
    bool result = true;
};
