// The container of every browser the program hosts (the preview panes): the container manager
// makes one control site per hosted browser; the site answers the browser's host interfaces so
// that it stays a quiet, read-only viewer (no context menu, message boxes, help, menus or
// toolbars of its own, its options under the program's own key); and the external object is what
// a previewed document reaches as "window.external".
//
// The previews run with scripts off, so no document ever reaches the external object; the view's
// own settings (browser_host.cpp) keep the browser as quiet as these answers ask, and the host
// window asks its site before it lets the view show anything of its own.
#pragma once

#include "platform/dochost.h"

#include <cstdint>
#include <memory>
#include <string>

// The browsers' options key, below HKEY_CURRENT_USER (the program never writes there).
inline constexpr char16_t kBrowserOptionKeyPath[] = u"Software\\PRVX\\HTMLViewer";

// The object every previewed document gets as its external object. One for the whole run, owned
// by the program: Release never deletes it.
class CImpIDispatch final : public IDispatch {
public:
    // What the object answers.
    static constexpr char16_t kUserAgent[] = u"RIRAZaviviRavure";
    static constexpr std::uint32_t kDownloadControl = DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                                      DLCTL_NO_DLACTIVEXCTLS | DLCTL_OFFLINEIFNOTCONNECTED;
    static constexpr char16_t kCustomName[] = u"xxyyzz"; // only its first three characters count
    static constexpr DISPID kCustomId = 12345;
    static constexpr char16_t kCustomValue[] = u"Wibble";

    CImpIDispatch() = default;
    CImpIDispatch(const CImpIDispatch&) = delete;
    CImpIDispatch& operator=(const CImpIDispatch&) = delete;
    ~CImpIDispatch() = default;

    // IDispatch only: IUnknown is refused too.
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, void** info) override;
    // A name matches when its first three characters equal "xxy", full-width forms counting as
    // their ASCII letters; every other name is unknown.
    HRESULT GetIDsOfNames(const GUID& iid, const char16_t* const* names, std::uint32_t count, LCID locale,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, const GUID& iid, LCID locale, std::uint16_t flags, DISPPARAMS* parameters,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argumentError) override;

    std::int32_t ReferenceCount() const { return m_nReferences; }

private:
    std::int32_t m_nReferences = 0;
};

// The program's external object.
CImpIDispatch& GetExternalDispatch();

// The site of one hosted browser, answering its host interfaces.
class CCustomControlSite final : public IDocHostShowUI, public IDocHostUIHandler {
public:
    CCustomControlSite() = default;
    CCustomControlSite(const CCustomControlSite&) = delete;
    CCustomControlSite& operator=(const CCustomControlSite&) = delete;
    ~CCustomControlSite() = default;

    // One object with both interfaces: each query gives the part asked for.
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // IDocHostShowUI: the browser's message boxes and help are never shown.
    HRESULT ShowMessage(HWND window, const char16_t* text, const char16_t* caption, std::uint32_t type,
                        const char16_t* helpFile, std::uint32_t helpContext, std::int32_t* result) override;
    HRESULT ShowHelp(HWND window, const char16_t* helpFile, std::uint32_t command, std::uint32_t data, std::int32_t x,
                     std::int32_t y, IDispatch* hit) override;

    // IDocHostUIHandler
    HRESULT ShowContextMenu(std::uint32_t id, std::int32_t x, std::int32_t y, IUnknown* target,
                            IDispatch* object) override;
    HRESULT GetHostInfo(void* info) override;
    HRESULT ShowUI(std::uint32_t id, void* activeObject, void* commandTarget, void* frame,
                   void* documentWindow) override;
    HRESULT HideUI() override;
    HRESULT UpdateUI() override;
    HRESULT EnableModeless(bool enable) override;
    HRESULT OnDocWindowActivate(bool activate) override;
    HRESULT OnFrameWindowActivate(bool activate) override;
    HRESULT ResizeBorder(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, void* frame,
                         bool frameWindow) override;
    HRESULT TranslateAccelerator(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                 const GUID* group, std::uint32_t command) override;
    // A task-allocated copy of kBrowserOptionKeyPath for the browser to free; E_INVALIDARG for a
    // null out pointer; S_OK with a null key when the copy cannot be allocated.
    HRESULT GetOptionKeyPath(char16_t** key, std::uint32_t reserved) override;
    HRESULT GetDropTarget(void* dropTarget, void** replacement) override;
    // The program's external object, add-referenced.
    HRESULT GetExternal(IDispatch** external) override;
    HRESULT TranslateUrl(std::uint32_t translate, const char16_t* url, char16_t** translated) override;
    HRESULT FilterDataObject(void* object, void** replacement) override;

private:
    std::int32_t m_nReferences = 0;
};

// Makes the site of each hosted browser.
class CCustomOccManager final {
public:
    std::unique_ptr<CCustomControlSite> CreateSite() const { return std::make_unique<CCustomControlSite>(); }
};

// The manager installed for the whole run.
const CCustomOccManager& GetOccManager();
