#pragma once
// A fresh folder for one test, removed with its content afterwards.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

    // Devices of the folder's own, for tests of what the program does where a file is expected:
    // a node with the numbers of the machine's zero (endless) or null device where the test may
    // make one (as the superuser), else a named pipe nobody writes to (endless for a reader that
    // would wait). Made once; the native path, empty when nothing could be made.
    // Links in tests point at these, never at the machine's own devices: whatever a writer does
    // through such a link, it does inside the scratch folder.
    std::string EndlessDevice() const { return OwnDevice("device-zero", makedev(1, 5)); }
    std::string NullDevice() const { return OwnDevice("device-null", makedev(1, 3)); }

    // Makes a link at `relative` below the folder to `target` (absolute, or relative to the
    // link's own folder, as the system reads it). A target that does not lie inside the folder is
    // refused (false, nothing made), so nothing a test runs can write through the link outside
    // it; so is a link the system would not make.
    bool Link(const std::string& target, const std::string& relative) const
    {
        namespace fs = std::filesystem;
        const fs::path link = m_path + "/" + relative;
        std::error_code error;
        const fs::path resolved =
            fs::weakly_canonical(target.starts_with("/") ? fs::path(target) : link.parent_path() / target, error);
        const fs::path inside = fs::weakly_canonical(m_path, error);
        if (error || m_path.empty())
            return false;
        if (std::mismatch(inside.begin(), inside.end(), resolved.begin(), resolved.end()).first != inside.end())
            return false;
        fs::create_directories(link.parent_path(), error);
        return ::symlink(target.c_str(), link.c_str()) == 0;
    }

    static std::u16string Utf16(const std::string& text) { return NarrowToWide(text, kCodePageUtf8, kCodePageUtf8); }

private:
    std::string OwnDevice(const std::string& name, dev_t numbers) const
    {
        const std::string path = m_path + "/" + name;
        struct stat info {};
        if (m_path.empty())
            return {};
        if (::lstat(path.c_str(), &info) == 0)
            return path;
        if (::mknod(path.c_str(), S_IFCHR | 0600, numbers) == 0)
            return path;
        return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
    }

    std::string m_path;
};
