// The usage of a command-line program or tool: asked for with --help or -h, it goes to standard
// output and the program ends with 0; after a wrong command line (an unknown option in any
// position, among others) it goes to standard error and the program ends with 2, having
// written nothing.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

// Whether an argument asks for the usage.
inline bool AsksForUsage(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// Prints the usage where it belongs and gives the tool's exit code.
inline int PrintUsage(const char* usage, bool asked)
{
    std::fputs(usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// Whether an argument is written as an option: a "-" and at least one more character.
inline bool IsOptionArgument(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

// An option a tool knows, and whether the argument after it is its value.
struct ToolOption {
    std::string_view name;
    bool takesValue = false;
};

// Whether an argument in any position is written as an option but is none of the known ones.
// The value after a known option is not looked at ("./-name" names a file of such a name).
inline bool HasUnknownOption(int argc, char** argv, std::initializer_list<ToolOption> known)
{
    for (int i = 1; i < argc; ++i) {
        if (!IsOptionArgument(argv[i]))
            continue;
        const ToolOption* found = nullptr;
        for (const ToolOption& option : known)
            if (option.name == argv[i])
                found = &option;
        if (found == nullptr)
            return true;
        if (found->takesValue)
            ++i;
    }
    return false;
}

// The first check of every tool, made before it needs anything else (a display, a store, a
// folder): asked for, the usage goes to standard output (exit code 0); after an unknown option
// it goes to standard error (exit code 2). Otherwise there is no exit code and the tool goes on.
inline std::optional<int> UsageExit(int argc, char** argv, const char* usage,
                                    std::initializer_list<ToolOption> known)
{
    if (AsksForUsage(argc, argv))
        return PrintUsage(usage, true);
    if (HasUnknownOption(argc, argv, known))
        return PrintUsage(usage, false);
    return std::nullopt;
}
