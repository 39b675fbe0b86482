// The demo store tool, run as a user runs it: the environment it makes is what start-up and the
// store interface read, its messages are the same on every run, and it holds duplicates.
#include "platform/storecom/storecom.h"
#include "store/mailstore.h"
#include "support/file_text.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"
#include "text/base64.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>


namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
    return files;
}

std::string MessageIdField(const std::string& message)
{
    std::size_t at = message.find("\r\nMessage-ID: ");
    return at == std::string::npos ? std::string() : message.substr(at + 14, message.find("\r\n", at + 14) - at - 14);
}

std::string WithoutReceived(const std::string& message)
{
    std::size_t from = message.find("From: ");
    return from == std::string::npos ? message : message.substr(from);
}

// The decoded bodies of a message's image/png parts (base64 up to the part's first empty line).
std::vector<std::string> PictureParts(const std::string& message)
{
    std::vector<std::string> pictures;
    for (std::size_t at = message.find("Content-Type: image/png"); at != std::string::npos;
         at = message.find("Content-Type: image/png", at + 1)) {
        std::size_t body = message.find("\r\n\r\n", at);
        if (body == std::string::npos)
            break;
        body += 4;
        std::size_t end = message.find("\r\n\r\n", body);
        std::string text = message.substr(body, (end == std::string::npos ? message.size() : end) - body);
        std::string bytes;
        Base64DecodeToString(text.data(), text.size(), bytes);
        pictures.push_back(bytes);
    }
    return pictures;
}

uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// What is wrong with a 1x1 true-colour PNG, or "" when it decodes: the signature, every chunk's
// CRC, the header, and the image data inflated (its Adler-32 checked) to one filtered scan line.
std::string PngFault(const std::string& png)
{
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        return "no PNG signature";
    std::string header, data;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        if (at + 12 > png.size())
            return "a chunk runs past the end";
        const uint32_t length = BigEndian32(png, at);
        if (length > png.size() - at - 12)
            return "a chunk runs past the end";
        const std::string type = png.substr(at + 4, 4);
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != BigEndian32(png, at + 8 + length))
            return "the CRC of " + type + " does not hold";
        const std::string content = png.substr(at + 8, length);
        if (type == "IHDR")
            header = content;
        else if (type == "IDAT")
            data += content;
        ended = type == "IEND";
        at += 12 + length;
        if (ended && at != png.size())
            return "bytes after IEND";
    }
    if (header != std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13))
        return "not a 1x1 8-bit true-colour header";
    Bytef row[16];
    uLongf rowSize = sizeof row;
    const int inflated = uncompress(row, &rowSize, reinterpret_cast<const Bytef*>(data.data()), data.size());
    if (inflated != Z_OK)
        return "the image data does not inflate (zlib " + std::to_string(inflated) + ")";
    if (rowSize != 4 || row[0] != 0)
        return "the image data is not one unfiltered line of one pixel";
    return "";
}

TEST(DemoToolTest, EveryPictureInAFreshStoreDecodes)
{
    ScratchPlatformRoot root;
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root.Path()}, output), 0) << output;
    std::set<std::string> colours;
    for (const auto& [path, bytes] : FilesBelow(root.Path() + "/Windows Live Mail")) {
        if (path.find(".eml") == std::string::npos)
            continue;
        for (const std::string& png : PictureParts(bytes)) {
            EXPECT_EQ(PngFault(png), "") << path;
            colours.insert(png);
        }
    }
    // Attachments and inline pictures of several colours.
    EXPECT_GT(colours.size(), 5u);
}

TEST(DemoToolTest, MakesAStoreThatStartUpAndTheStoreInterfaceRead)
{
    ScratchPlatformRoot root;
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root.Path()}, output), 0) << output;

    CMailStore mailStore;
    mailStore.ReadDatabase(0);
    EXPECT_EQ(mailStore.m_storeRoot, NarrowToWide(root.Path() + "/Windows Live Mail/", 65001, 65001));
    EXPECT_TRUE(fs::exists(WideToNarrow(mailStore.m_clientExePath, 65001, 65001)));
    EXPECT_TRUE(mailStore.IsClientSameBitness());
    std::set<std::u16string> names;
    for (const STR_STORE_FOLDER& folder : mailStore.m_folders)
        names.insert(folder.name);
    for (const char16_t* name : {u"Inbox", u"Sent Items", u"Drafts", u"Deleted Items", u"Junk E-mail", u"Projects",
                                 u"Your feeds", u"Demo News"})
        EXPECT_EQ(names.count(name), 1u) << WideToNarrow(name, 65001, 65001);
    EXPECT_EQ(names.count(u"Old Archive"), 0u); // a directory without a database row

    // Every message file of every folder gives its properties through the store interface.
    IStoreNamespace* store = nullptr;
    ASSERT_EQ(CreateStoreNamespace(&store), S_OK);
    ASSERT_EQ(store->Initialize(nullptr, 0), S_OK);
    std::size_t total = 0, unread = 0, high = 0;
    for (const STR_STORE_FOLDER& folder : mailStore.m_folders) {
        IStoreFolder* storeFolder = nullptr;
        ASSERT_EQ(store->OpenFolder(static_cast<STOREFOLDERID>(folder.folderId), 0, &storeFolder), S_OK);
        for (const auto& entry : fs::directory_iterator(WideToNarrow(folder.directoryPath, 65001, 65001))) {
            std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.find('-') == std::string::npos)
                continue;
            MESSAGEID id = static_cast<MESSAGEID>(std::stoul(name.substr(name.find('-') + 1, 8), nullptr, 16));
            MESSAGEPROPS props;
            props.cbSize = kMessagePropsSize;
            ASSERT_EQ(storeFolder->GetMessageProps(id, 0, &props), S_OK) << name;
            EXPECT_NE(std::string(props.pszDisplayFrom), "") << name;
            EXPECT_NE(std::string(props.pszNormalSubject), "") << name;
            EXPECT_NE(props.ftSent.dwHighDateTime, 0u) << name;
            ++total;
            unread += (props.dwState & MSG_UNREAD) != 0;
            high += props.priority == IMSG_PRI_HIGH;
            storeFolder->FreeMessageProps(&props);
        }
        storeFolder->Release();
    }
    store->Release();
    EXPECT_GT(total, 300u);
    EXPECT_GT(unread, 20u);
    EXPECT_GT(high, 5u);

    // The duplicate groups: copies in one folder and across folders, copies that differ only in
    // their Received fields, one Message-Id with two bodies, one body under two Message-Ids.
    const fs::path storeRoot = root.Path() + "/Windows Live Mail";
    std::map<std::string, std::vector<std::string>> byContent;
    std::map<std::string, std::set<std::string>> tailsById, contentsByTail, idsByBody;
    for (const auto& [path, bytes] : FilesBelow(storeRoot)) {
        if (path.find(".eml") == std::string::npos)
            continue;
        byContent[bytes].push_back(path);
        tailsById[MessageIdField(bytes)].insert(WithoutReceived(bytes));
        contentsByTail[WithoutReceived(bytes)].insert(bytes);
        idsByBody[bytes.substr(bytes.find("\r\n\r\n"))].insert(MessageIdField(bytes));
    }
    int sameFolder = 0, acrossFolders = 0;
    for (const auto& [bytes, paths] : byContent)
        for (std::size_t i = 1; i < paths.size(); ++i)
            (fs::path(paths[i]).parent_path() == fs::path(paths[0]).parent_path() ? sameFolder : acrossFolders)++;
    EXPECT_GE(sameFolder, 10);
    EXPECT_GE(acrossFolders, 10);
    auto groupsOfMany = [](const std::map<std::string, std::set<std::string>>& groups) {
        int count = 0;
        for (const auto& [key, members] : groups)
            count += members.size() > 1;
        return count;
    };
    EXPECT_GE(groupsOfMany(contentsByTail), 5); // only the Received fields differ
    EXPECT_GE(groupsOfMany(tailsById), 5);      // one Message-Id, other bodies
    EXPECT_GE(groupsOfMany(idsByBody), 5);      // one body, other Message-Ids

    // esedbinfo, where installed, reads the database.
    if (fs::exists("/usr/bin/esedbinfo")) {
        EXPECT_EQ(RunProgram("/usr/bin/esedbinfo", {(storeRoot / "Mail.MSMessageStore").string()}, output), 0);
        EXPECT_NE(output.find("Folders"), std::string::npos);
        EXPECT_NE(output.find("Messages"), std::string::npos);
    }

    // The developer's dump shows the folders and their counts.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-storedump"), {root.Path()}, output), 0);
    EXPECT_NE(output.find("Folder records: 9\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\tInbox\t"), std::string::npos) << output;
    EXPECT_NE(output.find("Demo News"), std::string::npos) << output;

    // A second run leaves the store alone.
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root.Path()}, output), 1);

    // One changed byte in the catalog: no folders, and the dump says why.
    {
        std::fstream database(storeRoot / "Mail.MSMessageStore", std::ios::in | std::ios::out | std::ios::binary);
        char byte = 0;
        database.seekg(5 * 8192 + 100);
        database.get(byte);
        database.seekp(5 * 8192 + 100);
        database.put(static_cast<char>(byte ^ 0x01));
    }
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-storedump"), {root.Path()}, output), 0);
    EXPECT_NE(output.find("Folder records: 0"), std::string::npos) << output;
    EXPECT_NE(output.find("Database: damaged: a page checksum does not hold"), std::string::npos) << output;
}

TEST(DemoToolTest, IsTheSameOnEveryRunAndImportsFoldersOfMessageFiles)
{
    ScratchFolder folder;
    const std::string messages = folder.Path() + "/messages";
    fs::create_directories(messages);
    std::ofstream(messages + "/one.eml", std::ios::binary) << "From: a@x\r\nSubject: One\r\n\r\nBody\r\n";
    std::ofstream(messages + "/Two.EML", std::ios::binary) << "From: b@x\r\nSubject: Two\r\n\r\nBody\r\n";
    std::ofstream(messages + "/skip.txt", std::ios::binary) << "not a message";

    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {folder.Path() + "/first", "--import", "Mine=" + messages}, output), 0);
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {folder.Path() + "/second"}, output), 0);
    auto first = FilesBelow(folder.Path() + "/first/Windows Live Mail/Storage Folders/Inbox");
    auto second = FilesBelow(folder.Path() + "/second/Windows Live Mail/Storage Folders/Inbox");
    EXPECT_EQ(first, second);

    auto imported = FilesBelow(folder.Path() + "/first/Windows Live Mail/Storage Folders/Mine");
    ASSERT_EQ(imported.size(), 2u);
    std::set<std::string> bodies;
    for (const auto& [name, bytes] : imported) {
        EXPECT_EQ(name.find("msg-"), 0u) << name;
        bodies.insert(bytes);
    }
    EXPECT_EQ(bodies.count("From: a@x\r\nSubject: One\r\n\r\nBody\r\n"), 1u);

    ScratchPlatformRoot root;
    ::setenv("PRVX_PLATFORM_ROOT", (folder.Path() + "/first").c_str(), 1);
    CMailStore mailStore;
    mailStore.ReadDatabase(0);
    STR_STORE_FOLDER mine;
    EXPECT_NE(mailStore.FindFolderByPath(NarrowToWide(folder.Path() + "/first/Windows Live Mail/Storage Folders/Mine/",
                                                      65001, 65001),
                                         mine),
              0);
    EXPECT_EQ(mine.name, u"Mine");

    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {folder.Path() + "/third", "--import", "../x=" + messages}, output), 1);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {folder.Path() + "/fourth", "--import", "Mine=" + folder.Path() + "/none"},
                  output),
              1);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {}, output), 2);
}

// The store is written as the messages are read, one at a time: an import that cannot write one
// of them ends with an error and takes away what it wrote, so that the next run makes the store
// anew instead of finding half of one. The limit on the size of a file the program may write
// (with its signal ignored, so that the write fails) stands for a full disk.
TEST(DemoToolTest, AnImportThatCannotBeWrittenWholeLeavesNoStoreBehind)
{
    ScratchFolder folder;
    const std::string messages = folder.Path() + "/messages";
    fs::create_directories(messages);
    std::ofstream(messages + "/a-small.eml", std::ios::binary) << "From: a@x\r\nSubject: One\r\n\r\nBody\r\n";
    std::ofstream(messages + "/b-large.eml", std::ios::binary)
        << "From: b@x\r\nSubject: Two\r\n\r\n" << std::string(4 << 20, 'x') << "\r\n";
    const std::string root = folder.Path() + "/root";
    const std::vector<std::string> arguments{root, "--import", "Mine=" + messages};
    std::vector<std::string> limited{"-c", "trap '' XFSZ; ulimit -f 4096 && exec \"$0\" \"$@\"", BuiltToolPath("prvx-demo")};
    limited.insert(limited.end(), arguments.begin(), arguments.end());
    std::string output;
    EXPECT_EQ(RunProgram("/bin/sh", limited, output, true), 1);
    EXPECT_NE(output.find("prvx-demo: cannot write "), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(root + "/Windows Live Mail"));

    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), arguments, output, true), 0) << output;
    EXPECT_EQ(FilesBelow(root + "/Windows Live Mail/Storage Folders/Mine").size(), 2u);
}

// An import gets a folder of its own: a name the store has already, a demo folder's or an
// earlier import's in any case of any script, would pour the messages into that folder (or put
// two folders of one name in the folder tree), so it is refused and nothing is made.
TEST(DemoToolTest, RefusesToImportUnderANameTheStoreHasAlready)
{
    ScratchFolder folder;
    const std::string messages = folder.Path() + "/messages";
    fs::create_directories(messages);
    std::ofstream(messages + "/one.eml", std::ios::binary) << "From: a@x\r\nSubject: One\r\n\r\nBody\r\n";
    const struct {
        std::vector<std::string> names;
        const char* taken;
    } rows[] = {
        {{"Inbox"}, "Inbox"},
        {{"inbox"}, "Inbox"},
        {{"Junk E-mail"}, "Junk E-mail"},
        {{"Projects"}, "Projects"},       // a subfolder of the Inbox
        {{"Old Archive"}, "Old Archive"}, // a folder the database does not list
        {{"Your Feeds"}, "Your feeds"},
        {{"Mine", "MINE"}, "Mine"},
        // Letters of every script, as the store's file system tells names apart.
        {{"\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"}, "\xCE\x91\xCE\x92\xCE\x93"}, // ΑΒΓ, αβγ
        {{"\xD0\x94\xD0\x95\xD0\x9C\xD0\x9E", "\xD0\xB4\xD0\xB5\xD0\xBC\xD0\xBE"},
         "\xD0\x94\xD0\x95\xD0\x9C\xD0\x9E"},                                                         // ДЕМО, демо
        {{"\xC3\x9Cn\xC3\xAF", "\xC3\xBCN\xC3\x8F"}, "\xC3\x9Cn\xC3\xAF"},                         // Ünï, üNÏ
        {{"\xC7\x84", "\xC7\x86"}, "\xC7\x84"},                                                         // Ǆ, ǆ
    };
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names.back());
        const std::string root = folder.Path() + "/root" + std::to_string(run++);
        std::vector<std::string> arguments{root};
        for (const std::string& name : row.names)
            arguments.insert(arguments.end(), {"--import", name + "=" + messages});
        std::string output;
        EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), arguments, output, true), 1);
        EXPECT_EQ(output, "prvx-demo: the store has a folder \"" + std::string(row.taken) +
                              "\" already; import under another name\n");
        // Refused before anything is made: not even the platform root's folder.
        EXPECT_FALSE(fs::exists(root));
        // Under a name of its own the same messages are imported.
        arguments = {root, "--import", "Mail=" + messages};
        EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), arguments, output), 0) << output;
    }
    EXPECT_EQ(FilesBelow(folder.Path() + "/root0/Windows Live Mail/Storage Folders/Mail").size(), 1u);
}

} // namespace
