/*
 * Checks the mail client host against a fake plugin loader, a scratch registry and scratch
 * folders. FakeLoader stands in for the platform loader for the length of one test through
 * ScopedLoader. It hands out its own map keys as module handles and resolves names to two test
 * addresses, so loading, entry-point lookup and unloading can run without real libraries. The
 * other tests cover the code-page and voice lists, which each load appends to, stationery Ids read
 * from .sta files in a folder, and the extension checks for text and HTML names.
 */
#include "mailclient/mail_client_host.h"

#include "platform/registry.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratchroot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts calls made through the finish entry point. It lives for the whole test program, so a test
// that checks it sets it to 0 first.
int g_finishCalls = 0;
void CountFinish() { ++g_finishCalls; }

// Loads the libraries it was told about and resolves the names it was told about.
class FakeLoader : public IPluginLoader {
public:
    // A path missing from this map fails to load. A path that is present loads even with an empty
    // set, and then exports nothing.
    std::map<std::u16string, std::set<std::string>> libraries; // path -> exported names
    // These record each path loaded and each handle freed, so a test can count frees after
    // unloading.
    std::vector<std::u16string> loaded;
    std::vector<void*> freed;

    // The address of the map's own key serves as the module handle. It differs for each path and
    // stays valid while the entry is in the map, and Resolve and Free get it back unchanged.
    void* Load(const std::u16string& path) override
    {
        const auto found = libraries.find(path);
        if (found == libraries.end())
            return nullptr;
        loaded.push_back(path);
        return const_cast<std::u16string*>(&found->first);
    }
    void* Resolve(void* module, const char* name) override
    {
        // Turns the handle back into its path. at throws if the handle did not come from Load.
        const auto& names = libraries.at(*static_cast<std::u16string*>(module));
        if (!names.count(name))
            return nullptr;
        const std::string entry = name;
        // Both finish names resolve to CountFinish, so the host's call can be counted. Any other
        // exported name gets a non-null data address, which the tests only compare with null.
        return entry == "expFinish" || entry == "extFinish" ? reinterpret_cast<void*>(&CountFinish)
                                                            : reinterpret_cast<void*>(&g_finishCalls);
    }
    void Free(void* module) override { freed.push_back(module); }
};

// Installs a loader for the scope of a test and puts back the one SetPluginLoader returned, so
// later tests see the previous loader again.
class ScopedLoader {
public:
    explicit ScopedLoader(std::shared_ptr<IPluginLoader> loader) : m_previous(SetPluginLoader(std::move(loader))) {}
    ~ScopedLoader() { SetPluginLoader(m_previous); }

private:
    std::shared_ptr<IPluginLoader> m_previous;
};

void SetString(HKEY root, const std::u16string& path, const std::u16string& name, const std::u16string& value)
{
    HKEY key{};
    // ASSERT_EQ inside a void helper returns only from the helper, not from the calling test.
    ASSERT_EQ(RegCreateKeyW(root, path.c_str(), &key), ERROR_SUCCESS);
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.c_str());
    // The byte size counts the UTF-16 terminator: "409;9" is 5 characters, (5 + 1) * 2 = 12 bytes.
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), REG_SZ, bytes, static_cast<uint32_t>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace

TEST(MailClientHost, LoadsThePluginsItFindsAndFinishesThemOnce)
{
    auto loader = std::make_shared<FakeLoader>();
    // Exports every exp name the test looks up. extFinish is absent, so EntryPoint must give null
    // for it.
    loader->libraries[u"/client/Outlook.dll"] = {"expInitialize", "expFilterReport", "expOnMessagesTransferred",
                                                 "expConfigure", "expFinish"};
    // The bar library still counts as loaded although it exports none of the known names.
    loader->libraries[u"/client/TavrinBar.dll"] = {}; // loads, exports nothing we know
    ScopedLoader scoped(loader);
    g_finishCalls = 0;

    CMailClientHost host;
    host.LoadPlugins(u"/client/");
    EXPECT_TRUE(host.IsMainPluginLoaded());
    EXPECT_FALSE(host.IsViewerPluginLoaded());
    EXPECT_TRUE(host.IsBarPluginLoaded());
    for (const char* name : {"expInitialize", "expFilterReport", "expOnMessagesTransferred", "expConfigure", "expFinish"})
        EXPECT_NE(host.EntryPoint(name), nullptr) << name;
    EXPECT_EQ(host.EntryPoint("extFinish"), nullptr);
    EXPECT_EQ(host.EntryPoint("expAddTaskbarJumpList"), nullptr);

    // IsPluginPath is expected to match the known plugin file names in any letter case, including
    // the viewer that never loaded. It must not match the bar library, an unknown name or an empty
    // path.
    const std::pair<std::u16string, bool> paths[] = {
        {u"/client/Outlook.dll", true}, {u"/CLIENT/outlook.DLL", true}, {u"/client/Viewer.dll", true},
        {u"/client/TavrinBar.dll", false}, {u"/client/Other.dll", false}, {u"", false}};
    for (const auto& [path, expected] : paths)
        EXPECT_EQ(host.IsPluginPath(path), expected);

    // Unloading calls the finish entry once and frees both loaded handles. A second call finds
    // nothing left to finish or free.
    host.UnloadPlugins();
    EXPECT_EQ(g_finishCalls, 1);
    EXPECT_EQ(loader->freed.size(), 2u);
    host.UnloadPlugins(); // nothing is freed twice
    EXPECT_EQ(g_finishCalls, 1);
    EXPECT_EQ(loader->freed.size(), 2u);
    EXPECT_FALSE(host.IsMainPluginLoaded());
}

// No ScopedLoader here, so the real loader is used. A file that is not a library gives no main
// plugin, and a library outside the program folder loads as null.
TEST(MailClientHost, TheRealLoaderOpensNothingOutsideTheProgramFolder)
{
    ScratchFolder folder;
    folder.Write("Outlook.dll", "not a library");
    CMailClientHost host;
    host.LoadPlugins(folder.Text() + u"/");
    EXPECT_FALSE(host.IsMainPluginLoaded());
    EXPECT_EQ(GetPluginLoader().Load(u"/usr/lib/x86_64-linux-gnu/libc.so.6"), nullptr);
}

// Each call appends the same 31 entries, so two calls give 62 with every code page twice. The
// comparator upper-cases a to z before comparing, so the expected order ignores ASCII letter case
// only.
TEST(MailClientHost, CodePagesAppendAndSortByDescription)
{
    CMailClientHost host;
    host.LoadCodePages();
    ASSERT_EQ(host.CodePages().size(), 31u);
    host.LoadCodePages();
    ASSERT_EQ(host.CodePages().size(), 62u);
    std::map<int, int> counts;
    for (const STR_CODE_PAGE& entry : host.CodePages()) {
        ++counts[entry.codePage];
        EXPECT_FALSE(entry.description.empty()) << entry.codePage;
    }
    EXPECT_EQ(counts.size(), 31u);
    EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](const auto& count) { return count.second == 2; }));
    EXPECT_TRUE(std::is_sorted(host.CodePages().begin(), host.CodePages().end(),
                               [](const STR_CODE_PAGE& a, const STR_CODE_PAGE& b) {
                                   std::u16string x = a.description, y = b.description;
                                   for (auto* text : {&x, &y})
                                       for (char16_t& c : *text)
                                           if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
                                   return x < y;
                               }));
}

// Tokens are read in key order A, B, C, D. A and B are listed. C has a description but no Language
// value, and reading stops there, so D is never listed.
TEST(MailClientHost, VoicesComeFromTheRegistryTokensUntilOneHasNoLanguage)
{
    ScratchPlatformRoot root;
    const std::u16string tokens = u"SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\";
    SetString(HKEY_LOCAL_MACHINE, tokens + u"A_Voice", u"", u"Anna");
    SetString(HKEY_LOCAL_MACHINE, tokens + u"A_Voice\\Attributes", u"Language", u"409;9");
    SetString(HKEY_LOCAL_MACHINE, tokens + u"B_Voice\\Attributes", u"Language", u"411"); // no description
    SetString(HKEY_LOCAL_MACHINE, tokens + u"C_Voice", u"", u"Broken");                 // no language
    SetString(HKEY_LOCAL_MACHINE, tokens + u"D_Voice", u"", u"Never reached");
    SetString(HKEY_LOCAL_MACHINE, tokens + u"D_Voice\\Attributes", u"Language", u"407");

    CMailClientHost host;
    host.LoadVoices(true);
    ASSERT_EQ(host.Voices().size(), 2u);
    EXPECT_EQ(host.Voices()[0].description, u"Anna");
    // The expected languages are the low 10 bits of the stored values: 0x409 gives 0x009 and 0x411
    // gives 0x011.
    EXPECT_EQ(host.Voices()[0].primaryLanguage, 0x009);
    EXPECT_EQ(host.Voices()[0].tokenId, u"HKEY_LOCAL_MACHINE\\" + tokens + u"A_Voice");
    EXPECT_EQ(host.Voices()[1].description, u"");
    EXPECT_EQ(host.Voices()[1].primaryLanguage, 0x011);
    // A second load appends to the list instead of replacing it: 2 entries, then 4.
    host.LoadVoices(false);
    EXPECT_EQ(host.Voices().size(), 4u); // the list only grows
}

// GetStationeryId matches the .sta name case-insensitively and reads X-Stationery-Id with its
// sign. The result is 0 when the header is absent, and -1 when there is no .sta file of that name
// or no folder.
TEST(MailClientHost, StationeryIdsAndFileTypes)
{
    ScratchFolder folder;
    folder.Write("BIRTHDAY.sta", "X-Stationery-Id: 42\r\nSubject: cake\r\n\r\nbody\r\n");
    folder.Write("Plain.sta", "Subject: none\r\n\r\nbody\r\n");
    folder.Write("Negative.sta", "X-Stationery-Id: -7\r\n\r\n");
    folder.Write("Other.txt", "X-Stationery-Id: 9\r\n\r\n");
    const std::u16string path = folder.Text() + u"/";
    EXPECT_EQ(CMailClientHost::GetStationeryId(path, u"Birthday"), 42);
    EXPECT_EQ(CMailClientHost::GetStationeryId(path, u"plain"), 0);
    EXPECT_EQ(CMailClientHost::GetStationeryId(path, u"Negative"), -7);
    EXPECT_EQ(CMailClientHost::GetStationeryId(path, u"Other"), -1);
    EXPECT_EQ(CMailClientHost::GetStationeryId(path + u"missing/", u"Birthday"), -1);

    struct Case {
        const char16_t* name;
        bool text;
        bool html;
    };
    // Only the last extension counts, in any case, so notes.txt.gz is neither. A bare "txt" or
    // "html" with no dot is neither.
    const Case cases[] = {{u"NOTES.TXT", true, false}, {u"a.ini", true, false},  {u"list.csv", true, false},
                          {u"notes.txt.gz", false, false}, {u"page.HTM", false, true}, {u"page.html", false, true},
                          {u"html", false, false},        {u"txt", false, false},      {u"", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CMailClientHost::IsTextFile(c.name), c.text) << std::string(c.name, c.name + 3);
        EXPECT_EQ(CMailClientHost::IsHtmlFile(c.name), c.html);
        EXPECT_EQ(CMailClientHost::IsTextOrHtmlFile(c.name), c.text || c.html);
    }
}
