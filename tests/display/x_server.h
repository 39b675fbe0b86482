// An X server of a display test's own and what a user does on it, read and pressed through X
// itself: the server's framebuffer read back from the root window, keys sent as XTest events.
//
// Each test process starts its own Xvfb on a free display (-displayfd), so tests run side by
// side and never meet a user's display. Nothing here includes Xlib, whose macros break Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One Xvfb of the test process, ended with it.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one screen of WIDTH x HEIGHT, 24 bits; false with Error() when no server
    // could be started (no Xvfb installed, or it gave no display within ten seconds). With
    // PRVX_DISPLAY_TEST_SERVER=xorg it starts Xorg with the dummy video driver instead, a real
    // server without a monitor (1280 x 1024; it needs xserver-xorg-video-dummy and root).
    bool Start(int width, int height);
    // ":N" once started.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }
    // Ends the server: asked to end, then killed if it has not ended within five seconds.
    void Stop();

private:
    int m_pid = -1;
    std::string m_display;
    std::string m_error;
};

// Pixels of a screen area as 0xRRGGBB, row by row.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

// The area of the root window as XGetImage on the root reads it: what the server shows.
ScreenPixels ReadRootArea(int x, int y, int width, int height);

// The same area of a whole-screen picture taken with `xwd -root`, which reads the screen window
// by window through each window's colormap; empty (with ERROR set) when xwd cannot run.
ScreenPixels ReadRootAreaWithXwd(int x, int y, int width, int height, std::string& error);

// Presses the keys named by their X key names ("Control_L", "KP_Add") in order and releases them
// in reverse, as one chord, through XTest; false when a name has no key on the server.
bool PressChord(const std::vector<std::string>& keys);

// Moves the pointer to (x, y) on the screen through XTest, as a user's mouse does; false
// without a display.
bool MovePointer(int x, int y);

// Clicks a button at (x, y) through XTest (1 the left, 2 the middle, 3 the right); false
// without a display.
bool ClickAt(int x, int y, unsigned button = 1);

// A user's hands on the test's display, on a connection of their own, so that they can press
// while the program's windows are busy (a scan runs on the windows' thread) and hold a key down
// as long as they like, the server repeating it. Keep one to one thread. Presses are sent as
// they are asked for and carried out by the server, which stamps their times, once Sync() has
// returned: what is asked for between two Syncs comes at one moment.
class XHands {
public:
    XHands();
    ~XHands();
    XHands(const XHands&) = delete;
    XHands& operator=(const XHands&) = delete;

    bool Ready() const { return m_display != nullptr; }
    void MoveTo(int x, int y);
    // Mouse button 1 (the left), 2 or 3 down or up.
    void Button(unsigned button, bool down);
    // A key by its X name ("Alt_L", "d", "Return") down or up; false when the server has no such key.
    bool Key(const std::string& name, bool down);
    void Sync();

private:
    void* m_display = nullptr;
};

// The colormap of WINDOW and the screen's default one, as the server has them (0 when WINDOW
// cannot be read).
struct WindowColormap {
    unsigned long colormap = 0;
    unsigned long screenDefault = 0;
    bool defaultVisual = false; // the window has the screen's default visual
};
WindowColormap ColormapOf(unsigned long window);

// A window manager (openbox) on the test's display while the object lives: frames with title
// bars, as a user's desktop has.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts it and waits until it manages the screen; false with Error() when it does not.
    bool Start();
    const std::string& Error() const { return m_error; }

private:
    int m_pid = -1;
    std::string m_error;
};

// The outermost window under (x, y) as the server stacks them (under a window manager, a
// frame), with its rectangle on the screen; id 0 when there is none.
struct ScreenWindow {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ScreenWindow TopWindowAt(int x, int y);

// Every window the server shows at the top level now (the root's viewable children: frames of a
// window manager, or the program's windows, pop-ups and tooltips themselves).
std::vector<ScreenWindow> ViewableTopWindows();

// A top-level window of a program (another process), found by the process id it names
// (_NET_WM_PID), with its rectangle on the screen and the state its window manager gives it.
struct ProcessWindow : ScreenWindow {
    bool viewable = false;
    unsigned long state = 0; // ICCCM WM_STATE: 1 normal, 3 iconic; 0 when the window manager set none
};
// The windows of the process that are shown or managed now (under a window manager, the clients
// inside its frames), in the server's order.
std::vector<ProcessWindow> WindowsOfProcess(long pid);

// The 32-bit items a property of WINDOW holds, whatever its type; empty when it is not set.
std::vector<unsigned long> WindowItems(unsigned long window, const std::string& property);

// The atoms a property of WINDOW holds, by name (such as the actions a window manager offers on a
// window, "_NET_WM_ALLOWED_ACTIONS"); empty when it is not set.
std::vector<std::string> WindowAtoms(unsigned long window, const std::string& property);
