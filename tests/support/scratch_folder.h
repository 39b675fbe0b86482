#pragma once
// A fresh folder for one test, removed with its content afterwards.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_text.h"
#include "text/codepage.h"

class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/prvx-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's native path, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // The folder's path as program text.
    std::u16string Text() const { return Utf16(m_path); }
    // A path below the folder as program text.
    std::u16string Text(const std::string& relative) const { return Utf16(m_path + "/" + relative); }
    std::string Native(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes a file below the folder (folders on the way are made); returns its native path.
    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path file = m_path + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file.string(), bytes);
        return file.string();
    }
    std::string Read(const std::string& relative) const
    {
        return ReadFile(m_path + "/" + relative);
    }

    // The names of the entries directly below the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::u16string Utf16(const std::string& text) { return NarrowToWide(text, kCodePageUtf8, kCodePageUtf8); }

private:
    std::string m_path;
};
