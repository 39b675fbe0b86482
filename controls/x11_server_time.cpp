#include "controls/x11_server_time.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::chrono::milliseconds kAnswerLimit{1000};
constexpr char kPropertyName[] = "_PRVX_SERVER_TIME";

// The server tells the time only in its events. A property change carries the moment the server
// made it; the change is made on a window of our own, on a connection of our own, whose events
// the toolkit never reads (its own connection's events all go through its event queue).
class CServerClockConnection {
public:
    ~CServerClockConnection() { Close(); }

    std::optional<uint32_t> Now(const char* displayName)
    {
        if (m_connection == nullptr || m_name != displayName) {
            if (m_failed && m_name == displayName)
                return std::nullopt; // one try per display: a refused connection stays refused
            Close();
            m_name = displayName;
            m_failed = !Open();
            if (m_failed)
                return std::nullopt;
        }
        // An answer that came too late for an earlier reading is no answer to this one.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
        // A change of no bytes, appended: the property is left as it was, the event still comes.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atom, XCB_ATOM_STRING, 8, 0, nullptr);
        if (xcb_flush(m_connection) <= 0)
            return Broken();
        const auto limit = std::chrono::steady_clock::now() + kAnswerLimit;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool answer = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                                    reinterpret_cast<xcb_property_notify_event_t*>(event)->window == m_window;
                const uint32_t time = answer ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
                std::free(event);
                if (answer)
                    return time;
            }
            if (xcb_connection_has_error(m_connection) != 0)
                return Broken();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

private:
    bool Open()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(m_name.c_str(), &screenNumber);
        if (xcb_connection_has_error(m_connection) != 0) {
            Close();
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem <= 0) {
            Close();
            return false;
        }
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(kPropertyName)), kPropertyName);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        if (reply == nullptr) {
            Close();
            return false;
        }
        m_atom = reply->atom;
        std::free(reply);
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        const xcb_void_cookie_t made =
            xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, -1, -1, 1, 1, 0,
                                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, made)) {
            std::free(error);
            Close();
            return false;
        }
        return true;
    }

    std::optional<uint32_t> Broken()
    {
        Close();
        m_failed = true;
        return std::nullopt;
    }

    void Close()
    {
        if (m_connection != nullptr)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_window = 0;
        m_atom = 0;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_atom = 0;
    std::string m_name;
    bool m_failed = false;
};

} // namespace

std::optional<uint32_t> ReadXServerTime(void* display)
{
    // Without the toolkit's display, the one the environment names (as the toolkit itself takes).
    const char* name = display != nullptr ? DisplayString(static_cast<Display*>(display)) : std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return std::nullopt;
    static CServerClockConnection connection;
    return connection.Now(name);
}
