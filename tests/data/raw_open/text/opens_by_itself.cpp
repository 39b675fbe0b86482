// A fixture for the raw-open check: each line below opens a file by itself, and the check must
// name it.
#include <fcntl.h>
#include <fstream>

void OpensByItself(const char* path)
{
    std::ifstream in(path);
    const int fd = ::open(path, O_RDONLY);
}
