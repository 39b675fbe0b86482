// The program's command line and its hand-over to the running instance: the parser that
// collects the switches "startup" and "root", options and folder arguments, and the fixed
// 10,004-byte record that carries them (UTF-16LE folder text, then two 16-bit flags).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Size of the hand-over record in bytes, and of its text field in UTF-16 units.
inline constexpr size_t kHandoverRecordSize = 10004;
inline constexpr size_t kHandoverTextUnits = 5000;
// Characters the text may hold before its terminating NUL.
inline constexpr size_t kHandoverMaxText = 4998;

struct COMMANDLINE_HANDOVER {
    std::u16string Text;  // every folder followed by CR LF; at most kHandoverMaxText units
    int16_t Startup = 0;  // 1 when a "startup" argument was given
    int16_t Root = 0;     // 1 when a "root" argument was given
};

// The record's bytes: the text in UTF-16LE, a NUL, zeros up to 10,000 bytes, then the two
// flags, little-endian. A text longer than the record holds is cut at kHandoverMaxText units.
std::string SerializeHandover(const COMMANDLINE_HANDOVER& record);

// Reads a record; false (record untouched) unless the bytes are exactly one record whose text
// ends with a NUL within its first kHandoverMaxText + 1 units. Units after the NUL are not read.
bool ParseHandover(std::string_view bytes, COMMANDLINE_HANDOVER& record);

class CCommandLineInfoEx {
public:
    // One argument after the program name: the text without its leading "-" or "/" when flag
    // is set. Flags become options ("TRUE", or the next plain argument); "startup" and "root"
    // (any case, flag or not) set their switches; an absolute path naming an existing folder
    // is collected as given.
    void ParseParam(const std::u16string& param, bool flag, bool last);
    // Every argument after the program name. An argument beginning with "-" is a flag; one
    // beginning with "/" is a flag unless it is a path: "/" alone or with a further "/" in it
    // (so "/startup" is the switch, and "/srv/" or "/srv/mail" a folder).
    void ParseCommandLine(const std::vector<std::u16string>& arguments);
    // True when the option was given, with its value.
    bool GetOption(const std::u16string& name, std::u16string& value) const;
    // The hand-over of what was parsed: each collected folder and CR LF, in order. Folders
    // that no longer fit are left out whole, never cut.
    COMMANDLINE_HANDOVER BuildHandover() const;

    int16_t m_nStartup = 0;
    int16_t m_nRoot = 0;
    std::vector<std::u16string> m_Folders;
    std::map<std::u16string, std::u16string> m_Options;
    std::u16string m_strLastOption;
};

// Whether an argument is written as an option with "-" but is neither of the switches "startup"
// and "root" (any case): the program knows no other option.
bool IsUnknownDashOption(const std::u16string& argument);

// The arguments of this process after the program name, as program text: UTF-8 is decoded, and
// any other byte is kept as a path keeps it (text/native_path.h), so a path argument names its file.
std::vector<std::u16string> ArgumentsAsText(int argc, char** argv);
