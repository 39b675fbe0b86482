// Undoing deletions to the desktop's trash the way a user does, and the folder trees to compare
// before and after: every file by its path, links as links.
#pragma once

#include "support/file_text.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Every regular file and link below the folder, by its path relative to the folder.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            files[relative] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[relative] = ReadFile(entry.path().string());
    }
    return files;
}

// Moves every entry of the trash folder back to the path its information file gives and
// removes that file; the names of the restored entries, sorted.
inline std::vector<std::string> RestoreTrash(const std::string& trash)
{
    const auto decode = [](const std::string& text) {
        std::string decoded;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += text[i];
            }
        }
        return decoded;
    };
    std::vector<std::string> names;
    if (!std::filesystem::exists(trash + "/info"))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(trash + "/info")) {
        const std::string info = ReadFile(entry.path().string());
        const std::size_t at = info.find("\nPath=");
        if (at == std::string::npos)
            continue;
        const std::size_t end = info.find('\n', at + 6);
        const std::string path = decode(info.substr(at + 6, end == std::string::npos ? end : end - at - 6));
        std::filesystem::rename(trash + "/files/" + entry.path().stem().string(), path);
        std::filesystem::remove(entry.path());
        names.push_back(std::filesystem::path(path).filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
