// A fresh temporary folder used as the platform root for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class ScratchPlatformRoot {
public:
    ScratchPlatformRoot()
    {
        const char* old = std::getenv("PRVX_PLATFORM_ROOT");
        m_hadOld = old != nullptr;
        if (m_hadOld)
            m_old = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "prvx-root-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
        ::setenv("PRVX_PLATFORM_ROOT", m_path.c_str(), 1);
    }
    ~ScratchPlatformRoot()
    {
        if (m_hadOld)
            ::setenv("PRVX_PLATFORM_ROOT", m_old.c_str(), 1);
        else
            ::unsetenv("PRVX_PLATFORM_ROOT");
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    ScratchPlatformRoot(const ScratchPlatformRoot&) = delete;
    ScratchPlatformRoot& operator=(const ScratchPlatformRoot&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};
