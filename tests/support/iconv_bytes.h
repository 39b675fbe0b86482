#pragma once
// Text encoded by the C library's iconv, the tests' judge of what another writer's bytes are.

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>

// The UTF-8 text in the charset iconv knows by that name ("UTF-16LE", "UTF-16BE",
// "ISO-8859-1" ...), without a byte-order mark unless the name asks for one.
inline std::string IconvBytes(const std::string& utf8, const char* charset)
{
    const iconv_t converter = ::iconv_open(charset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv does not know ") + charset);
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = ::iconv(converter, &in, &inLeft, &at, &outLeft);
    ::iconv_close(converter);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv cannot write the text in ") + charset);
    out.resize(out.size() - outLeft);
    return out;
}
