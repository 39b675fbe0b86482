// A small store folder for the folder tree and the main dialog: account directories with
// their account files, mail folders with message files, the store's folder rows, and the
// application state that names the data files (settings in an INI file of the test).
#pragma once

#include "engine/prvx_app.h"
#include "store/mailstore.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class FolderStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        theApp.m_Settings.m_mode = 1;
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
        theApp.m_strCheckedFile = m_scratch.Text("Checked.lst");

        // Local folders, with a sub-folder, an empty folder and the recovery folder.
        Folder(1, u"Storage Folders", "Storage Folders", true);
        Folder(2, u"Inbox", "Storage Folders/Inbox", true);
        Folder(3, u"Projects", "Storage Folders/Inbox/Projects", true);
        Folder(4, u"Sent Items", "Storage Folders/Sent Items", true);
        Folder(5, u"Recovered Items", "Storage Folders/Recovered Items", true);
        Message("Storage Folders/Inbox", 1);
        Message("Storage Folders/Inbox", 2);
        Message("Storage Folders/Inbox/Projects", 3);
        Message("Storage Folders/Recovered Items", 4);
        m_scratch.Write("store/Storage Folders/Inbox/notes.txt", "not a message\r\n");
        // Feeds: their items are ".rss" files.
        Folder(20, u"Your feeds", "Your feeds", false);
        Folder(21, u"Demo News", "Your feeds/Demo News", false);
        m_scratch.Write("store/Your feeds/Demo News/item-00000001.rss", "feed item\r\n");
        // A POP3 account (kept, named by its account file) and an IMAP account (left out).
        Folder(30, u"", "pop account", false);
        Folder(31, u"Inbox", "pop account/Inbox", false);
        Message("pop account/Inbox", 5);
        // The client writes its account files in UTF-16 with a byte-order mark.
        const std::u16string pop = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<MessageAccount>"
                                   u"<Account_Name type=\"SZ\">Home Mail</Account_Name>"
                                   u"<POP3_Server type=\"SZ\">pop.example.com</POP3_Server></MessageAccount>\r\n";
        std::string bytes = "\xFF\xFE";
        for (char16_t unit : pop) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        m_scratch.Write("store/pop account/account{1}.oeaccount", bytes);
        // A broken account file: the local folders are shown all the same.
        m_scratch.Write("store/Storage Folders/account{9}.oeaccount", "<MessageAccount><Account_Name>");
        Folder(40, u"imap", "imap account", false);
        Folder(41, u"Inbox", "imap account/Inbox", false);
        m_scratch.Write("store/imap account/account{2}.oeaccount",
                        "<?xml version=\"1.0\"?><MessageAccount><Account_Name>Work</Account_Name>"
                        "<IMAP_Server>imap.example.com</IMAP_Server></MessageAccount>");
        // A directory the store's table does not know.
        std::filesystem::create_directories(m_scratch.Native("store/Storage Folders/Stray"));
        theApp.m_MailStore.m_folders = m_rows;
        theApp.m_MailStore.m_storeRoot = StoreFolder();
    }

    void TearDown() override { ResetAppState(); }

    std::u16string StoreFolder() const { return m_scratch.Text("store/"); }
    std::u16string PathOf(const std::string& relative) const { return m_scratch.Text("store/" + relative + "/"); }

    void Folder(int32_t id, const std::u16string& name, const std::string& relative, bool localStore)
    {
        std::filesystem::create_directories(m_scratch.Native("store/" + relative));
        STR_STORE_FOLDER row;
        row.folderId = id;
        row.localStore = localStore ? 1 : 0;
        row.name = name;
        row.directoryPath = PathOf(relative);
        m_rows.push_back(row);
    }

    void Message(const std::string& relative, int number)
    {
        m_scratch.Write("store/" + relative + "/msg-" + std::to_string(number) + ".eml",
                        "Subject: test\r\n\r\nbody\r\n");
    }

    ScratchFolder m_scratch;
    // The emulated system and the user's folders of the test, never the user's real ones.
    const ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
    const ScopedVariable m_configHome{"XDG_CONFIG_HOME", m_scratch.Native("config")};
    std::vector<STR_STORE_FOLDER> m_rows;
};
