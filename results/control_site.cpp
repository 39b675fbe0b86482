/*
 * Gives the hosted browsers their external object and their control site. The external object is
 * one function-local static for the whole run, and GetExternal hands it out add-referenced. Both
 * classes keep a reference count that only counts. The site answers S_OK to the browser's message
 * boxes, help, context menu and interface requests, so nothing of the browser's own is shown, and
 * it answers E_NOTIMPL to most of the rest. GetOccManager hands out one static manager, which
 * makes the sites.
 */
#include "results/control_site.h"

#include <cstring>
#include <string>

namespace {

// The character as the comparison of names sees it when width is ignored: the full-width forms
// of ASCII and the ideographic space count as their ASCII characters.
char16_t IgnoreWidth(char16_t unit)
{
    // 0xFF21 minus 0xFEE0 gives 0x41, so each full-width character in this range compares as its
    // ASCII form.
    if (unit >= 0xFF01 && unit <= 0xFF5E)
        return static_cast<char16_t>(unit - 0xFEE0);
    if (unit == 0x3000)
        return u' ';
    return unit;
}

// The first three characters of the name equal those of the custom name (a shorter name never).
bool MatchesCustomName(const char16_t* name)
{
    if (name == nullptr)
        return false;
    // The terminator is checked before the comparison, so a name of fewer than three characters
    // fails without reading past its end; a longer name with the same first three matches too.
    for (size_t i = 0; i < 3; ++i) {
        if (name[i] == 0 || IgnoreWidth(name[i]) != CImpIDispatch::kCustomName[i])
            return false;
    }
    return true;
}

} // namespace

// --- External object -------------------------------------------------------------------------

HRESULT CImpIDispatch::QueryInterface(const GUID& iid, void** object)
{
    // The out pointer is cleared before the check, so a refused query leaves it null.
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

std::uint32_t CImpIDispatch::AddRef()
{
    return static_cast<std::uint32_t>(++m_nReferences);
}

std::uint32_t CImpIDispatch::Release()
{
    // The program owns the object; the count never ends its life.
    return static_cast<std::uint32_t>(--m_nReferences);
}

HRESULT CImpIDispatch::GetTypeInfoCount(std::uint32_t*)
{
    return E_NOTIMPL;
}

HRESULT CImpIDispatch::GetTypeInfo(std::uint32_t, LCID, void**)
{
    return E_NOTIMPL;
}

HRESULT CImpIDispatch::GetIDsOfNames(const GUID&, const char16_t* const* names, std::uint32_t count, LCID,
                                     DISPID* ids)
{
    // A zero count needs neither array.
    if (count != 0 && (names == nullptr || ids == nullptr))
        return E_INVALIDARG;
    HRESULT result = S_OK;
    // Every name gets an id; a single unknown name makes the whole call DISP_E_UNKNOWNNAME, while
    // the ids of the matched names are still filled in.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (MatchesCustomName(names[i])) {
            ids[i] = kCustomId;
        } else {
            ids[i] = DISPID_UNKNOWN;
            result = DISP_E_UNKNOWNNAME;
        }
    }
    return result;
}

HRESULT CImpIDispatch::Invoke(DISPID id, const GUID&, LCID, std::uint16_t flags, DISPPARAMS*, VARIANT* result,
                              EXCEPINFO*, std::uint32_t*)
{
    switch (id) {
    case DISPID_AMBIENT_USERAGENT:
    case DISPID_AMBIENT_DLCONTROL:
        // These two answer only into a variant the caller passes.
        if (result == nullptr)
            return E_INVALIDARG;
        // VariantClear frees whatever the variant held before it is overwritten.
        VariantClear(result);
        if (id == DISPID_AMBIENT_USERAGENT) {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(kUserAgent);
            // A failed allocation resets the variant to VT_EMPTY, so the caller never gets a
            // VT_BSTR holding null.
            if (result->bstrVal == nullptr) {
                result->vt = VT_EMPTY;
                return E_OUTOFMEMORY;
            }
        } else {
            result->vt = VT_I4;
            result->lVal = static_cast<std::int32_t>(kDownloadControl);
        }
        return S_OK;
    case kCustomId:
        // The value is written only for a property get into a given variant; any other call still
        // returns S_OK with nothing written.
        if ((flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr) {
            VariantInit(result);
            result->bstrVal = SysAllocString(kCustomValue);
            if (result->bstrVal != nullptr)
                result->vt = VT_BSTR;
        }
        return S_OK;
    default:
        // Any other id is reported as not found.
        return DISP_E_MEMBERNOTFOUND;
    }
}

CImpIDispatch& GetExternalDispatch()
{
    static CImpIDispatch external;
    return external;
}

// --- Control site ----------------------------------------------------------------------------

HRESULT CCustomControlSite::QueryInterface(const GUID& iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // An IUnknown query is answered through the IDocHostUIHandler base, so every IUnknown query
    // yields the same pointer.
    if (iid == IID_IDocHostShowUI)
        *object = static_cast<IDocHostShowUI*>(this);
    else if (iid == IID_IDocHostUIHandler || iid == IID_IUnknown)
        *object = static_cast<IDocHostUIHandler*>(this);
    else
        return E_NOINTERFACE;
    // The count rises only when an interface is handed out.
    AddRef();
    return S_OK;
}

std::uint32_t CCustomControlSite::AddRef()
{
    return static_cast<std::uint32_t>(++m_nReferences);
}

std::uint32_t CCustomControlSite::Release()
{
    // The host window owns its site.
    return static_cast<std::uint32_t>(--m_nReferences);
}

HRESULT CCustomControlSite::ShowMessage(HWND, const char16_t*, const char16_t*, std::uint32_t, const char16_t*,
                                        std::uint32_t, std::int32_t*)
{
    return S_OK; // handled: the browser shows no message box
}

HRESULT CCustomControlSite::ShowHelp(HWND, const char16_t*, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t,
                                     IDispatch*)
{
    return S_OK; // handled: no help from the browser
}

HRESULT CCustomControlSite::ShowContextMenu(std::uint32_t, std::int32_t, std::int32_t, IUnknown*, IDispatch*)
{
    return S_OK; // the host window reports right clicks itself
}

// S_OK is returned without writing to info.
HRESULT CCustomControlSite::GetHostInfo(void*)
{
    return S_OK;
}

HRESULT CCustomControlSite::ShowUI(std::uint32_t, void*, void*, void*, void*)
{
    return S_OK; // no menus or toolbars of the browser's own
}

HRESULT CCustomControlSite::HideUI()
{
    return S_OK;
}

HRESULT CCustomControlSite::UpdateUI()
{
    return S_OK;
}

HRESULT CCustomControlSite::EnableModeless(bool)
{
    return E_NOTIMPL;
}

HRESULT CCustomControlSite::OnDocWindowActivate(bool)
{
    return E_NOTIMPL;
}

HRESULT CCustomControlSite::OnFrameWindowActivate(bool)
{
    return E_NOTIMPL;
}

HRESULT CCustomControlSite::ResizeBorder(std::int32_t, std::int32_t, std::int32_t, std::int32_t, void*, bool)
{
    return E_NOTIMPL;
}

HRESULT CCustomControlSite::TranslateAccelerator(std::uint32_t, std::uintptr_t, std::intptr_t, const GUID*,
                                                 std::uint32_t)
{
    // S_FALSE leaves the key untranslated.
    return S_FALSE; // the browser handles its own keys
}

HRESULT CCustomControlSite::GetOptionKeyPath(char16_t** key, std::uint32_t)
{
    if (key == nullptr)
        return E_INVALIDARG;
    // The size counts the terminator, one char16_t more than the length, so the copy ends in a
    // terminator.
    const std::size_t bytes = (std::char_traits<char16_t>::length(kBrowserOptionKeyPath) + 1) * sizeof(char16_t);
    *key = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    // When the allocation fails, the key stays null and nothing is copied.
    if (*key != nullptr)
        std::memcpy(*key, kBrowserOptionKeyPath, bytes);
    return S_OK;
}

HRESULT CCustomControlSite::GetDropTarget(void*, void**)
{
    return E_NOTIMPL;
}

HRESULT CCustomControlSite::GetExternal(IDispatch** external)
{
    if (external == nullptr)
        return E_POINTER;
    CImpIDispatch& object = GetExternalDispatch();
    // The caller gets a reference of its own, which it releases.
    object.AddRef();
    *external = &object;
    return S_OK;
}

HRESULT CCustomControlSite::TranslateUrl(std::uint32_t, const char16_t*, char16_t** translated)
{
    // The out pointer is nulled so the caller sees no translated address.
    if (translated != nullptr)
        *translated = nullptr;
    return E_NOTIMPL;
}

HRESULT CCustomControlSite::FilterDataObject(void*, void** replacement)
{
    if (replacement != nullptr)
        *replacement = nullptr;
    return E_NOTIMPL;
}

const CCustomOccManager& GetOccManager()
{
    // A function-local static built on first call, one for the whole run.
    static const CCustomOccManager manager;
    return manager;
}
