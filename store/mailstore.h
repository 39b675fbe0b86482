// The program's contact with the installed mail client outside its store interface: where the
// client and its store are, whether it runs and suits this program, closing its message
// windows, and the store's folder table read from the store database.
#pragma once

#include "platform/jet.h"

#include <cstdint>
#include <string>
#include <vector>

class IMailStoreServices;

// One row of the store's "Folders" table.
struct STR_STORE_FOLDER
{
    int32_t folderId = 0;
    uint8_t localStore = 0; // 1 when the account id is "Local Store"
    std::u16string name;
    std::u16string directoryName; // last component of the directory path
    std::u16string directoryPath; // absolute, native separators, ending in one "/"
};

// One row of the store's "Messages" table.
struct STR_STORE_MESSAGE
{
    int32_t messageId = 0;
    int32_t folderId = 0;
    int32_t flags = 0;
    int32_t priority = 3;
    int32_t size = 0;
    std::u16string subject;
    std::string internetMessageId; // the Message-ID header's text, as bytes
};

class CMailStore
{
  public:
    // The services default to the process's; tests pass a fake.
    explicit CMailStore(IMailStoreServices* services = nullptr);
    ~CMailStore();
    CMailStore(const CMailStore&) = delete;
    CMailStore& operator=(const CMailStore&) = delete;

    void Init();
    std::u16string FindClientExe();
    bool IsClientRunning();
    bool IsClientSameBitness();
    void CloseMessageWindows();
    void StartClient(bool wait);
    void CloseClient();
    // 0 reads the "Folders" table into the folder records, any other value the "Messages" table.
    void ReadDatabase(int table);
    static std::u16string JetErrorName(JET_ERR error);
    // The id of the first folder record whose directory path equals the path without regard to
    // case, copied to folder; 0 when there is none (folder is then untouched).
    int32_t FindFolderByPath(const std::u16string& path, STR_STORE_FOLDER& folder) const;

    // Tries of CloseMessageWindows before it gives up on a window that does not close.
    static constexpr int kCloseMessageWindowTries = 10;

    std::u16string m_clientExePath;
    std::u16string m_storeRoot;
    std::u16string m_databasePath;
    std::vector<STR_STORE_FOLDER> m_folders;
    std::vector<STR_STORE_MESSAGE> m_messages;
    uint8_t m_initialised = 0;

  private:
    void ReadFolderRow(JET_SESID sesid, JET_TABLEID tableid);
    void ReadMessageRow(JET_SESID sesid, JET_TABLEID tableid);
    void Report(const char* label, JET_ERR error);

    IMailStoreServices* m_services;
};

// The directory path of a "Folders" row: the stored path with "\" made "/", leading dots and
// separators removed, under the store root, ending in one "/".
std::u16string MakeStoreFolderPath(const std::u16string& storeRoot, const std::u16string& storedPath);
