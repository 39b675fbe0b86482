/*
 * Checks that a folder list is saved as an XML file and loaded back. Saving writes each entry's
 * name and full path, in order, as attributes of a folder element, and replaces whatever the file
 * held. Loading appends to a vector only the entries whose path, compared without case, is not
 * already there, and sets their id and counts to -1. FindOriginalsFolder returns the index of the
 * entry whose path is equal without case, or -1 if there is none. A missing file loads nothing.
 */
#include "engine/originals_folders.h"

#include "engine_temp_folder.h"
#include "system/text_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

// Id 7 and count 12 are never written to the file, so they tell an entry that was in the vector
// before loading apart from a loaded one, which gets -1.
STR_TREE_ITEM Folder(std::u16string name, std::u16string path)
{
    STR_TREE_ITEM folder;
    folder.Name = std::move(name);
    folder.FullPath = std::move(path);
    folder.FolderId = 7;
    folder.MessageCount = 12;
    return folder;
}

using OriginalsFoldersTest = EngineTempFolder;

} // namespace

TEST_F(OriginalsFoldersTest, RoundTripKeepsOrderAndSpecialCharacters)
{
    const std::u16string path = PathOf("Folders.xml");
    const std::vector<STR_TREE_ITEM> folders = {Folder(u"Inbox", u"/mail/Inbox/"),
                                                Folder(u"Tom & Jerry \"<old>\"", u"/mail/Tom & Jerry/"),
                                                Folder(u"Sent", u"/mail/Sent/")};
    ASSERT_TRUE(SaveOriginalsFolders(path, folders));
    // The name's special characters come out as &amp;, &quot; and &lt;, while > is left as it is.
    EXPECT_EQ(ReadFileToString(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                      "<folders>\r\n"
                                      "\t<head>\r\n"
                                      "\t\t<title>Folders</title>\r\n"
                                      "\t</head>\r\n"
                                      "\t<body>\r\n"
                                      "\t\t<folder Name=\"Inbox\" FullPath=\"/mail/Inbox/\" />\r\n"
                                      "\t\t<folder Name=\"Tom &amp; Jerry &quot;&lt;old>&quot;\" "
                                      "FullPath=\"/mail/Tom &amp; Jerry/\" />\r\n"
                                      "\t\t<folder Name=\"Sent\" FullPath=\"/mail/Sent/\" />\r\n"
                                      "\t</body>\r\n"
                                      "</folders>\r\n");

    std::vector<STR_TREE_ITEM> loaded;
    LoadOriginalsFolders(path, loaded);
    ASSERT_EQ(loaded.size(), 3u);
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].Name, folders[i].Name);
        EXPECT_EQ(loaded[i].FullPath, folders[i].FullPath);
        EXPECT_EQ(loaded[i].FolderId, -1);
        EXPECT_EQ(loaded[i].SubfolderCount, -1);
        EXPECT_EQ(loaded[i].MessageCount, -1);
        EXPECT_EQ(loaded[i].IsScannable, 1);
        EXPECT_EQ(loaded[i].FolderKind, 0);
    }

    // Saving replaces: an empty list leaves an empty body.
    ASSERT_TRUE(SaveOriginalsFolders(path, {}));
    // Loading appends, so the vector is cleared to see what the file alone gives.
    loaded.clear();
    LoadOriginalsFolders(path, loaded);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(OriginalsFoldersTest, LoadFoldsPathsWithoutCaseAndAppends)
{
    const std::u16string path = PathOf("Folders.xml");
    std::ofstream(m_folder / "Folders.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<folders><head><title>Folders</title></head><body>"
           "<folder Name=\"Inbox\" FullPath=\"/mail/Inbox/\"/><folder Name=\"inbox\" FullPath=\"/MAIL/INBOX/\"/>"
           "<folder Name=\"Old\" FullPath=\"/mail/Old/\"/></body></folders>";
    // /mail/old/ matches the file's /mail/Old/ when case is ignored, so the file's entry is
    // dropped and this one stays first with its id 7. The file's inbox entry is dropped the same
    // way, after its Inbox.
    std::vector<STR_TREE_ITEM> folders = {Folder(u"Old", u"/mail/old/")};
    LoadOriginalsFolders(path, folders);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].FolderId, 7);
    EXPECT_EQ(folders[1].FullPath, u"/mail/Inbox/");

    // The match is on the path alone: another name with the path in other case finds index 0, and
    // the same name with another path finds nothing.
    EXPECT_EQ(FindOriginalsFolder(Folder(u"x", u"/MAIL/old/"), folders), 0);
    EXPECT_EQ(FindOriginalsFolder(Folder(u"Old", u"/mail/Older/"), folders), -1);

    folders.clear();
    LoadOriginalsFolders(PathOf("missing.xml"), folders);
    EXPECT_TRUE(folders.empty());

    // A named pipe in the file's place is refused at once (a plain open would wait for a writer).
    ASSERT_EQ(::mkfifo((m_folder / "pipe.xml").c_str(), 0600), 0);
    LoadOriginalsFolders(PathOf("pipe.xml"), folders);
    EXPECT_TRUE(folders.empty());
}

TEST_F(OriginalsFoldersTest, ManyEntriesLoadOnceEach)
{
    // Twenty thousand folders, each listed again in capitals (a look-up per entry against every
    // entry taken before would take a quarter of a minute here).
    std::vector<STR_TREE_ITEM> folders;
    for (int i = 0; i < 20'000; ++i) {
        const std::string name = "folder" + std::to_string(i);
        folders.push_back(Folder(std::u16string(name.begin(), name.end()), u"/mail/" + std::u16string(name.begin(), name.end())));
    }
    for (int i = 0; i < 20'000; ++i)
        folders.push_back(Folder(u"again", u"/MAIL/FOLDER" + folders[static_cast<size_t>(i)].Name.Raw().substr(6)));
    const std::u16string path = PathOf("Folders.xml");
    ASSERT_TRUE(SaveOriginalsFolders(path, folders));
    // /Mail/Folder7 is already present, so the file's folder7 is dropped: 1 + 19,999 entries make
    // 20,000, and folder0 comes second.
    std::vector<STR_TREE_ITEM> loaded = {Folder(u"first", u"/Mail/Folder7")};
    LoadOriginalsFolders(path, loaded);
    ASSERT_EQ(loaded.size(), 20'000u);
    EXPECT_EQ(loaded[0].Name, u"first");
    EXPECT_EQ(loaded[1].FullPath, u"/mail/folder0");
    EXPECT_EQ(loaded.back().FullPath, u"/mail/folder19999");
}
