#pragma once
// Shell icons of files, reached through a source that the windows install; until then
// there are no icons (every handle is 0).

#include <cstdint>
#include <memory>
#include <string>

using HICON = uintptr_t;

class CShellIconSource {
public:
    virtual ~CShellIconSource() = default;
    // The icon for a file name (the file need not exist); 0 when none.
    virtual HICON GetShellIcon(const std::u16string& path, bool small) = 0;
    // A new handle of the same icon; 0 when it cannot be made.
    virtual HICON CopyIcon(HICON icon) = 0;
    virtual void DestroyIcon(HICON icon) = 0;
};

// Installs the source (null removes it). Icons made earlier go back to their own source.
void SetShellIconSource(std::shared_ptr<CShellIconSource> source);

// An owned icon: destroyed with its holder; a copy holds its own handle of the icon.
class CIconHandle {
public:
    CIconHandle() = default;
    CIconHandle(const CIconHandle& other);
    CIconHandle(CIconHandle&& other) noexcept;
    CIconHandle& operator=(const CIconHandle& other);
    CIconHandle& operator=(CIconHandle&& other) noexcept;
    ~CIconHandle();

    HICON Get() const { return m_icon; }
    explicit operator bool() const { return m_icon != 0; }
    // Destroys the icon; the handle becomes 0.
    void Reset();

private:
    friend CIconHandle GetShellIcon(const std::u16string& path, bool small);
    CIconHandle(HICON icon, std::shared_ptr<CShellIconSource> source);

    HICON m_icon = 0;
    std::shared_ptr<CShellIconSource> m_source;
};

// The shell icon of a path, small or large; empty when there is no source or no icon.
CIconHandle GetShellIcon(const std::u16string& path, bool small);
