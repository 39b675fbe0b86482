// A fixture for the machine-links check: each line below links to a file of the machine, and the
// check must name it.
#include <filesystem>
#include <unistd.h>

void LinksToTheMachine(const char* path)
{
    ::symlink("/dev/zero", path);
    std::filesystem::create_symlink("/dev/null", path);
    ::symlink("device-zero", path); // a file of the test's own: not named
}
