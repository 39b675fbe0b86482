/*
 * Keeps the program's own top-level windows in a map keyed by handles counted up from 1, and lets
 * a test install another directory in its place. RegisterOwnWindow and UnregisterOwnWindow always
 * go to the built-in directory. GetWindowDirectory returns the override whenever one is set, so
 * searches and close requests made through it then see only the override. One mutex guards the
 * window map and another guards the override.
 */
#include "platform/windowdirectory.h"

#include <map>
#include <mutex>

namespace {

// Holds what a search matches on (class, title) and what a close request runs.
struct OwnWindow
{
    std::u16string className;
    std::u16string title;
    std::function<void()> onClose;
};

class COwnWindowDirectory final : public IWindowDirectory
{
  public:
    // The map iterates in handle order, so "first" means the earliest registered window still
    // present. A null title matches any title, and 0 is never a handle.
    uintptr_t FindTopLevelWindow(const std::u16string& className, const std::u16string* title) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [handle, window] : m_windows)
            if (window.className == className && (!title || window.title == *title))
                return handle;
        return 0;
    }

    bool SendCloseMessage(uintptr_t window) override
    {
        std::function<void()> onClose;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_windows.find(window);
            if (found == m_windows.end())
                return false;
            // The callback is copied out so that it runs after the lock is released. The copy
            // stays valid even if the callback erases this entry.
            onClose = found->second.onClose;
        }
        // Called without the lock: the window may unregister itself while it closes.
        if (onClose)
            onClose();
        return true;
    }

    uintptr_t Register(const std::u16string& className, const std::u16string& title,
                       std::function<void()> onClose)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Handles start at 1 and are never reused, so 0 stays free to mean "no window".
        uintptr_t handle = ++m_last;
        m_windows[handle] = OwnWindow{className, title, std::move(onClose)};
        return handle;
    }

    void Unregister(uintptr_t window)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windows.erase(window);
    }

  private:
    std::mutex m_mutex;
    uintptr_t m_last = 0;
    std::map<uintptr_t, OwnWindow> m_windows;
};

COwnWindowDirectory& OwnWindows()
{
    // Built on first use by any of the functions below.
    static COwnWindowDirectory directory;
    return directory;
}

std::mutex g_mutex;
std::shared_ptr<IWindowDirectory> g_override;

} // namespace

IWindowDirectory& GetWindowDirectory()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override)
        return *g_override;
    return OwnWindows();
}

std::shared_ptr<IWindowDirectory> SetWindowDirectory(std::shared_ptr<IWindowDirectory> directory)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // After the swap, directory holds the previous override, which is returned. Passing null
    // clears the override.
    std::swap(g_override, directory);
    return directory;
}

uintptr_t RegisterOwnWindow(const std::u16string& className, const std::u16string& title,
                            std::function<void()> onClose)
{
    return OwnWindows().Register(className, title, std::move(onClose));
}

void UnregisterOwnWindow(uintptr_t window)
{
    OwnWindows().Unregister(window);
}
