// One run of a program as a child of a benchmark: its exit code, what it wrote, its wall and
// processor time and its peak memory (the child's own, from wait4).
#pragma once

#include "tests/support/file_text.h"
#include "tests/support/run_program.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct STR_CHILD_RUN {
    int exitCode = -1;
    std::string output;
    std::string errors;
    double seconds = 0;
    double cpuSeconds = 0; // user and system time: what the run cost, without waits and other programs' turns
    long peakKB = 0;
};

// Runs the program; environment: variables set for the child alone.
inline STR_CHILD_RUN RunChild(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    STR_CHILD_RUN run;
    char outName[] = "/tmp/prvx-bench-out-XXXXXX";
    char errName[] = "/tmp/prvx-bench-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    if (outFd < 0 || errFd < 0)
        return run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ExecProgram(program, arguments);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKB = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.output = ReadFile(outName);
    run.errors = ReadFile(errName);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outName);
    ::unlink(errName);
    return run;
}
