#include "platform/launcher.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class PosixLauncher : public IProcessLauncher
{
public:
    bool Launch(const std::vector<std::string>& argv, bool wait) override { return Start(argv, nullptr, wait); }

    bool LaunchWithInput(const std::vector<std::string>& argv, const std::string& inputFile, bool wait) override
    {
        return !inputFile.empty() && Start(argv, &inputFile, wait);
    }

private:
    static bool Start(const std::vector<std::string>& argv, const std::string* inputFile, bool wait)
    {
        if (argv.empty() || argv[0].empty()) return false;
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return false;
        const bool opened =
            inputFile == nullptr ||
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile->c_str(), O_RDONLY | O_NOCTTY, 0) == 0;
        const bool started =
            opened && posix_spawnp(&pid, args[0], inputFile ? &actions : nullptr, nullptr, args.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started) return false;
        if (!wait) {
            // Reap the child in the background so that it does not stay a zombie.
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return true;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

std::mutex g_mutex;
std::shared_ptr<IProcessLauncher> g_override;

} // namespace

IProcessLauncher& GetProcessLauncher()
{
    static PosixLauncher real;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override) return *g_override;
    return real;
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
