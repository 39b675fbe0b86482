/*
 * Runs an X server and a window manager for the display tests and talks to the server directly.
 * XServer forks Xvfb, or Xorg with a dummy config, and learns the display number through
 * -displayfd. WindowManager forks openbox and waits until it claims the screen. The free functions
 * read pixels, window trees and properties, and send fake keys, pointer motion and clicks through
 * XTEST. They share one connection from Connection(), opened from DISPLAY on first use, so the
 * first call must come after DISPLAY names the running server. XHands keeps a connection of its
 * own, and each reader calls XSync first so that earlier requests on its connection are done.
 */
#include "display/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A connection of the test's own beside Qt's, so that reading and pressing never wait on Qt.
Display* Connection()
{
    // Opened once, on the first call, and kept for the whole process; if the open fails, null
    // stays cached and every caller returns its empty result or false.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Scales the bits of PIXEL under MASK to 0..255. For a 5-bit mask 0xF800, shift is 11 and top is
// 31, so red bits 16 give 16*255/31 = 131; an 8-bit mask such as 0xFF0000 has top 255 and keeps
// the value. A zero mask yields 0.
uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<uint32_t>(value * 255 / top);
}

// Reads four bytes as one big-endian number, the way the xwd header stores its fields: {0,0,1,4}
// gives 260.
uint32_t Big32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

} // namespace

XServer::~XServer()
{
    Stop();
}

// Sends SIGTERM, then polls waitpid up to 100 times, 50 ms apart (about five seconds), before
// SIGKILL and a blocking wait. A waitpid error other than EINTR also ends the wait. Setting m_pid
// to -1 makes later calls, including the destructor's, do nothing.
void XServer::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int tries = 0; tries < 100; ++tries) {
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid || (ended < 0 && errno != EINTR)) {
            m_pid = -1;
            return;
        }
        ::usleep(50 * 1000);
    }
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

// With -displayfd the server picks a free display number and writes it, followed by a newline, to
// the given descriptor; the child inherits the pipe's write end and the parent reads the number
// from the read end.
bool XServer::Start(int width, int height)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = "no pipe for the X server's display number";
        return false;
    }
    // Start(800, 480) gives "800x480x24"; only the Xvfb command uses it, while the Xorg command
    // takes its screen from the config file.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    const pid_t child = ::fork();
    // In the child, stdout and stderr go to /dev/null, PR_SET_PDEATHSIG delivers SIGTERM if the
    // test process dies, and exit status 127 is left only when neither exec succeeds.
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the test
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        const char* server = std::getenv("PRVX_DISPLAY_TEST_SERVER");
        if (server && std::string(server) == "xorg")
            ::execlp("Xorg", "Xorg", "-displayfd", fd.c_str(), "-config", PRVX_TEST_DATA_DIR "/display/xorg-dummy.conf",
                     "-logfile", "/dev/null", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        else
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        m_error = "fork failed";
        return false;
    }
    // m_pid is set before the number is read, so even when no number arrives, Stop and the
    // destructor still end the child.
    m_pid = child;
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // Each poll waits up to ten seconds for the next byte; a timeout, end of file, a read error or
    // the newline ends the loop. Output "99\n" leaves number "99" and m_display ":99".
    while (::poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    if (number.empty()) {
        m_error = "the X server could not be started (is the xvfb package installed?)";
        return false;
    }
    m_display = ":" + number;
    return true;
}

// Reads a rectangle of the root window and packs each pixel as 0xRRGGBB using the image's own
// masks. If there is no connection or XGetImage fails, the result stays empty with zero width and
// height.
ScreenPixels ReadRootArea(int x, int y, int width, int height)
{
    ScreenPixels pixels;
    Display* display = Connection();
    if (!display)
        return pixels;
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            pixels.rgb.push_back((Channel(pixel, image->red_mask) << 16) | (Channel(pixel, image->green_mask) << 8) |
                                 Channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Runs xwd on the whole root window, which reads DISPLAY itself, and cuts the requested rectangle
// out of the file it writes. Every failure sets ERROR and returns empty pixels.
ScreenPixels ReadRootAreaWithXwd(int x, int y, int width, int height, std::string& error)
{
    ScreenPixels pixels;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen("xwd -root -silent 2>/dev/null", "r"), ::pclose);
    if (!pipe) {
        error = "xwd could not be started";
        return pixels;
    }
    std::vector<unsigned char> file;
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        file.insert(file.end(), buffer, buffer + got);
    // The file's header: 25 big-endian 32-bit fields, then the colours, then the pixels.
    if (file.size() < 100) {
        error = "xwd gave no picture (is x11-apps installed?)";
        return pixels;
    }
    const auto field = [&](int index) { return Big32(&file[static_cast<size_t>(index) * 4]); };
    const uint32_t headerSize = field(0), imageWidth = field(4), imageHeight = field(5), byteOrder = field(7),
                   bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
                   blueMask = field(16), colours = field(19);
    // The pixels start after the header and one 12-byte entry per colour: a 104-byte header with
    // 256 colours puts them at 104 + 3072 = 3176.
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    const size_t bytesPerPixel = bitsPerPixel / 8;
    // Only 24- and 32-bit pixels are handled, the rectangle must lie inside the image, and the
    // file must hold every line, or the picture is rejected.
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || x < 0 || y < 0 || uint32_t(x + width) > imageWidth || uint32_t(y + height) > imageHeight ||
        file.size() < start + static_cast<size_t>(bytesPerLine) * imageHeight) {
        error = "xwd gave a picture of another form";
        return pixels;
    }
    pixels.width = width;
    pixels.height = height;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            const unsigned char* p =
                &file[start + static_cast<size_t>(row) * bytesPerLine + static_cast<size_t>(column) * bytesPerPixel];
            uint32_t pixel = 0;
            // With LSBFirst (0), bytes {0x33,0x22,0x11,0x00} give 0x00112233; with MSBFirst the
            // same bytes give 0x33221100.
            for (size_t i = 0; i < bytesPerPixel; ++i) // LSBFirst (0) or MSBFirst
                pixel |= uint32_t(p[i]) << (8 * (byteOrder == 0 ? i : bytesPerPixel - 1 - i));
            pixels.rgb.push_back((Channel(pixel, redMask) << 16) | (Channel(pixel, greenMask) << 8) | Channel(pixel, blueMask));
        }
    }
    return pixels;
}

// Every name is resolved before any event is sent, so one unknown name sends nothing and returns
// false. Keys go down in order and come up in reverse: {"Control_L","F6"} sends Ctrl down, F6
// down, F6 up, Ctrl up. XSync makes sure the server has the events before the call returns.
bool PressChord(const std::vector<std::string>& keys)
{
    Display* display = Connection();
    if (!display)
        return false;
    std::vector<KeyCode> codes;
    for (const std::string& name : keys) {
        const KeySym symbol = XStringToKeysym(name.c_str());
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (code == 0)
            return false;
        codes.push_back(code);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool MovePointer(int x, int y)
{
    Display* display = Connection();
    if (!display)
        return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    return true;
}

// Moves the pointer first and gives up if that fails, so the press and release land at (x, y).
bool ClickAt(int x, int y, unsigned button)
{
    if (!MovePointer(x, y))
        return false;
    Display* display = Connection();
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    return true;
}

// Unlike the free functions, XHands only queues its events; they reach the server when Sync
// flushes them. Without a connection, each method does nothing, and Key returns false.
XHands::XHands() : m_display(XOpenDisplay(nullptr)) {}

XHands::~XHands()
{
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

void XHands::MoveTo(int x, int y)
{
    if (auto* display = static_cast<Display*>(m_display))
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
}

void XHands::Button(unsigned button, bool down)
{
    if (auto* display = static_cast<Display*>(m_display))
        XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
}

bool XHands::Key(const std::string& name, bool down)
{
    auto* display = static_cast<Display*>(m_display);
    if (display == nullptr)
        return false;
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    return true;
}

void XHands::Sync()
{
    if (auto* display = static_cast<Display*>(m_display))
        XSync(display, False);
}

// Returns default fields when the window's attributes cannot be read. defaultVisual is true only
// when both the visual and the depth match the screen's defaults.
WindowColormap ColormapOf(unsigned long window)
{
    WindowColormap found;
    Display* display = Connection();
    if (!display)
        return found;
    XSync(display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.screen == nullptr)
        return found;
    found.colormap = attributes.colormap;
    found.screenDefault = DefaultColormapOfScreen(attributes.screen);
    found.defaultVisual = attributes.visual == DefaultVisualOfScreen(attributes.screen) &&
                          attributes.depth == DefaultDepthOfScreen(attributes.screen);
    return found;
}

// XQueryTree lists the root's children from bottom to top, so walking from the end finds the
// highest viewable InputOutput child that holds the point. Under a reparenting window manager,
// that child is a frame rather than the client. The hit test uses the inner size, while the
// returned size includes both borders.
ScreenWindow TopWindowAt(int x, int y)
{
    ScreenWindow found;
    Display* display = Connection();
    if (!display)
        return found;
    XSync(display, False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned i = count; i-- > 0 && found.id == 0;) { // top of the stack first
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.c_class == InputOutput && x >= attributes.x && x < attributes.x + attributes.width &&
            y >= attributes.y && y < attributes.y + attributes.height)
            found = {children[i], attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                     attributes.height + 2 * attributes.border_width};
    }
    if (children)
        XFree(children);
    return found;
}

// Lists every viewable child of the root, from bottom to top; unlike TopWindowAt, InputOnly
// windows are included and no point is tested.
std::vector<ScreenWindow> ViewableTopWindows()
{
    std::vector<ScreenWindow> shown;
    Display* display = Connection();
    if (!display)
        return shown;
    XSync(display, False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            shown.push_back({children[i], attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                             attributes.height + 2 * attributes.border_width});
    }
    if (children)
        XFree(children);
    return shown;
}

// Sends SIGTERM to openbox and waits until it has exited.
WindowManager::~WindowManager()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

// The check property is deleted first, so a value left by an earlier manager cannot pass as this
// one's. The loop then polls 500 times, 10 ms apart, until the property holds one item, and gives
// up early if openbox exits.
bool WindowManager::Start()
{
    Display* display = Connection();
    if (!display) {
        m_error = "no X display";
        return false;
    }
    // A window manager of an earlier test leaves its check window named on the root; wait for
    // this one's own.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    XDeleteProperty(display, DefaultRootWindow(display), check);
    XSync(display, False);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) {
        m_error = "fork failed";
        return false;
    }
    m_pid = child;
    // A managing window manager names its check window on the root.
    for (int i = 0; i < 500; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool set = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                            &type, &format, &items, &after, &data) == Success &&
                         items == 1;
        if (data)
            XFree(data);
        if (set)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "openbox ended at once (is the openbox package installed?)";
            return false;
        }
        ::usleep(10000);
    }
    m_error = "openbox did not take the screen within five seconds";
    return false;
}

// Reads up to 1024 items of a 32-bit property. A missing property, or one of another format, gives
// an empty list, which is what SettledFrame waits on for _NET_FRAME_EXTENTS.
std::vector<unsigned long> WindowItems(unsigned long window, const std::string& property)
{
    std::vector<unsigned long> items;
    Display* display = Connection();
    if (!display)
        return items;
    XSync(display, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, property.c_str(), False);
    if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

namespace {

// Searches depth-first for windows whose _NET_WM_PID equals PID. Once a window matches, its own
// children are not searched; other windows are searched down to depth 3, which reaches clients
// inside window-manager frames. A match is kept if it is viewable or its WM_STATE is non-zero, and
// its position comes from translating its origin to root coordinates.
void CollectWindowsOfProcess(Display* display, Window window, long pid, int depth, std::vector<ProcessWindow>& found)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const std::vector<unsigned long> owner = WindowItems(children[i], "_NET_WM_PID");
        XWindowAttributes attributes{};
        if (!owner.empty() && static_cast<long>(owner[0]) == pid &&
            XGetWindowAttributes(display, children[i], &attributes)) {
            const std::vector<unsigned long> state = WindowItems(children[i], "WM_STATE");
            ProcessWindow shown;
            shown.id = children[i];
            shown.viewable = attributes.map_state == IsViewable;
            shown.state = state.empty() ? 0 : state[0];
            Window child = 0;
            XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &shown.x, &shown.y, &child);
            shown.width = attributes.width;
            shown.height = attributes.height;
            if (shown.viewable || shown.state != 0)
                found.push_back(shown);
        } else if (depth < 3) {
            CollectWindowsOfProcess(display, children[i], pid, depth + 1, found);
        }
    }
    if (children)
        XFree(children);
}

} // namespace

std::vector<ProcessWindow> WindowsOfProcess(long pid)
{
    std::vector<ProcessWindow> found;
    Display* display = Connection();
    if (!display)
        return found;
    XSync(display, False);
    CollectWindowsOfProcess(display, DefaultRootWindow(display), pid, 0, found);
    return found;
}

// Reads the property's 32-bit items as atoms and returns their names, skipping any atom whose name
// cannot be looked up.
std::vector<std::string> WindowAtoms(unsigned long window, const std::string& property)
{
    std::vector<std::string> names;
    Display* display = Connection();
    if (!display)
        return names;
    for (const unsigned long atom : WindowItems(window, property)) {
        char* text = XGetAtomName(display, atom);
        if (text) {
            names.emplace_back(text);
            XFree(text);
        }
    }
    return names;
}
