/*
 * Runs the mail client's service object. Plug-ins are opened through one loader per process,
 * either the folder-bound dlopen loader or a test override; their entry points are kept as raw
 * pointers until UnloadPlugins calls the finish functions and frees the libraries. LoadCodePages
 * and LoadVoices append to member lists that the accessors read back: the first from a fixed table
 * sorted by description, the second from the registry's voice tokens. The file-type tests and the
 * stationery lookup are static and keep no state.
 */
#include "mailclient/mail_client_host.h"

#include "mailclient/registry_values.h"
#include "text/native_path.h"
#include "system/dir_list.h"
#include "system/path_text.h"
#include "text/charsets.h"
#include "text/header_lookup.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>

namespace {

// The real loader: only libraries directly in this program's own folder.
class ProgramFolderLoader : public IPluginLoader {
public:
    // Accepts a path only when its folder resolves, with links and ".." followed, to the same real
    // folder as the running program; a library anywhere else yields null and is never opened.
    void* Load(const std::u16string& path) override
    {
        std::u16string program, folder;
        GetModulePath(program, folder);
        const std::u16string pathFolder = GetParentFolder(path, true);
        // RealPath gives empty on failure, so two folders that both fail to resolve would compare
        // equal; the last test rejects that case. An unknown program folder rejects every path.
        if (folder.empty() || RealPath(pathFolder) != RealPath(folder) || RealPath(pathFolder).empty())
            return nullptr;
        return ::dlopen(ToNativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void* Resolve(void* module, const char* name) override { return ::dlsym(module, name); }
    void Free(void* module) override { ::dlclose(module); }

private:
    static std::string RealPath(const std::u16string& path)
    {
        // With a null buffer realpath allocates the result, which is why it is freed below once
        // copied.
        char* resolved = ::realpath(ToNativePath(path).c_str(), nullptr);
        if (!resolved)
            return {};
        std::string result = resolved;
        ::free(resolved);
        return result;
    }
};

std::mutex g_loaderMutex;
std::shared_ptr<IPluginLoader> g_loaderOverride;

// The client's 31 code pages in table order; LoadCodePages sorts them by description afterwards.
constexpr int kClientCodePages[] = {28595, 1251, 28592, 1250, 28591, 1252, 65000, 65001, 874,   932,   50220,
                                    936,   949,  50225, 950,  1253,  1254, 1255,  1256,  1257,  20866, 21866,
                                    28593, 28594, 28596, 28597, 28598, 28599, 28603, 28605, 20127};

constexpr char16_t kVoiceTokens[] = u"SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens";

bool CompareCodePageDescriptions(const STR_CODE_PAGE& first, const STR_CODE_PAGE& second)
{
    return CompareNoCaseW(first.description, second.description) < 0;
}

bool ExtensionIsOneOf(const std::u16string& name, std::initializer_list<const char16_t*> extensions)
{
    // A name without a dot matches nothing, so "txt" alone is not a text file while "notes.TXT"
    // is.
    if (name.find(u'.') == std::u16string::npos)
        return false;
    const std::u16string extension = GetFileExtension(name);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const char16_t* e) { return EqualsNoCaseW(extension, e); });
}

} // namespace

IPluginLoader& GetPluginLoader()
{
    // Created once on first use, so the reference returned below stays valid for the life of the
    // process.
    static ProgramFolderLoader real;
    std::lock_guard lock(g_loaderMutex);
    return g_loaderOverride ? *g_loaderOverride : real;
}

std::shared_ptr<IPluginLoader> SetPluginLoader(std::shared_ptr<IPluginLoader> loader)
{
    std::lock_guard lock(g_loaderMutex);
    // The swap hands the caller the previous override, which a test can pass back later to restore
    // it; null makes GetPluginLoader return the real loader again.
    std::swap(g_loaderOverride, loader);
    return loader;
}

void CMailClientHost::LoadPlugins(const std::u16string& folder)
{
    // The folder is joined without a separator, so it must end in one. The paths are kept even
    // when a load fails, and IsPluginPath compares against them.
    m_mainPluginPath = folder + u"Outlook.dll";
    m_viewerPluginPath = folder + u"Viewer.dll";
    m_barPluginPath = folder + u"TavrinBar.dll";
    IPluginLoader& loader = GetPluginLoader();
    if (void* module = loader.Load(m_mainPluginPath)) {
        m_mainPlugin = module;
        m_expInitialize = loader.Resolve(module, "expInitialize");
        m_expFilterReport = loader.Resolve(module, "expFilterReport");
        m_expOnMessagesTransferred = loader.Resolve(module, "expOnMessagesTransferred");
        m_expConfigure = loader.Resolve(module, "expConfigure");
        m_expFinish = reinterpret_cast<FinishFunction>(loader.Resolve(module, "expFinish"));
    }
    if (void* module = loader.Load(m_viewerPluginPath)) {
        m_viewerPlugin = module;
        m_extViewMessageFileW = loader.Resolve(module, "extViewMessageFileW");
        m_extViewMessageRaw = loader.Resolve(module, "extViewMessageRaw");
        m_extFinish = reinterpret_cast<FinishFunction>(loader.Resolve(module, "extFinish"));
    }
    if (void* module = loader.Load(m_barPluginPath)) {
        m_barPlugin = module;
        m_expAddTaskbarJumpList = loader.Resolve(module, "expAddTaskbarJumpList");
    }
}

void CMailClientHost::UnloadPlugins()
{
    IPluginLoader& loader = GetPluginLoader();
    if (m_mainPlugin) {
        // The finish function runs before Free because its code lives in the library being freed.
        if (m_expFinish)
            m_expFinish();
        loader.Free(m_mainPlugin);
        m_mainPlugin = nullptr;
        // Clearing handles and pointers makes a repeated call, or a call before LoadPlugins, do
        // nothing, and makes EntryPoint return null afterwards.
        m_expInitialize = m_expFilterReport = m_expOnMessagesTransferred = m_expConfigure = nullptr;
        m_expFinish = nullptr;
    }
    if (m_viewerPlugin) {
        if (m_extFinish)
            m_extFinish();
        loader.Free(m_viewerPlugin);
        m_viewerPlugin = nullptr;
        m_extViewMessageFileW = m_extViewMessageRaw = nullptr;
        m_extFinish = nullptr;
    }
    if (m_barPlugin) {
        loader.Free(m_barPlugin);
        m_barPlugin = nullptr;
        m_expAddTaskbarJumpList = nullptr;
    }
}

void* CMailClientHost::EntryPoint(const char* name) const
{
    // The name must not be null. An unknown name gives null, and so does a known one whose library
    // did not load or does not export it.
    const std::string entry = name;
    if (entry == "expInitialize") return m_expInitialize;
    if (entry == "expFilterReport") return m_expFilterReport;
    if (entry == "expOnMessagesTransferred") return m_expOnMessagesTransferred;
    if (entry == "expConfigure") return m_expConfigure;
    if (entry == "expFinish") return reinterpret_cast<void*>(m_expFinish);
    if (entry == "extViewMessageFileW") return m_extViewMessageFileW;
    if (entry == "extViewMessageRaw") return m_extViewMessageRaw;
    if (entry == "extFinish") return reinterpret_cast<void*>(m_extFinish);
    if (entry == "expAddTaskbarJumpList") return m_expAddTaskbarJumpList;
    return nullptr;
}

bool CMailClientHost::IsPluginPath(const std::u16string& path) const
{
    // The empty tests keep an empty path from matching before LoadPlugins has set the paths; the
    // bar plug-in's path is not counted.
    return (!m_mainPluginPath.empty() && EqualsNoCaseW(path, m_mainPluginPath)) ||
           (!m_viewerPluginPath.empty() && EqualsNoCaseW(path, m_viewerPluginPath));
}

void CMailClientHost::LoadCodePages()
{
    for (const int codePage : kClientCodePages) {
        STR_CODE_PAGE entry;
        entry.codePage = codePage;
        DescribeCodePage(codePage, entry.charsetName, entry.description, entry.gdiCharset);
        // Entries are appended, so a second call adds 31 duplicates.
        m_codePages.push_back(std::move(entry));
    }
    // stable_sort keeps table order among descriptions that are equal without case, and the sort
    // also covers entries already in the list.
    std::stable_sort(m_codePages.begin(), m_codePages.end(), CompareCodePageDescriptions);
}

void CMailClientHost::LoadVoices(bool /*initializeCom*/)
{
    HKEY tokens{};
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVoiceTokens, 0, KEY_READ, &tokens) != ERROR_SUCCESS)
        return;
    // Indexes are read until enumeration fails. The loop also stops at the first token that cannot
    // be opened or has no readable language, and no later token is listed.
    for (uint32_t index = 0;; ++index) {
        char16_t name[256];
        uint32_t nameChars = 256;
        if (RegEnumKeyExW(tokens, index, name, &nameChars) != ERROR_SUCCESS)
            break;
        const std::u16string tokenName(name, nameChars);
        HKEY token{};
        if (RegOpenKeyExW(tokens, tokenName.c_str(), 0, KEY_READ, &token) != ERROR_SUCCESS)
            break;
        // The first language of the token's attributes, a hexadecimal id ("409;9").
        std::u16string languages;
        HKEY attributes{};
        bool haveLanguage = false;
        if (RegOpenKeyExW(token, u"Attributes", 0, KEY_QUERY_VALUE, &attributes) == ERROR_SUCCESS) {
            haveLanguage = QueryRegistryText(attributes, u"Language", languages);
            RegCloseKey(attributes);
        }
        int language = 0;
        // Only the text before the first ";" is parsed, or the whole value when there is none:
        // "409;9" gives "409".
        const std::u16string first = languages.substr(0, languages.find(u';'));
        if (!haveLanguage || !HexTextToInt(first.c_str(), language)) {
            RegCloseKey(token);
            break;
        }
        STR_VOICE voice;
        // The low 10 bits of the hexadecimal id: 0x409 & 0x3FF = 0x9, so "409" gives 9.
        voice.primaryLanguage = static_cast<uint16_t>(language & 0x3FF);
        QueryRegistryText(token, u"", voice.description); // a voice without one is still listed
        voice.tokenId = u"HKEY_LOCAL_MACHINE\\" + std::u16string(kVoiceTokens) + u"\\" + tokenName;
        RegCloseKey(token);
        m_voices.push_back(std::move(voice));
    }
    RegCloseKey(tokens);
}

int32_t CMailClientHost::GetStationeryId(const std::u16string& folder, const std::u16string& name)
{
    CDirList list;
    // Lists the folder's "*.sta" entries; the first non-folder whose title equals the name without
    // case supplies the result.
    list.Scan(folder, false, u"", true, u"*.sta", false);
    for (const STR_DIR_ITEM& item : list) {
        if (!item.isFolder && EqualsNoCaseW(item.title, name))
            return static_cast<int32_t>(TextToLong(ReadHeaderValueFromFile(item.fullPath, "X-Stationery-Id")));
    }
    return -1;
}

bool CMailClientHost::IsTextFile(const std::u16string& name)
{
    return ExtensionIsOneOf(name, {u"txt", u"ini", u"csv"});
}

bool CMailClientHost::IsHtmlFile(const std::u16string& name)
{
    return ExtensionIsOneOf(name, {u"html", u"htm"});
}

bool CMailClientHost::IsTextOrHtmlFile(const std::u16string& name)
{
    return IsTextFile(name) || IsHtmlFile(name);
}
