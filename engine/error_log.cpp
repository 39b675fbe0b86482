#include "engine/error_log.h"

#include "system/text_files.h"
#include "text/escaping.h"

#include <memory>
#include <mutex>

namespace {

std::mutex g_guard;
std::shared_ptr<const std::function<void(const std::u16string&)>> g_watcher;

} // namespace

bool AppendErrorLogEntry(const std::u16string& path, const std::vector<std::u16string>& lines)
{
    std::u16string entry;
    for (const std::u16string& line : lines)
        entry += LineSafeText(line) + u"\r\n";
    entry.append(30, u'-');
    if (AppendTextToFile(path, entry, u"\r\n", 65001))
        return true;
    std::shared_ptr<const std::function<void(const std::u16string&)>> watcher;
    {
        const std::lock_guard<std::mutex> lock(g_guard);
        watcher = g_watcher;
    }
    if (watcher && *watcher)
        (*watcher)(path);
    return false;
}

void SetErrorLogWatcher(std::function<void(const std::u16string& path)> watcher)
{
    auto kept = watcher ? std::make_shared<const std::function<void(const std::u16string&)>>(std::move(watcher))
                        : nullptr;
    const std::lock_guard<std::mutex> lock(g_guard);
    g_watcher = std::move(kept);
}
