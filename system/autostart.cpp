#include "system/autostart.h"

#include "platform/replacement_file.h"
#include "platform/user_folders.h"
#include "text/block_file_reader.h"
#include "text/native_path.h"
#include "text/nocase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kMarker[] = "X-Parvex-Autostart=true";

// Keeps letters, digits, "-" and "_" of a value name for the file name.
std::string FileNamePart(const std::u16string& valueName)
{
    std::string out;
    for (char16_t c : valueName) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')
            out += static_cast<char>(c);
        else
            out += '_';
    }
    return out;
}

bool IsOurEntry(const std::string& path)
{
    // Only a regular file of a desktop entry's size is read: a named pipe would hold every start,
    // a link to a device would never end.
    std::ifstream in;
    if (!OpenRegularFileStream(in, path, kSmallFileMostBytes))
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kMarker) return true;
    }
    return false;
}

// Writes the file next to its final name and renames it into place (what a link names, when
// the entry is one); 0 or the errno value.
int WriteFileAtomically(const std::string& path, const std::string& content)
{
    errno = 0;
    if (ReplaceFileContent(path, content, 0644))
        return 0;
    return errno != 0 ? errno : EIO;
}

// One argument of an Exec line in double quotes, where '"', '`', '$' and '\\' take a backslash.
std::string QuotedExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Whether the path can stand in an Exec line as its own bytes: a desktop entry is UTF-8 text of
// one line per key, so a path with a byte that is not UTF-8 or with a control character (a line
// break above all) cannot.
bool FitsAnEntryAsItIs(const std::string& path)
{
    for (const char16_t unit : FromNativePath(path)) {
        if (IsNameByteUnit(unit) || unit < 0x20 || unit == 0x7F)
            return false;
    }
    return true;
}

// The path's bytes in printable ASCII for printf's "%b": every byte but printable ASCII and the
// backslash as "\0" and three octal digits.
std::string PrintfEscapedBytes(const std::string& path)
{
    std::string escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            escaped += c;
            continue;
        }
        escaped += "\\0";
        escaped += static_cast<char>('0' + (byte >> 6));
        escaped += static_cast<char>('0' + ((byte >> 3) & 7));
        escaped += static_cast<char>('0' + (byte & 7));
    }
    return escaped;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           EqualsNoCaseA(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

} // namespace

std::string GetAutostartFilePath(const std::u16string& valueName, int allUsers)
{
    std::string dir = allUsers == 1 ? SystemConfigFolders().front() : UserConfigHome();
    if (dir.empty()) return {};
    std::string name = valueName.empty() ? "parvex" : "parvex-" + FileNamePart(valueName);
    return dir + "/autostart/" + name + ".desktop";
}

std::string BuildAutostartExecLine(const std::string& programPath, const std::string& arguments)
{
    std::string command = QuotedExecArgument(programPath);
    if (!FitsAnEntryAsItIs(programPath)) {
        // The shell gets the path in printf's escapes, in which every byte is printable ASCII,
        // and turns them back into the bytes (the "." keeps a line break at the end, which the
        // command substitution would drop).
        command = "sh -c " + QuotedExecArgument("p=$(printf '%b.' \"$0\") && exec \"${p%.}\" \"$@\"") + " " +
                  QuotedExecArgument(PrintfEscapedBytes(programPath));
    } else if (programPath.find('%') != std::string::npos) {
        // Launchers look for the program of an Exec line before they turn "%%" back into '%'
        // (GLib looks for ".../100%% sure/prvx" and refuses the entry). A program whose path
        // holds '%' is therefore started by the shell, which gets the path as an argument,
        // where every launcher expands "%%".
        command = "sh -c " + QuotedExecArgument("exec \"$0\" \"$@\"") + " " + command;
    }
    // The value's own escaping doubles every backslash, and '%' is written as "%%".
    std::string line;
    const std::string all = arguments.empty() ? command : command + " " + arguments;
    for (char c : all) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '%')
            line += "%%";
        else if (c == '\n' || c == '\r')
            line += ' ';
        else
            line += c;
    }
    return line;
}

int SetRunAtStartup(bool enable, const std::u16string& command, const std::u16string& valueName, int allUsers)
{
    std::string path = GetAutostartFilePath(valueName, allUsers);
    if (path.empty()) return ENOENT;
    std::string dir = path.substr(0, path.rfind('/'));

    if (!enable) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return 0;
        if (!IsOurEntry(path)) return 0; // another program's file: leave it alone
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
        return 0;
    }

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return ec.value();
    if (std::filesystem::exists(path, ec) && !IsOurEntry(path)) return EEXIST;

    // The command is the program's path and its flag: bytes of the path as they are.
    std::string cmd = ToNativePath(command);
    std::string program = cmd, arguments;
    const std::string flag = " /startup";
    if (EndsWithNoCase(cmd, flag)) {
        program = cmd.substr(0, cmd.size() - flag.size());
        arguments = "/startup";
    }
    std::ostringstream out;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Parvex\n"
        << "Comment=Finds and removes duplicate e-mail messages\n"
        << "Exec=" << BuildAutostartExecLine(program, arguments) << "\n"
        << "Terminal=false\n"
        << kMarker << "\n";
    return WriteFileAtomically(path, out.str());
}
