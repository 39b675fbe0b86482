#include "platform/launcher.h"

#include "text/own_environment.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether a wait status is an exit with 0.
bool ExitedWithZero(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reaps the child in the background so that it does not stay a zombie.
void ReapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

class PosixLauncher : public IProcessLauncher
{
public:
    bool Launch(const std::vector<std::string>& argv, bool wait) override
    {
        const pid_t pid = Start(argv, nullptr);
        return pid > 0 && Finish(pid, wait);
    }

    bool LaunchWithInput(const std::vector<std::string>& argv, const std::string& inputFile, bool wait) override
    {
        if (inputFile.empty()) return false;
        const pid_t pid = Start(argv, &inputFile);
        return pid > 0 && Finish(pid, wait);
    }

    LaunchOutcome LaunchAndWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit) override
    {
        // The caller tells what failed, so the program's own complaints (a desktop opener trying
        // one browser after another, say) stay off the terminal.
        const pid_t pid = Start(argv, nullptr, true);
        if (pid <= 0) return LaunchOutcome::Failed;
        constexpr auto kPoll = std::chrono::milliseconds(10);
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) return ExitedWithZero(status) ? LaunchOutcome::Succeeded : LaunchOutcome::Failed;
            if (done < 0 && errno != EINTR) return LaunchOutcome::Failed;
            if (std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(kPoll);
        }
        ReapInBackground(pid);
        return LaunchOutcome::StillRunning;
    }

private:
    // The started child's id; 0 when nothing could be started. Quiet: the child's standard error
    // goes nowhere. The child gets standard input, output and error and nothing else of this
    // process: every other descriptor is closed in it, whether or not it was opened close-on-exec
    // (the web engine's files and sockets are not, and a child that held them would keep the
    // engine's helpers alive after this process ends).
    static pid_t Start(const std::vector<std::string>& argv, const std::string* inputFile, bool quiet = false)
    {
        if (argv.empty() || argv[0].empty()) return 0;
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return 0;
        const bool opened =
            (inputFile == nullptr ||
             posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile->c_str(), O_RDONLY | O_NOCTTY, 0) == 0) &&
            (!quiet || posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY | O_NOCTTY, 0) == 0) &&
            posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
        // The environment the user started this program with, less what it set for itself.
        const std::vector<std::string> environment = EnvironmentForChildren();
        std::vector<char*> entries;
        entries.reserve(environment.size() + 1);
        for (const auto& e : environment) entries.push_back(const_cast<char*>(e.c_str()));
        entries.push_back(nullptr);
        const bool started = opened && posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), entries.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        return started ? pid : 0;
    }

    // Without wait: true, the child reaped in the background; with wait: whether it exited with 0.
    static bool Finish(pid_t pid, bool wait)
    {
        if (!wait) {
            ReapInBackground(pid);
            return true;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return false;
        }
        return ExitedWithZero(status);
    }
};

std::mutex g_mutex;
std::shared_ptr<IProcessLauncher> g_override;

PosixLauncher& RealLauncher()
{
    static PosixLauncher real;
    return real;
}

} // namespace

IProcessLauncher& GetProcessLauncher()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override) return *g_override;
    return RealLauncher();
}

std::shared_ptr<IProcessLauncher> HoldProcessLauncher()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override) return g_override;
    return std::shared_ptr<IProcessLauncher>(std::shared_ptr<void>(), &RealLauncher());
}

std::shared_ptr<IProcessLauncher> SetProcessLauncher(std::shared_ptr<IProcessLauncher> launcher)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto previous = std::move(g_override);
    g_override = std::move(launcher);
    return previous;
}

std::vector<std::string> SplitCommandLine(const std::string& command)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == '"') {
            if (quoted && i + 1 < command.size() && command[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(current);
    return args;
}
