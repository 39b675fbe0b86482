// gmime_parse DIR...: the scan benchmark's reference program. Parses every ".eml" file below the
// folders with GMime (open, parse, decode the header values the scan reads and every part) and
// prints the number of files and of decoded bytes. The benchmark times its whole process beside
// prvx-scan's on the same files. Built only where GMime is installed; never part of the program.
#include "gmime_reference.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gmime_parse DIR...\n");
        return 2;
    }
    g_mime_init();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(argv[i], error), end; !error && it != end;
             it.increment(error))
            if (it->path().extension() == ".eml")
                files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::size_t decoded = 0;
    for (const std::string& path : files)
        decoded += gmime_reference::ParseFile(path);
    std::printf("files: %zu\ndecoded bytes: %zu\n", files.size(), decoded);
    g_mime_shutdown();
    return 0;
}
