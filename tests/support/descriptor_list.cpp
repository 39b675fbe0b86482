// A program that tells which descriptors it was started with: their numbers, in order and
// separated by blanks, go into the file that PRVX_DESCRIPTOR_LIST names (written beside it and
// renamed into place, so that a reader never meets half a list). With PRVX_LISTED_VARIABLES (names
// separated by commas), a line for each of those variables follows: "NAME=value", or "NAME" alone
// when it is not set. The tests start it in place of the programs that the launcher starts.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

int main()
{
    const char* list = std::getenv("PRVX_DESCRIPTOR_LIST");
    if (list == nullptr || *list == '\0')
        return 2;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return 3;
    const int own = dirfd(folder);
    std::vector<int> numbers;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        int number = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size() && number != own)
            numbers.push_back(number);
    }
    closedir(folder);
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (const int number : numbers)
        text += (text.empty() ? "" : " ") + std::to_string(number);
    if (const char* listed = std::getenv("PRVX_LISTED_VARIABLES")) {
        std::string names = listed;
        while (!names.empty()) {
            const size_t comma = names.find(',');
            const std::string name = names.substr(0, comma);
            names = comma == std::string::npos ? std::string() : names.substr(comma + 1);
            const char* value = std::getenv(name.c_str());
            text += "\n" + name + (value != nullptr ? "=" + std::string(value) : std::string());
        }
    }
    const std::string part = std::string(list) + ".part";
    FILE* file = std::fopen(part.c_str(), "we");
    if (file == nullptr)
        return 4;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    if (std::fclose(file) != 0 || !written || std::rename(part.c_str(), list) != 0)
        return 5;
    return 0;
}
