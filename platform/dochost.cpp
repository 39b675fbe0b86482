/*
 * Supplies the variant helpers and the task allocator behind the document-host interfaces, along
 * with their interface identifiers. A test switch makes every task allocation fail.
 */
#include "platform/dochost.h"

#include <atomic>
#include <cstdlib>

const GUID IID_NULL = {0x00000000, 0x0000, 0x0000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID IID_IDocHostShowUI = {0xC4D244B0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
const GUID IID_IDocHostUIHandler = {0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};

namespace {

std::atomic<bool> g_taskAllocationFails{false};

} // namespace

void VariantInit(VARIANT* value)
{
    if (value != nullptr)
        *value = VARIANT();
}

HRESULT VariantClear(VARIANT* value)
{
    if (value == nullptr)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    *value = VARIANT();
    return S_OK;
}

void* CoTaskMemAlloc(std::size_t bytes)
{
    if (g_taskAllocationFails.load())
        return nullptr;
    // A request for zero bytes gets one byte, so a non-null result always means success and only
    // an enforced failure returns null.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

void SetTaskAllocationFailsForTesting(bool fail)
{
    g_taskAllocationFails = fail;
}
