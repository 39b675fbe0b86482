// COM's length-prefixed UTF-16 string, as far as the program's COM boundaries need it, and its
// conversions to and from text.
#pragma once

#include <cstdint>
#include <string>

// A BSTR points at the first unit of a NUL-terminated UTF-16 text whose byte length is stored in the four
// bytes before it. Null stands for an empty text.
using BSTR = char16_t*;

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// The HRESULT that carries a Windows error code (facility 7), as COM gives a system error.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error)
{
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

// A new BSTR holding the text up to its first NUL; null when text is null or memory runs out.
BSTR SysAllocString(const char16_t* text);
// A new BSTR holding length units of text (NULs included), or length zero units when text is null.
BSTR SysAllocStringLen(const char16_t* text, unsigned int length);
void SysFreeString(BSTR text);
// The number of units of the BSTR, 0 for null.
unsigned int SysStringLen(BSTR text);

// Makes every following BSTR allocation fail (for tests of the out-of-memory paths).
void SetBstrAllocationFailsForTesting(bool fail);

// The text up to its first NUL; empty for a null or empty BSTR.
std::u16string BstrToCString(BSTR text);
// Takes the BSTR over: the text receives its characters (empty for null or empty) and the BSTR is freed.
void BstrToCStringRelease(BSTR text, std::u16string& out);
// A new BSTR from the text up to its first NUL, also stored in out; the caller frees it.
BSTR CStringToBstr(const std::u16string& text, BSTR& out);
// E_INVALIDARG for a null pointer, E_OUTOFMEMORY when the BSTR cannot be allocated (the variable then
// holds null), else S_OK with a new BSTR in *out that the caller frees.
HRESULT CopyCStringToBstr(const std::u16string& text, BSTR* out);
