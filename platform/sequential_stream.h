#pragma once
// Sequential byte streams in place of the COM stream interface, and a stream over bytes in
// memory.

#include "text/bstr.h"

#include <cstdint>
#include <string>

constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);

class ISequentialStream {
public:
    virtual ~ISequentialStream() = default;
    // Reads up to count bytes; *read (when not null) receives how many, 0 at the end of the
    // stream. S_OK or S_FALSE when bytes may have been read, an error code on failure.
    virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
    virtual HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) = 0;
};

// Reads give S_OK, with 0 bytes at the end; writes append.
class CMemoryStream : public ISequentialStream {
public:
    CMemoryStream() = default;
    explicit CMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override;
    HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) override;
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::size_t m_position = 0;
};
