/*
 * CMemoryStream reads from a position that only moves forward, while writes always append at the
 * end, whatever that position is. Bytes written after a read can therefore still be read later.
 */
#include "platform/sequential_stream.h"

#include <algorithm>
#include <cstring>

HRESULT CMemoryStream::Read(void* buffer, std::uint32_t count, std::uint32_t* read)
{
    if (buffer == nullptr && count > 0)
        return E_POINTER;
    // m_position only grows by taken, so it never passes the size; at the end left is 0, and Read
    // reports 0 bytes with S_OK.
    const std::size_t left = m_bytes.size() - m_position;
    const std::size_t taken = std::min<std::size_t>(left, count);
    if (taken > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, taken);
    m_position += taken;
    if (read != nullptr)
        *read = static_cast<std::uint32_t>(taken);
    return S_OK;
}

HRESULT CMemoryStream::Write(const void* buffer, std::uint32_t count, std::uint32_t* written)
{
    if (buffer == nullptr && count > 0)
        return E_POINTER;
    try {
        m_bytes.append(static_cast<const char*>(buffer), count);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (written != nullptr)
        *written = count;
    return S_OK;
}
