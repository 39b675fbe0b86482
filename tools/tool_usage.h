// The usage of a command-line tool: asked for with --help or -h, it goes to standard output and
// the tool ends with 0; after a wrong command line it goes to standard error and the tool ends
// with 2.
#pragma once

#include <cstdio>
#include <cstring>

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
