// The program's private temporary folder when $TMPDIR cannot take it: the next folder that can
// does, and when none can the failure is told once, naming the folder and the system's reason.
// Each case runs in a child with mounts of its own (the folder is made once per process).
#include "system/procquery.h"

#include "support/own_mounts.h"
#include "support/scratch_folder.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The folder made, removed again with its lock file so that nothing outlives the child.
std::string TakeTempFolder()
{
    const std::string folder = ToNativePath(GetTempFolder());
    if (!folder.empty()) {
        std::error_code error;
        fs::remove_all(folder, error);
        fs::remove(folder + ".lock", error);
    }
    return folder;
}

} // namespace

TEST(TempFolderFallback, ATemporaryFolderThatCannotBeWrittenGivesWayToTheNext)
{
    ScratchFolder scratch;
    for (const char* folder : {"tmp", "run", "cache"})
        fs::create_directories(scratch.Native(folder));
    const std::string tmp = scratch.Native("tmp");
    const std::string run = scratch.Native("run");
    struct Row {
        const char* what;
        bool systemReadOnly;   // /tmp read-only as well
        bool runtime;          // XDG_RUNTIME_DIR set (to a writable folder)
        std::string expectedParent; // empty: none takes it
    };
    const Row rows[] = {
        {"$TMPDIR read-only", false, false, "/tmp"},
        {"$TMPDIR and /tmp read-only", true, true, run},
        {"every folder read-only", true, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int result = RunWithOwnMounts([&] {
            if (!MountReadOnly(tmp) || (row.systemReadOnly && (!MountReadOnly("/tmp") || !MountReadOnly(scratch.Path()))))
                return 11;
            if (row.runtime && !MountSmallFileSystem(run, "1M", 512 * 1024))
                return 10;
            ::setenv("TMPDIR", tmp.c_str(), 1);
            row.runtime ? ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("XDG_CACHE_HOME", scratch.Native("cache").c_str(), 1);
            const std::string folder = TakeTempFolder();
            if (row.expectedParent.empty()) {
                const std::u16string told = u"The program's temporary folder cannot be made in " + FromNativePath(tmp) +
                                            u": Read-only file system.";
                if (!folder.empty())
                    return 12;
                if (GetTempFolderProblem() != told)
                    return 13;
                // Told once: a later call gives the same answer without trying again.
                return GetTempFolder().empty() && GetTempFolderProblem() == told ? 0 : 14;
            }
            if (fs::path(folder).parent_path() != row.expectedParent || !fs::path(folder).filename().string().starts_with("parvex-"))
                return 15;
            return GetTempFolderProblem().empty() ? 0 : 16;
        });
        if (result == kNoOwnMounts)
            GTEST_SKIP() << "no mount namespace of our own here";
        EXPECT_EQ(result, 0);
    }
}
