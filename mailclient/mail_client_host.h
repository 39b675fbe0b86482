// The mail client's service object: its plug-in libraries, the code pages and voices it offers,
// stationery lookup and file-type tests, and (in their own files) the filter rules and their
// file, the hand-over of command lines to the client, mailbox separator conversion and the
// Dublin Core readers of feeds.
#pragma once

#include "mailclient/client_handover.h"
#include "mailclient/mail_filters.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CXmlElement;

struct STR_CODE_PAGE {
    int32_t codePage = 0;
    std::u16string charsetName;
    std::u16string description;
    uint8_t gdiCharset = 0;
};

struct STR_VOICE {
    std::u16string description;
    std::u16string tokenId;
    uint16_t primaryLanguage = 0; // the language id's low 10 bits
};

// The fields of a feed channel and of a feed item that the Dublin Core readers fill.
struct STR_FEED_CHANNEL {
    std::u16string dateText;
    std::u16string author;
    std::u16string title;
    std::u16string description;
    std::u16string identifier;
};

struct STR_FEED_ITEM {
    std::u16string title;
    std::u16string description;
    std::u16string contributor;
    std::u16string author;
};

// Loading plug-in libraries. The real loader opens only libraries that lie directly in this
// program's own folder; tests install a fake.
class IPluginLoader {
public:
    virtual ~IPluginLoader() = default;
    // A module handle; null when the library cannot (or may not) be loaded.
    virtual void* Load(const std::u16string& path) = 0;
    virtual void* Resolve(void* module, const char* name) = 0;
    virtual void Free(void* module) = 0;
};

// The loader of this process: the real one unless a test installed another.
IPluginLoader& GetPluginLoader();
// Installs a loader (tests); null restores the real one. Returns the previous override.
std::shared_ptr<IPluginLoader> SetPluginLoader(std::shared_ptr<IPluginLoader> loader);

class CMailClientHost {
public:
    using FinishFunction = void (*)();

    CMailClientHost() = default;
    ~CMailClientHost() = default;
    CMailClientHost(const CMailClientHost&) = delete;
    CMailClientHost& operator=(const CMailClientHost&) = delete;

    // --- Plug-ins, code pages, voices, stationery, file types -------------------------------

    // Loads "Outlook.dll", "Viewer.dll" and "TavrinBar.dll" from the folder (ending in "/") and
    // resolves their entry points; a library that does not load is skipped.
    void LoadPlugins(const std::u16string& folder);
    // Calls the finish entry points and frees the libraries; a second call does nothing.
    void UnloadPlugins();
    // The main or the viewer plug-in's path, compared without case.
    bool IsPluginPath(const std::u16string& path) const;
    // Appends the client's 31 code pages and sorts the whole list by description.
    void LoadCodePages();
    // Appends the installed voices (registry tokens under
    // "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Speech\Voices\Tokens").
    void LoadVoices(bool initializeCom);
    // The "X-Stationery-Id" of the first "*.sta" file of the folder whose title is the name
    // (without case); 0 without the header, -1 when no file matches.
    static int32_t GetStationeryId(const std::u16string& folder, const std::u16string& name);
    static bool IsTextFile(const std::u16string& name);
    static bool IsHtmlFile(const std::u16string& name);
    static bool IsTextOrHtmlFile(const std::u16string& name);

    // --- Filter rules ------------------------------------------------------------------------

    static int32_t ParseCriterionName(const std::u16string& name);
    static std::u16string GetCriterionName(int32_t kind);
    // Always empty: the condition texts exist only inside DescribeCriterion.
    static std::u16string GetConjunctionText(int32_t conjunction);
    static std::u16string GetStatusName(int32_t status);
    static std::u16string GetAgeCategoryName(int32_t category);
    static bool IsTextCriterion(int32_t kind, bool summary);
    static bool IsZeroOrOne(int32_t value);
    static bool GetBodySearchText(const STR_MAIL_FILTER& rule, std::u16string& text);
    static void DescribeCriterion(STR_MAIL_CRITERION& criterion, bool wholeWord);
    static void DescribeActions(STR_MAIL_FILTER& rule);
    static int FindMailFilterById(const std::vector<STR_MAIL_FILTER>& rules, uint32_t id, STR_MAIL_FILTER& rule);

    // Appends the rules of the file; a file that cannot be read adds nothing.
    static void LoadMailFilters(const std::u16string& path, std::vector<STR_MAIL_FILTER>& rules);
    static bool SaveMailFilters(const std::vector<STR_MAIL_FILTER>& rules, const std::u16string& path);

    // --- Hand-over to the client and its importer ------------------------------------------

    // The client's executable as registered; empty when it cannot be read.
    static std::u16string GetClientCommand();
    static void SendMessageCommand(const std::u16string& path, int32_t kind, int32_t mode);
    static void SendToClient(const std::u16string& line, int32_t mode, uintptr_t owner, bool activate);
    static void SendToImporter(const std::u16string& line, int32_t mode, uintptr_t owner, bool activate);

    // --- Mailbox separators ----------------------------------------------------------------
    // Lines end at LF, CR LF or a CR alone; the target's lines end with CR LF.

    static void ConvertMboxSeparators(const std::u16string& source, const std::u16string& target);
    static void ConvertPlaceholderSenderMbox(const std::u16string& source, const std::u16string& target);

    // --- Dublin Core metadata of feeds ------------------------------------------------------

    // Fill empty fields from the "dc:" children of the element; the item's time is replaced
    // whenever "dc:date" exists.
    static void ReadDublinCoreItem(const CXmlElement& element, STR_FEED_ITEM& item, int32_t& time);
    static void ReadDublinCoreChannel(const CXmlElement& element, STR_FEED_CHANNEL& channel);

    // --- State, read by tests ----------------------------------------------------------------

    const std::u16string& MainPluginPath() const { return m_mainPluginPath; }
    const std::u16string& ViewerPluginPath() const { return m_viewerPluginPath; }
    const std::u16string& BarPluginPath() const { return m_barPluginPath; }
    bool IsMainPluginLoaded() const { return m_mainPlugin != nullptr; }
    bool IsViewerPluginLoaded() const { return m_viewerPlugin != nullptr; }
    bool IsBarPluginLoaded() const { return m_barPlugin != nullptr; }
    void* EntryPoint(const char* name) const;
    const std::vector<STR_CODE_PAGE>& CodePages() const { return m_codePages; }
    const std::vector<STR_VOICE>& Voices() const { return m_voices; }

private:
    std::u16string m_mainPluginPath;
    std::u16string m_viewerPluginPath;
    std::u16string m_barPluginPath;
    void* m_mainPlugin = nullptr;
    void* m_viewerPlugin = nullptr;
    void* m_barPlugin = nullptr;
    void* m_expInitialize = nullptr;
    void* m_expFilterReport = nullptr;
    void* m_expOnMessagesTransferred = nullptr;
    void* m_expConfigure = nullptr;
    FinishFunction m_expFinish = nullptr;
    void* m_extViewMessageFileW = nullptr;
    void* m_extViewMessageRaw = nullptr;
    FinishFunction m_extFinish = nullptr;
    void* m_expAddTaskbarJumpList = nullptr;
    std::vector<STR_CODE_PAGE> m_codePages;
    std::vector<STR_VOICE> m_voices;
};
