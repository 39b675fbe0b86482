#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs body(0) and body(1) in two child processes that are let go at the same moment, each
// ending with body's value as its exit code; the result says whether both ended with 0.
inline ::testing::AssertionResult RunTwoProcessesAtOnce(const std::function<int(int side)>& body)
{
    int start[2];
    if (::pipe(start) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    pid_t children[2] = {-1, -1};
    for (int side = 0; side < 2; ++side) {
        children[side] = ::fork();
        if (children[side] < 0)
            break;
        if (children[side] != 0)
            continue;
        ::close(start[1]);
        char go = 0;
        (void)!::read(start[0], &go, 1);
        ::_exit(body(side));
    }
    ::close(start[0]);
    ::close(start[1]); // both start now
    std::string failures;
    for (int side = 0; side < 2; ++side) {
        if (children[side] < 0) {
            failures += " process " + std::to_string(side) + " not started;";
            continue;
        }
        int status = 0;
        if (::waitpid(children[side], &status, 0) != children[side] || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failures += " process " + std::to_string(side) + " failed;";
    }
    if (!failures.empty())
        return ::testing::AssertionFailure() << failures;
    return ::testing::AssertionSuccess();
}
