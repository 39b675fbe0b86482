/*
 * Hands out owned shell icons from one installed source. The source sits in a global pointer
 * guarded by a mutex. GetShellIcon copies that pointer under the lock and asks the source outside
 * it. Each handle keeps its own shared reference, so an icon is copied and destroyed through the
 * source that made it, even after SetShellIconSource replaces that source.
 */
#include "system/shell_icons.h"

#include <mutex>

namespace {

std::mutex g_sourceLock;
std::shared_ptr<CShellIconSource> g_source;

} // namespace

void SetShellIconSource(std::shared_ptr<CShellIconSource> source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}

// A zero icon keeps no source, so an empty handle never calls DestroyIcon.
CIconHandle::CIconHandle(HICON icon, std::shared_ptr<CShellIconSource> source)
    : m_icon(icon)
    , m_source(icon != 0 ? std::move(source) : nullptr)
{
}

// A copy gets a fresh handle from CopyIcon; when that gives 0, the copy stays empty and holds no
// source.
CIconHandle::CIconHandle(const CIconHandle& other)
{
    if (other.m_icon != 0 && other.m_source) {
        m_icon = other.m_source->CopyIcon(other.m_icon);
        if (m_icon != 0)
            m_source = other.m_source;
    }
}

CIconHandle::CIconHandle(CIconHandle&& other) noexcept
    : m_icon(other.m_icon)
    , m_source(std::move(other.m_source))
{
    other.m_icon = 0;
}

CIconHandle& CIconHandle::operator=(const CIconHandle& other)
{
    if (this != &other) {
        // If the copy comes out empty, this handle still destroys its own icon and ends up empty.
        CIconHandle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CIconHandle& CIconHandle::operator=(CIconHandle&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_icon = other.m_icon;
        m_source = std::move(other.m_source);
        other.m_icon = 0;
    }
    return *this;
}

CIconHandle::~CIconHandle()
{
    Reset();
}

void CIconHandle::Reset()
{
    if (m_icon != 0 && m_source)
        m_source->DestroyIcon(m_icon);
    m_icon = 0;
    m_source.reset();
}

CIconHandle GetShellIcon(const std::u16string& path, bool small)
{
    std::shared_ptr<CShellIconSource> source;
    {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        source = g_source;
    }
    if (!source)
        return {};
    return CIconHandle(source->GetShellIcon(path, small), source);
}
