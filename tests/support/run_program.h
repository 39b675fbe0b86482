#pragma once
// Running the developer tools from tests: where the build put them, and one run of a program
// with its exit code and what it wrote to standard output.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The path of a tool built beside the test executables ("<build>/tools/<name>").
inline std::string BuiltToolPath(const std::string& name)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "tools" / name).string();
}

// In a child made by fork: the program with the arguments takes the child's place; exit code 127
// when it cannot be started.
[[noreturn]] inline void ExecProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Runs the program with the arguments; its exit code (-1 when it did not exit normally), with
// what it wrote to standard output (and to standard error, when withErrors is set).
inline int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                      bool withErrors = false)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        if (withErrors)
            ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ExecProgram(program, arguments);
    }
    ::close(pipeFds[1]);
    output.clear();
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
