// The container of the hosted browsers: the site's answers to the browser, the option key, and
// the external object that a document could reach by name.
#include "results/control_site.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ControlSite, KeepsTheBrowserQuiet)
{
    const std::unique_ptr<CCustomControlSite> site = GetOccManager().CreateSite();
    ASSERT_TRUE(site);
    std::int32_t result = 77;
    // Message boxes, help, the context menu and the browser's own menus are taken by the site.
    EXPECT_EQ(site->ShowMessage(nullptr, u"alert", u"", 0, nullptr, 0, &result), S_OK);
    EXPECT_EQ(result, 77); // not written
    EXPECT_EQ(site->ShowHelp(nullptr, nullptr, 0, 0, 0, 0, nullptr), S_OK);
    EXPECT_EQ(site->ShowContextMenu(0, 10, 10, nullptr, nullptr), S_OK);
    EXPECT_EQ(site->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(site->HideUI(), S_OK);
    EXPECT_EQ(site->UpdateUI(), S_OK);
    EXPECT_EQ(site->GetHostInfo(nullptr), S_OK);
    EXPECT_EQ(site->EnableModeless(true), E_NOTIMPL);
    EXPECT_EQ(site->OnDocWindowActivate(true), E_NOTIMPL);
    EXPECT_EQ(site->OnFrameWindowActivate(true), E_NOTIMPL);
    EXPECT_EQ(site->ResizeBorder(0, 0, 1, 1, nullptr, true), E_NOTIMPL);
    EXPECT_EQ(site->TranslateAccelerator(0x100, 0, 0, nullptr, 0), S_FALSE);
    EXPECT_EQ(site->GetDropTarget(nullptr, nullptr), E_NOTIMPL);
    char16_t unused = 0;
    char16_t* translated = &unused;
    EXPECT_EQ(site->TranslateUrl(0, u"http://example.com/", &translated), E_NOTIMPL);
    EXPECT_EQ(translated, nullptr);
    EXPECT_EQ(site->FilterDataObject(nullptr, nullptr), E_NOTIMPL);

    // Both host interfaces come from the one site.
    void* part = nullptr;
    EXPECT_EQ(site->QueryInterface(IID_IDocHostShowUI, &part), S_OK);
    EXPECT_EQ(part, static_cast<IDocHostShowUI*>(site.get()));
    EXPECT_EQ(site->QueryInterface(IID_IDocHostUIHandler, &part), S_OK);
    EXPECT_EQ(part, static_cast<IDocHostUIHandler*>(site.get()));
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, &part), E_NOINTERFACE);
    EXPECT_EQ(part, nullptr);
}

TEST(ControlSite, OptionKeyIsTheProgramsOwnAndTheBrowserFreesIt)
{
    CCustomControlSite site;
    EXPECT_EQ(site.GetOptionKeyPath(nullptr, 0), E_INVALIDARG);
    char16_t* key = nullptr;
    ASSERT_EQ(site.GetOptionKeyPath(&key, 0), S_OK);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(std::u16string(key), u"Software\\PRVX\\HTMLViewer");
    CoTaskMemFree(key);
    // Out of memory: no key, and still S_OK.
    SetTaskAllocationFailsForTesting(true);
    key = reinterpret_cast<char16_t*>(&site);
    EXPECT_EQ(site.GetOptionKeyPath(&key, 0), S_OK);
    SetTaskAllocationFailsForTesting(false);
    EXPECT_EQ(key, nullptr);
}

TEST(ExternalObject, AnswersByNameOnlyForItsOwnPrefix)
{
    CCustomControlSite site;
    IDispatch* external = nullptr;
    const std::int32_t before = GetExternalDispatch().ReferenceCount();
    ASSERT_EQ(site.GetExternal(&external), S_OK);
    EXPECT_EQ(external, &GetExternalDispatch());
    EXPECT_EQ(GetExternalDispatch().ReferenceCount(), before + 1);

    struct Case {
        const char16_t* name;
        DISPID id;
    } cases[] = {
        {u"xxyyzz", 12345},
        {u"xxy", 12345},
        {u"xxyAnything", 12345},
        {u"\uFF58\uFF58\uFF59", 12345}, // full-width letters count as their ASCII ones
        {u"XXY", DISPID_UNKNOWN},       // letter case does count
        {u"xx", DISPID_UNKNOWN},
        {u"", DISPID_UNKNOWN},
        {u"external", DISPID_UNKNOWN},
    };
    for (const Case& test : cases) {
        DISPID id = 0;
        const char16_t* names[] = {test.name};
        const HRESULT result = external->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        EXPECT_EQ(id, test.id);
        EXPECT_EQ(result, test.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
    }
    // Several names: each gets its id, one unknown makes the call fail.
    const char16_t* names[] = {u"xxy1", u"nope"};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 12345);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    // Reading the property gives "Wibble"; other members are not found.
    VARIANT value;
    EXPECT_EQ(external->Invoke(12345, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &value, nullptr, nullptr), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(BstrToCString(value.bstrVal), u"Wibble");
    VariantClear(&value);
    EXPECT_EQ(external->Invoke(12345, IID_NULL, 0, DISPATCH_METHOD, nullptr, &value, nullptr, nullptr), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(external->Invoke(7, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &value, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(external->Invoke(DISPID_AMBIENT_USERAGENT, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &value,
                               nullptr, nullptr),
              S_OK);
    EXPECT_EQ(BstrToCString(value.bstrVal), u"RIRAZaviviRavure");
    EXPECT_EQ(external->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &value,
                               nullptr, nullptr),
              S_OK); // the text before is freed
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(static_cast<std::uint32_t>(value.lVal), 0x80000780u);
    // Both need a variant to answer into.
    EXPECT_EQ(external->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr,
                               nullptr, nullptr),
              E_INVALIDARG);

    // Only IDispatch is offered; IUnknown is refused.
    void* object = &value;
    EXPECT_EQ(external->QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(external->QueryInterface(IID_IDispatch, &object), S_OK);
    EXPECT_EQ(object, external);
    EXPECT_EQ(external->GetTypeInfoCount(nullptr), E_NOTIMPL);
    // Releasing never ends the object.
    external->Release();
    external->Release();
    EXPECT_EQ(GetExternalDispatch().ReferenceCount(), before);
}

} // namespace
