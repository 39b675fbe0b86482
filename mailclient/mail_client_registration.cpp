/*
 * Writes the registry entries that make the program a mail client. Each write goes through small
 * helpers that open an existing parent key, create one child under it and set one string value, so
 * a helper never makes more than one level. Because parents are never made, order matters:
 * RegisterMailClient must run before RegisterFileType and RegisterUrlProtocol, which write below
 * the "Capabilities" and "Protocols" keys it creates. Inside each function a key's default value
 * is written before RegisterShellOpen, which only opens that key. All key and ProgID names come
 * from the settings' product name.
 */
#include "mailclient/mail_client_registration.h"

#include "mailclient/registry_export.h"
#include "system/app_settings.h"
#include "text/nocase.h"

#include <string>

namespace {

constexpr char16_t kMailClients[] = u"SOFTWARE\\Clients\\Mail";
constexpr char16_t kMailtoDescription[] = u"URL:MailTo Protocol";
// The message viewer's own ProgIDs, the same whoever registers them.
constexpr char16_t kViewerEml[] = u"MessageViewer.File.eml";
constexpr char16_t kViewerMsg[] = u"MessageViewer.File.msg";

// An empty side yields the other alone, so Join("", "Mail.URL.mailto") is "Mail.URL.mailto", a key
// directly under the root.
std::u16string Join(const std::u16string& parent, const std::u16string& child)
{
    if (parent.empty())
        return child;
    return child.empty() ? parent : parent + u"\\" + child;
}

// Opens the parent (never made here), makes the sub-key below it when missing and writes the
// string value (the default value for an empty name). Skipped when the parent cannot be opened.
void SetValueBelow(HKEY root, const std::u16string& parent, const std::u16string& subKey, const std::u16string& name,
                   const std::u16string& text)
{
    // The parent is opened, not created, so a missing parent skips the whole step; only the last
    // level is made.
    HKEY parentKey{};
    if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &parentKey) != ERROR_SUCCESS)
        return;
    HKEY key{};
    if (RegCreateKeyExW(parentKey, subKey.c_str(), REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, &key, nullptr) ==
        ERROR_SUCCESS) {
        // The size is in bytes and counts the terminator: "abc" is 4 units of 2 bytes, 8 bytes.
        RegSetValueExW(key, name.c_str(), REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<uint32_t>((text.size() + 1) * 2));
        RegCloseKey(key);
    }
    RegCloseKey(parentKey);
}

// Like SetValueBelow but only makes the sub-key, so it needs just create rights on the parent.
void CreateBelow(HKEY root, const std::u16string& parent, const std::u16string& subKey)
{
    HKEY parentKey{};
    if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_CREATE_SUB_KEY, &parentKey) != ERROR_SUCCESS)
        return;
    HKEY key{};
    if (RegCreateKeyExW(parentKey, subKey.c_str(), REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, &key, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
    RegCloseKey(parentKey);
}

bool Quotable(const std::u16string& path)
{
    // A double quote inside the path would end the quoted command early, so such a path gets no
    // command.
    return path.find(u'"') == std::u16string::npos;
}

std::u16string Number(int value)
{
    // to_string gives only ASCII digits and an optional minus sign, so widening each char to
    // char16_t is exact.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string QuotedPath(const std::u16string& path)
{
    return u"\"" + path + u"\"";
}

// A product named "Mail" gives "SOFTWARE\Clients\Mail\Mail".
std::u16string ClientKey(const CAppSettings& settings)
{
    return std::u16string(kMailClients) + u"\\" + settings.m_productName;
}

std::u16string ProtocolProgId(const CAppSettings& settings, const std::u16string& scheme)
{
    return settings.m_productName + u".URL." + scheme;
}

// The default value and the empty "URL Protocol" value of a protocol key, and its command.
void RegisterProtocolKey(HKEY root, const std::u16string& parent, const std::u16string& subKey,
                         const std::u16string& description, bool urlProtocolValue, const std::u16string& executable,
                         int iconIndex, const std::u16string& libraryEntry)
{
    // Writing the default value here creates the sub-key, which RegisterShellOpen then needs
    // because it only opens its key.
    SetValueBelow(root, parent, subKey, u"", description);
    if (urlProtocolValue)
        SetValueBelow(root, parent, subKey, u"URL Protocol", u"");
    RegisterShellOpen(root, Join(parent, subKey), executable, iconIndex, libraryEntry);
}

} // namespace

std::u16string GetClientKeyPath(const CAppSettings& settings, int selector)
{
    switch (selector) {
    case kClientKeyCapabilities: return ClientKey(settings) + u"\\Capabilities";
    case kClientKeyInstallInfo: return ClientKey(settings) + u"\\InstallInfo";
    default: return ClientKey(settings);
    }
}

void RegisterShellOpen(HKEY root, const std::u16string& keyPath, const std::u16string& executable, int iconIndex,
                       const std::u16string& libraryEntry)
{
    if (!Quotable(executable))
        return;
    HKEY key{};
    // The key is opened only to make sure it exists; a missing key writes nothing, and it is never
    // created here.
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegCloseKey(key);
    // A negative icon index writes no "DefaultIcon"; index 2 with "mail.exe" gives "mail.exe,2",
    // unquoted.
    if (iconIndex >= 0)
        SetValueBelow(root, keyPath, u"DefaultIcon", u"", executable + u"," + Number(iconIndex));
    // With executable "mail.exe" and no entry this gives "mail.exe" and "%1", each quoted; with
    // entry "Open" it gives rundll32.exe, then "mail.exe" quoted, then ",Open" and the quoted
    // "%1".
    const std::u16string command =
        libraryEntry.empty() ? QuotedPath(executable) + u" \"%1\""
                             : u"rundll32.exe " + QuotedPath(executable) + u"," + libraryEntry + u" \"%1\"";
    SetValueBelow(root, keyPath, u"shell\\open\\command", u"", command);
}

void RegisterApplicationPath(const CAppSettings& settings, const std::u16string& executable, int iconIndex)
{
    const std::u16string program = settings.m_productName + u".exe";
    // The key is made first because RegisterShellOpen only opens it.
    CreateBelow(HKEY_CLASSES_ROOT, u"Applications", program);
    RegisterShellOpen(HKEY_CLASSES_ROOT, u"Applications\\" + program, executable, iconIndex, u"");
    // Checked again because the App Paths value is written outside RegisterShellOpen, which makes
    // its own check.
    if (Quotable(executable))
        SetValueBelow(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", program, u"",
                      QuotedPath(executable));
}

void RegisterMailClient(CAppSettings& settings, const std::u16string& executable, int iconIndex, int resourceNumber)
{
    const std::u16string& name = settings.m_productName;
    const std::u16string progId = ProtocolProgId(settings, u"mailto");
    // The mailto ProgID goes under three roots; the machine-wide classes copy gets no "URL
    // Protocol" value.
    RegisterProtocolKey(HKEY_CLASSES_ROOT, u"", progId, kMailtoDescription, true, executable, iconIndex, u"");
    RegisterProtocolKey(HKEY_CURRENT_USER, u"Software\\Classes", progId, kMailtoDescription, true, executable,
                        iconIndex, u"");
    RegisterProtocolKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes", progId, kMailtoDescription, false, executable,
                        iconIndex, u"");

    // Writing the default value creates the client key, which RegisterShellOpen below only opens
    // and which the CreateBelow loop needs as its parent.
    SetValueBelow(HKEY_LOCAL_MACHINE, kMailClients, name, u"", name);
    // Resource number 5 gives "@mail.exe,-5"; a negative number writes no localized string.
    if (resourceNumber >= 0)
        SetValueBelow(HKEY_LOCAL_MACHINE, kMailClients, name, u"LocalizedString",
                      u"@" + executable + u",-" + Number(resourceNumber));
    const std::u16string clientKey = ClientKey(settings);
    RegisterShellOpen(HKEY_LOCAL_MACHINE, clientKey, executable, iconIndex, u"");
    for (const char16_t* sub : {u"Protocols", u"Capabilities", u"InstallInfo"})
        CreateBelow(HKEY_LOCAL_MACHINE, clientKey, sub);

    // Changes the caller's settings, so later calls see the product name as the description.
    if (settings.m_description.empty())
        settings.m_description = name;
    const std::u16string capabilities = GetClientKeyPath(settings, kClientKeyCapabilities);
    SetValueBelow(HKEY_LOCAL_MACHINE, clientKey, u"Capabilities", u"ApplicationDescription", settings.m_description);
    SetValueBelow(HKEY_LOCAL_MACHINE, clientKey, u"Capabilities", u"ApplicationName", name);
    // The Capabilities key exists by now, made by the value written just above.
    SetDwordValue(HKEY_LOCAL_MACHINE, capabilities, u"Hidden", 0);
    for (const char16_t* sub : {u"FileAssociations", u"StartMenu", u"UrlAssociations"})
        CreateBelow(HKEY_LOCAL_MACHINE, capabilities, sub);

    // The value is named after the product and holds the Capabilities path relative to
    // HKEY_LOCAL_MACHINE.
    SetValueBelow(HKEY_LOCAL_MACHINE, u"SOFTWARE", u"RegisteredApplications", name, capabilities);

    if (Quotable(executable)) {
        SetValueBelow(HKEY_LOCAL_MACHINE, clientKey, u"InstallInfo", u"ShowIconsCommand",
                      QuotedPath(executable) + u" -CreateIcons");
        SetValueBelow(HKEY_LOCAL_MACHINE, clientKey, u"InstallInfo", u"HideIconsCommand",
                      QuotedPath(executable) + u" -DeleteIcons");
    }
    // InstallInfo exists from the CreateBelow loop even when the executable could not be quoted
    // and the icon commands were skipped.
    SetDwordValue(HKEY_LOCAL_MACHINE, GetClientKeyPath(settings, kClientKeyInstallInfo), u"IconsVisible", 1);
}

void SetDefaultMailClient(const CAppSettings& settings, const std::u16string& libraryPath)
{
    const std::u16string& name = settings.m_productName;
    SetValueBelow(HKEY_LOCAL_MACHINE, kMailClients, name, u"", name);
    SetValueBelow(HKEY_LOCAL_MACHINE, kMailClients, name, u"DLLPath", libraryPath);
    SetValueBelow(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients", u"Mail", u"", name);
    // The per-user "SOFTWARE\Clients" key must exist already; when it does not, only the
    // machine-wide default is set.
    SetValueBelow(HKEY_CURRENT_USER, u"SOFTWARE\\Clients", u"Mail", u"", name);
}

void RegisterFileType(const CAppSettings& settings, const std::u16string& extension, const std::u16string& executable,
                      int iconIndex, const std::u16string& libraryEntry)
{
    if (extension.empty())
        return;
    // "eml" and ".eml" both give ".eml"; the table lookup below compares without case.
    const std::u16string dotted = extension.front() == u'.' ? extension : u"." + extension;
    struct Known {
        const char16_t* extension;
        const char16_t* description;
        const char16_t* fixedProgId; // null: the client's own
    };
    // Extensions with a fixed ProgID use the viewer's and stay out of the client's
    // FileAssociations.
    static const Known kKnown[] = {
        {u".mbc", u"Mailbox Content File", nullptr},
        {u".mbi", u"Mailbox Index File", nullptr},
        {u".eml", u"E-Mail Message File", kViewerEml},
        {u".msg", u"Office Outlook E-Mail Message File", kViewerMsg},
        {u".sta", u"Message Stationery File", nullptr},
        {u".rss", u"Really Simple Syndication File", nullptr},
    };
    std::u16string description;
    // Product "Mail" with ".mbc" gives "Mail.File.mbc"; an extension missing from the table keeps
    // this ProgID with an empty description.
    std::u16string progId = settings.m_productName + u".File" + dotted;
    bool listed = true;
    for (const Known& known : kKnown) {
        if (EqualsNoCaseW(dotted, known.extension)) {
            description = known.description;
            if (known.fixedProgId) {
                progId = known.fixedProgId;
                listed = false;
            }
            break;
        }
    }
    SetValueBelow(HKEY_CLASSES_ROOT, u"", dotted, u"", progId);
    // Writing the description creates the ProgID key before RegisterShellOpen opens it; the
    // per-user copy below keeps the same order.
    SetValueBelow(HKEY_CLASSES_ROOT, u"", progId, u"", description);
    RegisterShellOpen(HKEY_CLASSES_ROOT, progId, executable, iconIndex, libraryEntry);
    // Machine-wide classes get only the extension's mapping, not a ProgID key.
    SetValueBelow(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes", dotted, u"", progId);
    SetValueBelow(HKEY_CURRENT_USER, u"SOFTWARE\\Classes", dotted, u"", progId);
    SetValueBelow(HKEY_CURRENT_USER, u"SOFTWARE\\Classes", progId, u"", description);
    RegisterShellOpen(HKEY_CURRENT_USER, u"SOFTWARE\\Classes\\" + progId, executable, iconIndex, libraryEntry);
    // Needs the Capabilities key from RegisterMailClient; without it nothing is listed.
    if (listed)
        SetValueBelow(HKEY_LOCAL_MACHINE, GetClientKeyPath(settings, kClientKeyCapabilities), u"FileAssociations",
                      dotted, progId);
}

void RegisterUrlProtocol(const CAppSettings& settings, int kind, const std::u16string& executable, int iconIndex,
                         const std::u16string& libraryEntry)
{
    std::u16string scheme, description;
    if (kind == kUrlProtocolMailto) {
        scheme = u"mailto";
        description = kMailtoDescription;
    } else if (kind == kUrlProtocolFeed) {
        scheme = u"feed";
        description = u"URL:Feed Protocol";
    } else {
        return;
    }
    const std::u16string progId = ProtocolProgId(settings, scheme);
    // Under the classes roots the scheme itself is the key, not the ProgID; the ProgID is named
    // only in the capability and machine-wide values below.
    RegisterProtocolKey(HKEY_CLASSES_ROOT, u"", scheme, description, true, executable, iconIndex, libraryEntry);
    RegisterProtocolKey(HKEY_CURRENT_USER, u"Software\\Classes", scheme, description, true, executable, iconIndex,
                        libraryEntry);
    const std::u16string capabilities = GetClientKeyPath(settings, kClientKeyCapabilities);
    // Only mailto sets the start-menu "Mail" entry.
    if (kind == kUrlProtocolMailto)
        SetValueBelow(HKEY_LOCAL_MACHINE, capabilities, u"StartMenu", u"Mail", settings.m_productName);
    SetValueBelow(HKEY_LOCAL_MACHINE, capabilities, u"UrlAssociations", scheme, progId);
    // Needs the client's "Protocols" key, which RegisterMailClient creates; without it this step
    // is skipped.
    RegisterProtocolKey(HKEY_LOCAL_MACHINE, ClientKey(settings) + u"\\Protocols", scheme, description, true,
                        executable, iconIndex, libraryEntry);
    SetValueBelow(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes", scheme, u"", progId);
    // The user's choice is recorded only where the scheme's association key exists already.
    SetValueBelow(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" + scheme,
                  u"UserChoice", u"Progid", progId);
}
