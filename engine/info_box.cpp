/*
 * Keeps one process-wide box runner behind a mutex; SetInfoBoxRunner swaps it and RunInfoBox uses
 * it, and with none installed the box's text goes to standard error and the answer is 0.
 */
#include "engine/info_box.h"

#include "platform/utf8names.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_runnerLock;

InfoBoxRunner& InstalledRunner()
{
    static InfoBoxRunner runner;
    return runner;
}

int AnswerWithoutWindow(const STR_INFO_BOX& box)
{
    std::string line = NameToUtf8(box.Text);
    if (!box.Details.empty())
        line += "\n" + NameToUtf8(box.Details);
    std::fprintf(stderr, "%s\n", line.c_str());
    return 0;
}

} // namespace

InfoBoxRunner SetInfoBoxRunner(InfoBoxRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerLock);
    return std::exchange(InstalledRunner(), std::move(runner));
}

int RunInfoBox(const STR_INFO_BOX& box)
{
    InfoBoxRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerLock);
        runner = InstalledRunner();
    }
    // The copy is called outside the lock, so a runner that waits on a window or installs another
    // runner cannot deadlock.
    return runner ? runner(box) : AnswerWithoutWindow(box);
}
