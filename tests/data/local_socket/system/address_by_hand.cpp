// The search's fixture: a socket address filled by hand is found, a comment naming sun_path is not.
#include <sys/un.h>

#include <string>

void Connect(const std::string& path)
{
    sockaddr_un address{};
    path.copy(address.sun_path, sizeof address.sun_path - 1);
}
