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
    bool LaunchWithInput(const std::vector<std::string>& argv, const std::string& inputFile, bool wait) override
    {
        inputs.push_back(inputFile);
        return Launch(argv, wait);
    }
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> inputs; // the input file of each LaunchWithInput
    bool waited = false;
    bool result = true;
};
