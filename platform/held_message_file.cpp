#include "platform/held_message_file.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <unistd.h>

namespace {

struct ThreadHold
{
    const CHeldMessageFile* held = nullptr;
    std::string buffer; // the head's bytes, kept from one message to the next
};

ThreadHold& ThisThread()
{
    thread_local ThreadHold hold;
    return hold;
}

} // namespace

CHeldMessageFile::~CHeldMessageFile()
{
    ThreadHold& thread = ThisThread();
    if (thread.held == this)
        thread.held = nullptr;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool CHeldMessageFile::Hold(const std::string& nativePath, int descriptor, const struct stat& info)
{
    ThreadHold& thread = ThisThread();
    if (thread.held != nullptr || m_descriptor >= 0 || info.st_size < 0) {
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_info = info;
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(info.st_size, static_cast<off_t>(kHeadBytes)));
    // The buffer only grows: its bytes past those read are never looked at, and clearing
    // them for every file would cost as much as the read.
    std::string& buffer = thread.buffer;
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    const ssize_t got = wanted == 0 ? 0 : ::pread(descriptor, buffer.data(), wanted, 0);
    if (got < 0 || static_cast<std::size_t>(got) != wanted) {
        ::close(m_descriptor);
        m_descriptor = -1;
        return false;
    }
    // A file read whole needs its descriptor no more: it is closed at once (giving back what
    // the opener holds on it with it) rather than at the end of the step.
    if (static_cast<std::size_t>(info.st_size) <= wanted) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_path = nativePath;
    m_head = std::string_view(buffer.data(), wanted);
    thread.held = this;
    return true;
}

const CHeldMessageFile* CHeldMessageFile::Find(std::string_view nativePath)
{
    const CHeldMessageFile* held = ThisThread().held;
    return held != nullptr && held->m_path == nativePath ? held : nullptr;
}
