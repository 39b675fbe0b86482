// Each file the program opens, made in turn a named pipe, a link to a device that never ends (the
// test's own zero device, never the machine's) and a huge sparse file: the program's start-up and
// exit and each tool still end within their limits, and nothing is written through the link. A
// run that still runs at its limit is killed and named; the limits are generous for a loaded
// machine, and far below what waiting on a pipe (for ever) or reading a gigabyte would take.
#include "app/app_instance.h"
#include "app/main_tray.h"
#include "controls/file_dialogs.h"
#include "engine/prvx_app.h"
#include "support/info_box_recorder.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "system/procquery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kHostileRunVariable[] = "PRVX_HOSTILE_FILES_RUN";
constexpr auto kHostileLimit = std::chrono::seconds(60);
constexpr std::size_t kHostileAtOnce = 4;

const char* const kHostileShapes[] = {"pipe", "link to a zero device", "huge sparse file"};

// The shape at the path below the scratch folder; the link leads to the folder's own device.
void MakeHostileShape(const ScratchFolder& scratch, const fs::path& path, int shape)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    fs::remove(path, error);
    if (shape == 0)
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    else if (shape == 1)
        ASSERT_TRUE(scratch.Link(scratch.EndlessDevice(), fs::relative(path, scratch.Path()).string())) << path;
    else {
        if (FILE* file = std::fopen(path.c_str(), "w"))
            std::fclose(file);
        ASSERT_EQ(::truncate(path.c_str(), int64_t{1} << 30), 0) << path;
    }
}

// One program run: its arguments and environment, and what it is called in a failure.
struct HostileRun {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// The environment of a run in the tree: this process's, with the tree's folders.
std::vector<std::string> HostileTreeEnvironment(const fs::path& tree, bool programRun)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["PRVX_PLATFORM_ROOT"] = (tree / "root").string();
    variables["XDG_DATA_HOME"] = (tree / "userdata").string();
    variables["XDG_CONFIG_HOME"] = (tree / "config").string();
    variables["XDG_DATA_DIRS"] = (tree / "none").string();
    variables["XDG_CONFIG_DIRS"] = (tree / "none").string();
    variables["HOME"] = tree.string();
    variables["PRVX_HOSTILE_INSTANCE"] = (tree / "instance").string();
    if (programRun)
        variables[kHostileRunVariable] = "1";
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    return environment;
}

// The runs of one tree: the program's start-up and exit (this test executable, running the test
// below), a scan by the tool, and a change of the registry where the file is one of its own.
std::vector<HostileRun> HostileTreeRuns(const fs::path& tree, bool registry)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> tool = HostileTreeEnvironment(tree, false);
    std::vector<HostileRun> runs{
        {"program", {self, "--gtest_filter=HostileFilesTable.OneStartAndExit"}, HostileTreeEnvironment(tree, true)},
        {"prvx-scan", {BuiltToolPath("prvx-scan")}, tool},
    };
    if (registry)
        runs.push_back(
            {"prvx-reg set", {BuiltToolPath("prvx-reg"), "set", "HKEY_CURRENT_USER\\Software\\Hostile", "v", "sz", "x"}, tool});
    return runs;
}

// Runs every run, kHostileAtOnce at a time; the names of those that were still running at the limit or
// ended by a signal (a crash).
std::vector<std::string> RunAllHostile(const std::vector<HostileRun>& runs)
{
    struct HostileRunning {
        const HostileRun* run;
        std::chrono::steady_clock::time_point deadline;
    };
    std::map<pid_t, HostileRunning> running;
    std::vector<std::string> failed;
    std::size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && running.size() < kHostileAtOnce) {
            const HostileRun& run = runs[next++];
            std::vector<char*> argv, envp;
            for (const std::string& argument : run.argv)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            for (const std::string& variable : run.environment)
                envp.push_back(const_cast<char*>(variable.c_str()));
            envp.push_back(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                const int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execve(argv[0], argv.data(), envp.data());
                ::_exit(127);
            }
            running[child] = HostileRunning{&run, std::chrono::steady_clock::now() + kHostileLimit};
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0 && running.count(ended) != 0) {
            const bool killed = running[ended].deadline == std::chrono::steady_clock::time_point::max();
            const std::string& name = running[ended].run->name;
            if (!killed && (!WIFEXITED(status) || WEXITSTATUS(status) == 127 ||
                            ((name == "program" || name.ends_with(": program")) && WEXITSTATUS(status) != 0)))
                failed.push_back(running[ended].run->name + " (status " + std::to_string(status) + ")");
            running.erase(ended);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        for (auto& [pid, entry] : running) {
            if (now > entry.deadline) {
                ::kill(pid, SIGKILL);
                failed.push_back(entry.run->name + " (still running at the limit)");
                entry.deadline = std::chrono::steady_clock::time_point::max();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return failed;
}

} // namespace

// One start-up to the main dialog and the exit, in a process of its own (started by the test
// below); the main dialog asks for the browser as Shift+Help does, and makes and closes a file
// dialog as Load from File does (the toolkit's dialog reads and writes its own state as it does).
TEST(HostileFilesTable, OneStartAndExit)
{
    if (std::getenv(kHostileRunVariable) == nullptr)
        GTEST_SKIP() << "started by HostileFilesTable.EveryFileTheProgramOpens";
    ResetAppState();
    InfoBoxRecorder boxes{0};
    CMainTray::AssumeNotificationArea(true);
    STR_APP_HOOKS hooks;
    hooks.RunMainDialog = [] {
        (void)GetDefaultBrowserCommand();
        { CFileDialogEx dialog(true, u"xml", u"", 0, u"XML files (*.xml)|*.xml||", nullptr); }
        return 0;
    };
    hooks.WaitForClient = [] {};
    hooks.InstanceFolder = std::getenv("PRVX_HOSTILE_INSTANCE");
    CAppInstance instance({}, hooks);
    instance.InitInstance();
    instance.ExitInstance();
    CMainTray::AssumeNotificationArea(std::nullopt);
}

TEST(HostileFilesTable, EveryFileTheProgramOpens)
{
    if (std::getenv(kHostileRunVariable) != nullptr)
        GTEST_SKIP();
    ScratchFolder scratch;
    const fs::path model = scratch.Native("model");
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {(model / "root").string()}, output), 0) << output;
    fs::create_directories(model / "instance");
    fs::permissions(model / "instance", fs::perms::owner_all);
    fs::create_directories(model / "config");
    // A first run makes the files that a program that ran before finds.
    const std::vector<HostileRun> first = HostileTreeRuns(model, true);
    ASSERT_EQ(RunAllHostile(first), std::vector<std::string>{});

    // The files: every one the first run left (of the store's many messages and feed items, one
    // of each kind), and the ones a desktop or a stopped run may hold (the toolkit's own settings
    // file among them, which its file dialog would read and replace).
    std::vector<fs::path> files;
    std::set<std::string> storeKinds;
    for (const auto& entry : fs::recursive_directory_iterator(model)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), model);
        const bool storeFile = relative.string().starts_with("root/Windows Live Mail/");
        if (storeFile && !storeKinds.insert(relative.extension().string()).second)
            continue;
        files.push_back(relative);
    }
    for (const char* extra : {"config/autostart/parvex.desktop", "config/mimeapps.list", "config/user-dirs.dirs",
                              "config/QtProject.conf",
                              "root/registry/HKEY_CURRENT_USER.reg.journal", "root/registry/HKEY_CURRENT_USER.reg.tmp",
                              "root/registry/HKEY_LOCAL_MACHINE.reg"}) {
        if (std::find(files.begin(), files.end(), fs::path(extra)) == files.end())
            files.emplace_back(extra);
    }
    ASSERT_GT(files.size(), 10u);

    // One tree per file and shape, each a copy of the model with that one file replaced.
    std::vector<HostileRun> runs;
    int trees = 0;
    for (const fs::path& file : files) {
        for (int shape = 0; shape < 3; ++shape) {
            const fs::path tree = scratch.Native("t" + std::to_string(trees++));
            fs::copy(model, tree, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            ASSERT_NO_FATAL_FAILURE(MakeHostileShape(scratch, tree / file, shape));
            for (HostileRun run : HostileTreeRuns(tree, file.parent_path() == "root/registry")) {
                run.name = file.string() + " as a " + kHostileShapes[shape] + ": " + run.name;
                runs.push_back(std::move(run));
            }
        }
    }
    // The tools that take a file, given each shape.
    const fs::path shapes = scratch.Native("shapes");
    for (int shape = 0; shape < 3; ++shape) {
        const fs::path file = shapes / ("s" + std::to_string(shape));
        ASSERT_NO_FATAL_FAILURE(MakeHostileShape(scratch, file, shape));
        const std::vector<std::string> environment = HostileTreeEnvironment(model, false);
        const std::string what = std::string(" of a ") + kHostileShapes[shape];
        runs.push_back({"prvx-mimedump" + what, {BuiltToolPath("prvx-mimedump"), file.string()}, environment});
        runs.push_back({"prvx-partdump" + what, {BuiltToolPath("prvx-partdump"), file.string()}, environment});
        runs.push_back({"prvx-key" + what, {BuiltToolPath("prvx-key"), file.string()}, environment});
        runs.push_back({"prvx-html" + what, {BuiltToolPath("prvx-html"), "imgs", file.string()}, environment});
    }
    const std::vector<std::string> failed = RunAllHostile(runs);
    for (const std::string& name : failed)
        ADD_FAILURE() << name;
    EXPECT_EQ(failed.size(), 0u) << "of " << runs.size() << " runs";
    // No run wrote through a link into what it names when that is no file: the device is still one.
    struct stat device {};
    ASSERT_EQ(::lstat(scratch.EndlessDevice().c_str(), &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode) || S_ISFIFO(device.st_mode)) << "the links' device was replaced";
}
