#pragma once
// An operation of several steps on files, ended at each of its steps: the steps it reaches are
// listed by a first run in a child process, then a child process runs it again for each step
// and ends (_exit) as it reaches that step, as a kill or a power cut would end it. The caller
// checks the files after each cut and runs the next operation over them.
//
// A file size limit for this process, as a full disk gives it: writes beyond it fail (EFBIG).

#include "platform/file_steps.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kCutAtStepExit = 86;

namespace file_steps_cut {
inline int g_pipe = -1;          // where the listing run writes the steps it reaches
inline int g_cutAt = 0;          // the step that ends the process (1 the first)
inline int g_reached = 0;

inline void ListStep(const char* step)
{
    const std::string line = std::string(step) + "\n";
    (void)!::write(g_pipe, line.data(), line.size());
}

inline void CutAtStep(const char*)
{
    if (++g_reached == g_cutAt)
        ::_exit(kCutAtStepExit);
}
} // namespace file_steps_cut

// The steps the operation reaches, in order, run in a child process (nothing of it stays in this
// one but what it did to the files).
inline std::vector<std::string> StepsOf(const std::function<void()>& operation)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        file_steps_cut::g_pipe = channel[1];
        SetFileStepHook(file_steps_cut::ListStep);
        operation();
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[256];
    ssize_t count;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> steps;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        steps.push_back(text.substr(start, end - start));
    return steps;
}

// Runs the operation in a child process that ends on reaching the step (1 the first); true when
// it ended there.
inline bool RunCutAtStep(int step, const std::function<void()>& operation)
{
    const pid_t child = ::fork();
    if (child == 0) {
        file_steps_cut::g_cutAt = step;
        file_steps_cut::g_reached = 0;
        SetFileStepHook(file_steps_cut::CutAtStep);
        operation();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == kCutAtStepExit;
}

// While it lives, no file of this process grows beyond the bytes given (the writes that would
// fail with EFBIG, as on a full disk, and no signal ends the process).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_old {};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};
