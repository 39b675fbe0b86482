/*
 * Writes entries to the error log and, when one cannot be written, counts it and tells the watcher
 * the program set. The watcher lives in a shared pointer guarded by a mutex: AppendErrorLogEntry
 * copies the pointer under the lock and calls it only after releasing the lock, so the watcher may
 * be replaced, even by itself, while it runs.
 */
#include "engine/error_log.h"

#include "system/text_files.h"
#include "text/escaping.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

using Watcher = std::function<void(const std::u16string&, const std::vector<std::u16string>&)>;

std::mutex g_guard;
std::shared_ptr<const Watcher> g_watcher;
// Counts unwritten entries from any thread without taking the lock.
std::atomic<std::size_t> g_notWritten{0};

} // namespace

bool AppendErrorLogEntry(const std::u16string& path, const std::vector<std::u16string>& lines)
{
    std::u16string entry;
    for (const std::u16string& line : lines)
        entry += LineSafeText(line) + u"\r\n";
    entry.append(30, u'-');
    if (AppendTextToFile(path, entry, u"\r\n", 65001))
        return true;
    ++g_notWritten;
    std::shared_ptr<const Watcher> watcher;
    {
        const std::lock_guard<std::mutex> lock(g_guard);
        watcher = g_watcher;
    }
    // The call runs outside the lock because std::mutex is not recursive: a watcher that called
    // SetErrorLogWatcher would otherwise block forever.
    if (watcher && *watcher)
        (*watcher)(path, lines);
    return false;
}

void SetErrorLogWatcher(std::function<void(const std::u16string& path)> watcher)
{
    if (!watcher) {
        SetErrorLogWatcher(Watcher());
        return;
    }
    SetErrorLogWatcher(Watcher([watcher = std::move(watcher)](const std::u16string& path,
                                                              const std::vector<std::u16string>&) { watcher(path); }));
}

void SetErrorLogWatcher(Watcher watcher)
{
    auto kept = watcher ? std::make_shared<const Watcher>(std::move(watcher)) : nullptr;
    const std::lock_guard<std::mutex> lock(g_guard);
    g_watcher = std::move(kept);
}

void SetErrorLogWatcher(std::nullptr_t)
{
    SetErrorLogWatcher(Watcher());
}

std::size_t ErrorLogEntriesNotWritten()
{
    return g_notWritten.load();
}
