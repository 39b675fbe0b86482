/*
 * Splits the program's arguments into switches, options and folder arguments, and packs what the
 * running instance needs into a fixed-size hand-over record and back. ParseCommandLine decides for
 * each argument whether it is a flag and passes it to ParseParam, which fills the members.
 * BuildHandover then turns the collected folders and switches into a record for SerializeHandover,
 * and ParseHandover reverses that on the receiving side.
 */
#include "system/command_line_ex.h"

#include "text/nocase.h"
#include "text/native_path.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace {

// True when the path, without its trailing "/" ("/" alone stays the root), names a folder.
bool NamesFolder(const std::u16string& path)
{
    std::u16string tested = path;
    // Example: "/srv/mail//" is tested as "/srv/mail", and "///" as "/".
    while (tested.size() > 1 && tested.back() == u'/')
        tested.pop_back();
    struct stat info {};
    return ::stat(ToNativePath(tested).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "/" alone or a path of more than one component ("/name" is a switch, even where a folder of
// that name exists, and "/name/" the folder).
bool IsPathArgument(const std::u16string& argument)
{
    return !argument.empty() && argument[0] == u'/' &&
           (argument.size() == 1 || argument.find(u'/', 1) != std::u16string::npos);
}

void PutUnit(std::string& bytes, size_t offset, uint16_t unit)
{
    // Low byte first: unit 0x00E9 is written as bytes 0xE9, 0x00.
    bytes[offset] = static_cast<char>(unit & 0xFF);
    bytes[offset + 1] = static_cast<char>(unit >> 8);
}

uint16_t GetUnit(std::string_view bytes, size_t offset)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                 (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

} // namespace

std::string SerializeHandover(const COMMANDLINE_HANDOVER& record)
{
    // Zero-filled, so with at most kHandoverMaxText units copied a NUL always follows the text,
    // and the gap up to byte 10,000 stays zero.
    std::string bytes(kHandoverRecordSize, '\0');
    const size_t units = std::min(record.Text.size(), kHandoverMaxText);
    for (size_t i = 0; i < units; ++i)
        PutUnit(bytes, 2 * i, static_cast<uint16_t>(record.Text[i]));
    // The flags sit at bytes 10,000 and 10,002, past the 5,000-unit text field.
    PutUnit(bytes, 2 * kHandoverTextUnits, static_cast<uint16_t>(record.Startup));
    PutUnit(bytes, 2 * kHandoverTextUnits + 2, static_cast<uint16_t>(record.Root));
    return bytes;
}

bool ParseHandover(std::string_view bytes, COMMANDLINE_HANDOVER& record)
{
    if (bytes.size() != kHandoverRecordSize)
        return false;
    std::u16string text;
    // The text is built in a local string, so a failed parse leaves the record as it was. A NUL
    // must appear at unit 4998 or earlier, or the result is false.
    for (size_t i = 0;; ++i) {
        if (i > kHandoverMaxText)
            return false;
        const uint16_t unit = GetUnit(bytes, 2 * i);
        if (unit == 0)
            break;
        text += static_cast<char16_t>(unit);
    }
    record.Text = std::move(text);
    record.Startup = static_cast<int16_t>(GetUnit(bytes, 2 * kHandoverTextUnits));
    record.Root = static_cast<int16_t>(GetUnit(bytes, 2 * kHandoverTextUnits + 2));
    return true;
}

void CCommandLineInfoEx::ParseParam(const std::u16string& param, bool flag, bool /*last*/)
{
    if (flag) {
        m_Options[param] = u"TRUE";
        m_strLastOption = param;
    } else if (!m_strLastOption.empty()) {
        m_Options[m_strLastOption] = param;
        m_strLastOption.clear();
    }
    // A path may also have been taken as an option value just above. It is still collected when it
    // names a folder, but it is never checked for the switch names.
    if (!flag && IsPathArgument(param)) {
        if (NamesFolder(param))
            m_Folders.push_back(param);
        return;
    }
    if (EqualsNoCaseW(param, u"startup"))
        m_nStartup = 1;
    else if (EqualsNoCaseW(param, u"root"))
        m_nRoot = 1;
}

void CCommandLineInfoEx::ParseCommandLine(const std::vector<std::u16string>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        const bool last = i + 1 == arguments.size();
        // "/" alone is a path, so it is never a flag; "-" alone is a flag with an empty name.
        const bool flag = !argument.empty() && (argument[0] == u'-' || (argument[0] == u'/' && !IsPathArgument(argument)));
        ParseParam(flag ? argument.substr(1) : argument, flag, last);
    }
}

bool CCommandLineInfoEx::GetOption(const std::u16string& name, std::u16string& value) const
{
    const auto found = m_Options.find(name);
    if (found == m_Options.end())
        return false;
    value = found->second;
    return true;
}

COMMANDLINE_HANDOVER CCommandLineInfoEx::BuildHandover() const
{
    COMMANDLINE_HANDOVER record;
    for (const std::u16string& folder : m_Folders) {
        // The 2 is the CR LF. A folder that would pass 4,998 units is skipped, yet a shorter later
        // one may still fit: with 4,990 units used, a 7-unit folder is skipped and a 4-unit one is
        // added.
        if (record.Text.size() + folder.size() + 2 > kHandoverMaxText)
            continue;
        record.Text += folder;
        record.Text += u"\r\n";
    }
    record.Startup = m_nStartup;
    record.Root = m_nRoot;
    return record;
}

bool IsUnknownDashOption(const std::u16string& argument)
{
    // "-" alone, and any argument not starting with "-", are never unknown options.
    if (argument.size() < 2 || argument[0] != u'-')
        return false;
    const std::u16string_view name = std::u16string_view(argument).substr(1);
    return !EqualsNoCaseW(name, u"startup") && !EqualsNoCaseW(name, u"root");
}

std::vector<std::u16string> ArgumentsAsText(int argc, char** argv)
{
    std::vector<std::u16string> arguments;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(FromNativePath(argv[i]));
    return arguments;
}
