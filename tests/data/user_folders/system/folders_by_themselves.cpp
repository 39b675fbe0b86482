// A fixture for the user-folders check: lines 7-9 find a user folder by themselves, and the
// check must name them; line 10 reads another variable, which it passes over.
#include <cstdlib>

void FoldersByThemselves()
{
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const QString start = QDir::homePath();
    const char* path = std::getenv("PATH");
}
