/*
 * Maps file extensions to content types read from a file in mime.types form, such as
 * "/etc/mime.types". One process-wide table holds them, guarded by a mutex and loaded at the first
 * lookup. SetMimeTypesFile swaps the path and marks the table unloaded, so the next lookup reads
 * the new file.
 */
#include "platform/mime_types.h"
#include "text/block_file_reader.h"

#include <fstream>
#include <mutex>
#include <unordered_map>

namespace {

struct MimeDatabase {
    std::string path = "/etc/mime.types";
    bool loaded = false;
    std::unordered_map<std::string, std::string> types;
};

std::mutex g_lock;
MimeDatabase g_database;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

void Load(MimeDatabase& database)
{
    // Loaded is marked before the read, so a missing or empty file is not read again on each
    // lookup. If the read throws partway, what was read so far stays in the table.
    database.loaded = true;
    database.types.clear();
    std::ifstream file;
    OpenRegularFileStream(file, database.path, kSmallFileMostBytes);
    std::string line;
    while (std::getline(file, line)) {
        // Everything from a "#" to the line's end is a comment.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        size_t pos = 0;
        std::string type;
        while (pos < line.size()) {
            while (pos < line.size() && IsBlank(line[pos]))
                ++pos;
            size_t end = pos;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            if (end == pos)
                break;
            std::string word = line.substr(pos, end - pos);
            pos = end;
            // The first word is the type and each later word is an extension: "text/html html htm"
            // maps html and htm to text/html. Emplace keeps the first type given for an extension
            // that appears twice.
            if (type.empty())
                type = std::move(word);
            else
                database.types.emplace(std::move(word), type);
        }
    }
}

} // namespace

std::string LookupContentType(const std::string& extension)
{
    try {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_database.loaded)
            Load(g_database);
        // The match is exact, so the case of the extension matters.
        const auto found = g_database.types.find(extension);
        return found == g_database.types.end() ? std::string() : found->second;
    } catch (...) {
        return {};
    }
}

void SetMimeTypesFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_database.path = path.empty() ? "/etc/mime.types" : path;
    g_database.loaded = false;
    g_database.types.clear();
}
