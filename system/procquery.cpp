#include "system/procquery.h"

#include "text/codepage.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char16_t FoldAZ(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
    return true;
}

std::u16string Latin(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s) out.push_back(char16_t(c));
    return out;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The last component of a path, split at "/" and "\".
std::string LastComponent(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

bool IsProcessRunning(const std::u16string& executableName)
{
    if (executableName.empty()) return false;
    if (executableName.find_first_of(u"/\\") != std::u16string::npos) return false;
    DIR* dir = opendir("/proc");
    if (!dir) return false;
    bool found = false;
    while (!found) {
        dirent* entry = readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        bool numeric = *name != 0;
        for (const char* p = name; *p; ++p) numeric = numeric && *p >= '0' && *p <= '9';
        if (!numeric) continue;
        std::string base = "/proc/" + std::string(name);
        // The executable's own name.
        std::error_code ec;
        auto exe = std::filesystem::read_symlink(base + "/exe", ec);
        if (!ec && EqualNoCase(Latin(exe.filename().string()), executableName)) {
            found = true;
            break;
        }
        // The first argument, as a program started by an emulation layer shows it.
        std::string cmdline = ReadFileText(base + "/cmdline");
        std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
        if (!argv0.empty() && EqualNoCase(Latin(LastComponent(argv0)), executableName)) found = true;
        // The name the kernel keeps (cut to 15 characters) when nothing else could be read.
        if (!found && ec && argv0.empty()) {
            std::string comm = ReadFileText(base + "/comm");
            while (!comm.empty() && comm.back() == '\n') comm.pop_back();
            if (!comm.empty() && EqualNoCase(Latin(comm), executableName)) found = true;
        }
    }
    closedir(dir);
    return found;
}

namespace {

std::mutex g_tempMutex;
std::string g_tempFolder;

void RemoveTempFolder()
{
    if (g_tempFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(g_tempFolder, ec);
}

std::u16string Utf8ToUtf16(const std::string& s) { return NarrowToWide(s, 65001, 65001); }

} // namespace

std::u16string GetTempFolder()
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    if (g_tempFolder.empty()) {
        std::string parent;
        if (const char* t = std::getenv("TMPDIR"); t && *t) parent = t;
        struct stat st{};
        if (parent.empty() || stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) parent = "/tmp";
        while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
        std::string templ = parent + "/parvex-" + std::to_string(getuid()) + "-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        // mkdtemp makes the folder with mode 0700 and fails rather than reuse an existing name.
        if (!mkdtemp(buf.data())) return {};
        g_tempFolder = buf.data();
        std::atexit(RemoveTempFolder);
    }
    return Utf8ToUtf16(g_tempFolder);
}

int GetMshtmlVersion() { return 6; }

bool GetCurrentUserSidText(std::u16string& text)
{
    // The security identifier under which Unix users are known to Windows networks.
    text = u"S-1-22-1-" + Latin(std::to_string(getuid()));
    return true;
}

std::u16string GetSystemFolder() { return u"/usr/bin"; }

bool SplitThunderbirdCommand(const std::u16string& command, std::u16string& executable, std::u16string& profile)
{
    std::u16string lower = command;
    for (auto& c : lower) c = FoldAZ(c);
    const std::u16string exe = u"thunderbird.exe";
    size_t at = lower.find(exe);
    if (at == std::u16string::npos) return false;
    executable = lower.substr(0, at + exe.size());
    size_t q = executable.find_first_not_of(u'"');
    executable = q == std::u16string::npos ? std::u16string() : executable.substr(q);
    std::u16string rest = lower.substr(at + exe.size());
    size_t r = rest.find_first_not_of(u'"');
    rest = r == std::u16string::npos ? std::u16string() : rest.substr(r);
    r = rest.find_first_not_of(u" \t\r\n");
    rest = r == std::u16string::npos ? std::u16string() : rest.substr(r);
    const std::u16string flag = u"-profile ";
    size_t p = rest.find(flag);
    if (p != std::u16string::npos) {
        std::u16string value = rest.substr(p + flag.size());
        size_t b = value.find_first_not_of(u'"');
        size_t e = value.find_last_not_of(u'"');
        profile = b == std::u16string::npos ? std::u16string() : value.substr(b, e - b + 1);
    }
    return true;
}

bool IsRecycleBinPath(const std::u16string& path)
{
    // A Windows path: the drive root followed by one of the recycle bin folders.
    if (path.size() >= 3 && path[1] == u':') {
        std::u16string root = path.substr(0, 3);
        for (const char16_t* bin : {u"Recycled", u"$Recycle.Bin", u"RECYCLER"}) {
            std::u16string prefix = root + bin;
            if (path.size() >= prefix.size() && EqualNoCase(path.substr(0, prefix.size()), prefix)) return true;
        }
        return false;
    }
    // Here: inside a freedesktop trash folder (the user's, or one at the top of a volume).
    std::u16string p = path;
    if (p.find(u"/.Trash/") != std::u16string::npos || p.find(u"/.Trash-") != std::u16string::npos) return true;
    std::string home;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        home = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        home = std::string(h) + "/.local/share";
    if (!home.empty()) {
        std::u16string trash = Utf8ToUtf16(home + "/Trash/");
        if (p.compare(0, trash.size(), trash) == 0) return true;
    }
    return false;
}
