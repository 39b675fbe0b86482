/*
 * Reads a whole file into a string through a stream opened with the small-file byte limit, giving
 * an empty string when the stream fails, and strips trailing line ends and spaces.
 */
#include "system/small_files.h"
#include "text/block_file_reader.h"

#include <fstream>
#include <sstream>

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in;
    OpenRegularFileStream(in, path, kSmallFileMostBytes);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string TrimLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}
