// A fresh temporary folder used as the platform root for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/scratch_folder.h"

class ScratchPlatformRoot {
public:
    ScratchPlatformRoot()
    {
        const char* old = std::getenv("PRVX_PLATFORM_ROOT");
        m_hadOld = old != nullptr;
        // m_hadOld keeps an unset variable apart from one set to an empty string, so the
        // destructor removes it instead of leaving it empty.
        if (m_hadOld)
            m_old = old;
        ::setenv("PRVX_PLATFORM_ROOT", m_folder.Path().c_str(), 1);
    }
    ~ScratchPlatformRoot()
    {
        if (m_hadOld)
            ::setenv("PRVX_PLATFORM_ROOT", m_old.c_str(), 1);
        else
            ::unsetenv("PRVX_PLATFORM_ROOT");
    }
    ScratchPlatformRoot(const ScratchPlatformRoot&) = delete;
    ScratchPlatformRoot& operator=(const ScratchPlatformRoot&) = delete;

    const std::string& Path() const { return m_folder.Path(); }

private:
    // Built before the constructor body sets the variable to its path, and removed only after the
    // destructor has restored the variable; if no folder could be made, the variable is set to an
    // empty path.
    ScratchFolder m_folder;
    std::string m_old;
    bool m_hadOld = false;
};
