// The document host's side of a hosted browser, as far as the program answers it: the dispatch
// interface of an object that scripts reach by name, the variant it answers in, the task
// allocator whose blocks the browser frees, and the host interfaces through which the browser
// asks its container whether to show its own messages, help, menus and context menu.
#pragma once

#include "platform/storecom/storecom.h"
#include "text/bstr.h"

#include <cstdint>

using DISPID = std::int32_t;
using LCID = std::uint32_t;

extern const GUID IID_NULL;
extern const GUID IID_IDispatch;
extern const GUID IID_IDocHostShowUI;
extern const GUID IID_IDocHostUIHandler;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_AMBIENT_DLCONTROL = -5512;
inline constexpr DISPID DISPID_AMBIENT_USERAGENT = -5513;

inline constexpr std::uint16_t DISPATCH_METHOD = 0x1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 0x4;

inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);

// Download-control flags a host may answer for DISPID_AMBIENT_DLCONTROL.
inline constexpr std::uint32_t DLCTL_DLIMAGES = 0x10;
inline constexpr std::uint32_t DLCTL_VIDEOS = 0x20;
inline constexpr std::uint32_t DLCTL_BGSOUNDS = 0x40;
inline constexpr std::uint32_t DLCTL_NO_SCRIPTS = 0x80;
inline constexpr std::uint32_t DLCTL_NO_JAVA = 0x100;
inline constexpr std::uint32_t DLCTL_NO_RUNACTIVEXCTLS = 0x200;
inline constexpr std::uint32_t DLCTL_NO_DLACTIVEXCTLS = 0x400;
inline constexpr std::uint32_t DLCTL_OFFLINEIFNOTCONNECTED = 0x80000000u;

// The variant types the host answers with.
enum VARENUM : std::uint16_t {
    VT_EMPTY = 0,
    VT_I4 = 3,
    VT_BSTR = 8,
};

// A tagged value: VT_I4 in lVal, VT_BSTR in bstrVal (owned by the variant).
struct VARIANT {
    std::uint16_t vt = VT_EMPTY;
    std::int32_t lVal = 0;
    BSTR bstrVal = nullptr;
};
void VariantInit(VARIANT* value);
// Frees a text the variant holds and empties it; E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* value);

// The arguments of a dispatch call; the host's members take none.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    std::uint32_t cArgs = 0;
};
struct EXCEPINFO {
    std::uint16_t wCode = 0;
    BSTR bstrDescription = nullptr;
};

// The task allocator: blocks handed across an interface, freed by the receiver.
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);
// Makes every following task allocation fail (for tests of the out-of-memory paths).
void SetTaskAllocationFailsForTesting(bool fail);

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, void** info) = 0;
    virtual HRESULT GetIDsOfNames(const GUID& iid, const char16_t* const* names, std::uint32_t count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const GUID& iid, LCID locale, std::uint16_t flags, DISPPARAMS* parameters,
                           VARIANT* result, EXCEPINFO* exception, std::uint32_t* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

// What the browser asks before it shows a message box or its help.
class IDocHostShowUI : public IUnknown {
public:
    virtual HRESULT ShowMessage(HWND window, const char16_t* text, const char16_t* caption, std::uint32_t type,
                                const char16_t* helpFile, std::uint32_t helpContext, std::int32_t* result) = 0;
    virtual HRESULT ShowHelp(HWND window, const char16_t* helpFile, std::uint32_t command, std::uint32_t data,
                             std::int32_t x, std::int32_t y, IDispatch* hit) = 0;

protected:
    ~IDocHostShowUI() = default;
};

// What the browser asks of its container; objects the program never looks into are opaque.
class IDocHostUIHandler : public IUnknown {
public:
    virtual HRESULT ShowContextMenu(std::uint32_t id, std::int32_t x, std::int32_t y, IUnknown* target,
                                    IDispatch* object) = 0;
    virtual HRESULT GetHostInfo(void* info) = 0;
    virtual HRESULT ShowUI(std::uint32_t id, void* activeObject, void* commandTarget, void* frame,
                           void* documentWindow) = 0;
    virtual HRESULT HideUI() = 0;
    virtual HRESULT UpdateUI() = 0;
    virtual HRESULT EnableModeless(bool enable) = 0;
    virtual HRESULT OnDocWindowActivate(bool activate) = 0;
    virtual HRESULT OnFrameWindowActivate(bool activate) = 0;
    virtual HRESULT ResizeBorder(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 void* frame, bool frameWindow) = 0;
    virtual HRESULT TranslateAccelerator(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                         const GUID* group, std::uint32_t command) = 0;
    virtual HRESULT GetOptionKeyPath(char16_t** key, std::uint32_t reserved) = 0;
    virtual HRESULT GetDropTarget(void* dropTarget, void** replacement) = 0;
    virtual HRESULT GetExternal(IDispatch** external) = 0;
    virtual HRESULT TranslateUrl(std::uint32_t translate, const char16_t* url, char16_t** translated) = 0;
    virtual HRESULT FilterDataObject(void* object, void** replacement) = 0;

protected:
    ~IDocHostUIHandler() = default;
};
