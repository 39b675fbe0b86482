// Top-level windows by class name (the stand-in for FindWindowW and a synchronous WM_CLOSE).
// Here the only windows are this program's own, which register themselves; windows of other
// programs are never seen. Tests install a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IWindowDirectory
{
  public:
    virtual ~IWindowDirectory() = default;
    // The first top-level window of the class, and of the title when one is given; 0 when none.
    virtual uintptr_t FindTopLevelWindow(const std::u16string& className, const std::u16string* title) = 0;
    // Asks the window to close and returns once the request has been handled; false when
    // there is no such window.
    virtual bool SendCloseMessage(uintptr_t window) = 0;
    // Hides or shows the window (ShowWindow with SW_HIDE or SW_SHOW); false when there is no
    // such window. This program's own windows are never hidden through the directory.
    virtual bool ShowTopLevelWindow(uintptr_t window, bool show)
    {
        (void)window;
        (void)show;
        return false;
    }
};

// The directory of this process: its own windows unless a test installed another.
IWindowDirectory& GetWindowDirectory();

// Installs a directory (tests); null restores the real one. Returns the previous override.
std::shared_ptr<IWindowDirectory> SetWindowDirectory(std::shared_ptr<IWindowDirectory> directory);

// This program's windows enter and leave the real directory; a close request calls onClose.
uintptr_t RegisterOwnWindow(const std::u16string& className, const std::u16string& title,
                            std::function<void()> onClose);
void UnregisterOwnWindow(uintptr_t window);
