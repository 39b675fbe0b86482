// A small mail store for scans: folders with message files, their database rows (read and
// flagged states, priorities), the application state a scan reads, and one scan run with the
// scripted host and actions, its worker served until it is done.
#pragma once

#include "engine/main_thread_calls.h"
#include "engine/prvx_app.h"
#include "engine/scan_driver.h"
#include "scan_fakes.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// Everything compared within each folder: all header fields and attachments by name and content,
// both texts untrimmed, with the standard method.
inline void CompareEverythingWithinEachFolder()
{
    theApp.m_nMethod = 0;
    theApp.m_nHeadersCompare = 0;
    theApp.m_nHeaderCriteria = 2;
    theApp.m_nAttachmentsCompare = 0;
    theApp.m_nAttachmentCriteria = 2;
    theApp.m_nTextPartsCompare = 2;
    theApp.m_bTrimTextLeading = false;
    theApp.m_bTrimTextTrailing = false;
    theApp.m_bCrossFoldersComparison = false;
}

// A message with the usual headers; equal arguments give equal files.
inline std::string FixtureMessage(const std::string& subject, const std::string& body,
                                  const std::string& messageId = "<fixture@example.com>",
                                  const std::string& extraHeaders = "")
{
    std::string text = "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject +
                       "\r\nDate: Tue, 05 Jan 2010 10:00:00 +0000\r\n";
    if (!messageId.empty())
        text += "Message-ID: " + messageId + "\r\n";
    return text + extraHeaders + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n" + body +
           "\r\n";
}

// The error log's lines for a message file whose name carries no id, after its folder and path.
inline const std::string kNoIdLogLines = "Error: Message id cannot be read from the file name.\r\n"
                                         "Undertaken Action: This message will be excluded from comparison.\r\n"
                                         "Possible Cause: The file was put into the mailfolder by hand, not by the "
                                         "mail client.\r\n" +
                                         std::string(30, '-') + "\r\n";

class ScanStoreTest : public ::testing::Test {
protected:
    struct STR_FIXTURE_FOLDER {
        int32_t id;
        std::u16string name;
        std::string relative;  // below the store root, "/" separators
        bool feeds;
    };

    void SetUp() override
    {
        tzset();
        m_store = m_scratch.Path() + "/store";
        std::filesystem::create_directories(m_scratch.Path() + "/temp");
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        theApp.m_Settings.m_mode = 1;  // the settings in an INI file of this test
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
        theApp.m_strErrorsFile = m_scratch.Text("Errors.log");
        theApp.m_strTempFolder = m_scratch.Text("temp");
        theApp.LoadNameLists();  // no files: the default header names
        theApp.m_nScanningSpeed = 2;
        theApp.ApplyScanningSpeed();
        m_messages = MakeMessagesTable();
    }

    void TearDown() override
    {
        if (m_pStore != nullptr)
            m_pStore->Release();
        ResetAppState();
        tzset();
    }

    void AddFolder(int32_t id, const std::u16string& name, const std::string& relative, bool feeds = false)
    {
        m_folders.push_back({id, name, relative, feeds});
        std::filesystem::create_directories(m_store + "/" + relative);
    }

    // A message file of the folder; flags are the store's state bits (0x2 unread, 0x800 flagged),
    // priority the store's (1 high, 3 normal, 5 low).
    void AddMessage(int32_t folderId, uint32_t messageId, const std::string& content, int32_t flags = 0,
                    int32_t priority = 3, const char* prefix = "msg")
    {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%08X.%s", prefix, messageId, FolderOf(folderId).feeds ? "rss" : "eml");
        WriteFile(folderId, name, content);
        AddMessageRow(m_messages, {static_cast<int32_t>(messageId), folderId, flags, priority,
                                   static_cast<int32_t>(content.size()), u"", ""});
    }

    void WriteFile(int32_t folderId, const std::string& name, const std::string& content)
    {
        m_scratch.Write("store/" + FolderOf(folderId).relative + "/" + name, content);
    }

    std::u16string PathOf(int32_t folderId, uint32_t messageId, const char* prefix = "msg")
    {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%08X.%s", prefix, messageId, FolderOf(folderId).feeds ? "rss" : "eml");
        return ScratchFolder::Utf16(m_store + "/" + FolderOf(folderId).relative + "/" + name);
    }

    const STR_FIXTURE_FOLDER& FolderOf(int32_t folderId) const
    {
        for (const STR_FIXTURE_FOLDER& folder : m_folders)
            if (folder.id == folderId)
                return folder;
        static const STR_FIXTURE_FOLDER none{0, u"", "", false};
        return none;
    }

    // Writes the database and opens the store interface.
    void OpenStore()
    {
        STR_ESE_TABLE folders = MakeFoldersTable();
        AddFolderRow(folders, {1, u"Storage Folders", u"Storage Folders", u"Local Store", 0});
        for (const STR_FIXTURE_FOLDER& folder : m_folders) {
            std::u16string stored = ScratchFolder::Utf16(folder.relative);
            for (char16_t& c : stored)
                if (c == u'/')
                    c = u'\\';
            AddFolderRow(folders, {folder.id, folder.name, stored, u"Local Store", 1});
        }
        STR_ESE_DATABASE database;
        database.tables = {folders, m_messages};
        std::string error;
        ASSERT_TRUE(WriteEseDatabase(m_store + "/Mail.MSMessageStore", database, &error)) << error;
        ASSERT_EQ(CreateStoreNamespaceAt(m_store, &m_pStore), S_OK);
        ASSERT_EQ(m_pStore->Initialize(nullptr, 0), S_OK);
    }

    // The scan list entry of a folder: its directory and the number of ".eml" files in it.
    STR_TREE_ITEM TreeItem(int32_t folderId)
    {
        const STR_FIXTURE_FOLDER& folder = FolderOf(folderId);
        STR_TREE_ITEM item;
        item.FullPath = ScratchFolder::Utf16(m_store + "/" + folder.relative + "/");
        item.Name = folder.name;
        item.FolderId = folder.id;
        item.FolderKind = folder.feeds ? 2 : 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_store + "/" + folder.relative))
            if (entry.path().extension() == ".eml")
                ++item.MessageCount;
        return item;
    }

    // One scan of the folders, in this order; the worker is served until it is done.
    void Scan(const std::vector<int32_t>& folderIds, int32_t action = ActionDisplay)
    {
        ScanWith(m_driver, folderIds, action);
    }

    // The same with a driver of the test's own (other duplicate actions).
    void ScanWith(CScanDriver& driver, const std::vector<int32_t>& folderIds, int32_t action)
    {
        if (m_pStore == nullptr)
            OpenStore();
        driver.m_ScanList.clear();
        driver.m_nTotalMessages = 0;
        for (int32_t id : folderIds) {
            driver.m_ScanList.push_back(TreeItem(id));
            driver.m_nTotalMessages += driver.m_ScanList.back().MessageCount;
        }
        driver.m_pStore = m_pStore;
        driver.m_nAction = action;
        theApp.m_bScanning = true;
        theApp.m_bStop = false;
        theApp.m_bPause = false;
        driver.ScanFolders();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!driver.m_pResults->IsFinished() && std::chrono::steady_clock::now() < limit)
            m_queue.WaitAndPump(10);
        ASSERT_TRUE(driver.m_pResults->IsFinished());
        m_queue.PumpPending();
    }

    // "duplicate -> original" of each duplicate, in the order found.
    std::vector<std::pair<std::u16string, std::u16string>> Pairs() const { return PairsOf(m_driver); }

    static std::vector<std::pair<std::u16string, std::u16string>> PairsOf(const CScanDriver& driver)
    {
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        for (const STR_FILE_ITEM& item : driver.m_pResults->m_Duplicates)
            pairs.emplace_back(item.FilePath.Raw(), item.OriginalFilePath.Raw());
        return pairs;
    }

    std::string ErrorsLog() const { return m_scratch.Read("Errors.log"); }

    ScopedVariable m_timeZone{"TZ", "UTC"};
    ScratchFolder m_scratch;
    std::string m_store;
    std::vector<STR_FIXTURE_FOLDER> m_folders;
    STR_ESE_TABLE m_messages;
    IStoreNamespace* m_pStore = nullptr;
    CMainThreadQueue m_queue;
    CScriptedHost m_host;
    CScriptedActions m_actions;
    CScanDriver m_driver{m_host, m_queue, m_actions};
};
