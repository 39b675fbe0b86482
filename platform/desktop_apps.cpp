/*
 * Finds the default application for a MIME type and turns a desktop entry's Exec line into a
 * program and its arguments. FindDefaultApplication reads the type's list of desktop ids from the
 * MIME lists in a fixed order. Through FirstInstalled and LoadDesktopEntry it takes the first id
 * with a readable entry. The entry's Exec line goes through SplitExecLine, which
 * ExecutableOfExecLine and ExecLineArguments both build on.
 */
#include "platform/desktop_apps.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/user_folders.h"
#include "text/block_file_reader.h"

namespace {

// Empty parts are dropped, so "a;;b;" gives {"a", "b"} and an empty text gives no parts.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The XDG base folders of one kind: the user's own, then the system's, each with the suffix.
std::vector<std::string> BaseFolders(const std::string& own, const std::vector<std::string>& system,
                                     const std::string& suffix)
{
    std::vector<std::string> folders;
    if (!own.empty())
        folders.push_back(own + suffix);
    for (const std::string& dir : system)
        folders.push_back(dir + suffix);
    return folders;
}

std::vector<std::string> ConfigFolders()
{
    return BaseFolders(UserConfigHome(), SystemConfigFolders(), "");
}

std::vector<std::string> ApplicationFolders()
{
    return BaseFolders(UserDataHome(), SystemDataFolders(), "/applications");
}

std::string Trim(const std::string& text)
{
    // Only spaces, tabs and carriage returns are stripped, so a line read with CRLF endings
    // compares like one read with LF endings.
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The value of a key in a section of a desktop-entry style file; false when absent.
bool ReadKey(const std::string& path, const std::string& section, const std::string& key, std::string& value)
{
    std::ifstream file;
    if (!OpenRegularFileStream(file, path, kSmallFileMostBytes))
        return false;
    std::string line;
    bool inSection = false;
    // A later "[section]" line can enter the section again. The first matching key in any copy of
    // the section wins, and keys and section names are compared exactly.
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inSection = line == "[" + section + "]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && Trim(line.substr(0, equals)) == key) {
            value = Trim(line.substr(equals + 1));
            return true;
        }
    }
    return false;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Reads the desktop entry of the id; false when it is not installed or hidden.
bool LoadDesktopEntry(const std::string& id, DesktopApplication& application)
{
    // A '/' or ".." in the id could name a file outside the application folders, so such ids are
    // refused.
    if (id.find('/') != std::string::npos || id.find("..") != std::string::npos)
        return false;
    for (const std::string& folder : ApplicationFolders()) {
        const std::string path = folder + "/" + id;
        std::string exec;
        if (!ReadKey(path, "Desktop Entry", "Exec", exec))
            continue;
        std::string hidden;
        // The first folder whose entry has an Exec key decides. If that entry is hidden, the
        // search stops there and does not go on to later folders.
        if (ReadKey(path, "Desktop Entry", "Hidden", hidden) && hidden == "true")
            return false;
        application.desktopId = id;
        // The name is cleared first, so an entry without a Name key leaves it empty and not left
        // over from an earlier entry.
        application.name.clear();
        ReadKey(path, "Desktop Entry", "Name", application.name);
        application.executable = ExecutableOfExecLine(exec);
        application.exec = exec;
        return true;
    }
    return false;
}

bool FirstInstalled(const std::string& list, DesktopApplication& application)
{
    for (const std::string& id : SplitAt(list, ';')) {
        if (LoadDesktopEntry(Trim(id), application))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> SplitExecLine(const std::string& exec)
{
    // The value's own escapes first.
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        // A backslash at the very end of the value has nothing to escape and is kept as it is. Any
        // other escaped character is kept without its backslash, so "\\" gives "\".
        if (exec[i] != '\\' || i + 1 == exec.size()) {
            value += exec[i];
            continue;
        }
        const char next = exec[++i];
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < value.size() &&
                       (value[i + 1] == '"' || value[i + 1] == '`' || value[i + 1] == '$' || value[i + 1] == '\\')) {
                word += value[++i];
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string ExecutableOfExecLine(const std::string& exec)
{
    const std::vector<std::string> words = SplitExecLine(exec);
    // The launcher expands the field codes before it starts the program: "%%" in its path is '%'.
    std::string word;
    if (!words.empty()) {
        const std::string& first = words.front();
        for (std::size_t i = 0; i < first.size(); ++i) {
            word += first[i];
            if (first[i] == '%' && i + 1 < first.size() && first[i + 1] == '%')
                ++i;
        }
    }
    if (word.empty())
        return {};
    if (word.find('/') != std::string::npos)
        return IsExecutableFile(word) ? word : std::string();
    const char* path = std::getenv("PATH");
    // Empty PATH entries are dropped by SplitAt. The first folder that holds an executable regular
    // file of that name wins; without PATH, a default list of three folders is searched.
    for (const std::string& folder : SplitAt(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ':')) {
        if (IsExecutableFile(folder + "/" + word))
            return folder + "/" + word;
    }
    return {};
}

std::vector<std::string> ExecLineArguments(const std::string& exec, const std::string& address)
{
    std::vector<std::string> arguments;
    for (const std::string& word : SplitExecLine(exec)) {
        std::string out;
        bool onlyCode = true;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // A '%' at the end of a word is kept as it is. Codes other than %%, %f, %F, %u and %U
            // are left out of the word.
            if (word[i] != '%' || i + 1 == word.size()) {
                out += word[i];
                onlyCode = false;
                continue;
            }
            const char code = word[++i];
            if (code == '%') {
                out += '%';
                onlyCode = false;
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                out += address;
            }
        }
        // A word whose only content was field codes vanishes when it expands to nothing. So "%u"
        // with no address is dropped, while "--open=%u" becomes "--open=". An empty quoted word is
        // dropped as well.
        if (!out.empty() || !onlyCode)
            arguments.push_back(out);
    }
    // The first word stands for the program, so an empty one leaves nothing to start.
    if (!arguments.empty() && arguments.front().empty())
        arguments.clear();
    return arguments;
}

bool FindDefaultApplication(const std::string& mimeType, DesktopApplication& application)
{
    if (mimeType.empty())
        return false;
    // Lists are tried in this order: mimeapps.list in each configuration folder, then
    // mimeapps.list in each application folder, then defaults.list in each application folder.
    std::vector<std::string> lists;
    for (const std::string& folder : ConfigFolders())
        lists.push_back(folder + "/mimeapps.list");
    const std::vector<std::string> applications = ApplicationFolders();
    for (const std::string& folder : applications)
        lists.push_back(folder + "/mimeapps.list");
    for (const std::string& folder : applications)
        lists.push_back(folder + "/defaults.list");
    for (const std::string& list : lists) {
        std::string ids;
        if (ReadKey(list, "Default Applications", mimeType, ids) && FirstInstalled(ids, application))
            return true;
    }
    // A list that names the type but none of whose applications is installed does not end the
    // search. The caches are read only after every list has failed.
    for (const std::string& folder : applications) {
        std::string ids;
        if (ReadKey(folder + "/mimeinfo.cache", "MIME Cache", mimeType, ids) && FirstInstalled(ids, application))
            return true;
    }
    return false;
}
