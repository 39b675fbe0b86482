// The registry stand-in keeps the registry's own limits, and its files never hold a process:
// keys no deeper than 512 levels, a hive written and a key's values found in linear time, a
// fold that never waits on what stands in its way, and a lock that is not waited for for ever.
#include "platform/journalfile.h"
#include "platform/namefold.h"
#include "platform/registry.h"
#include "platform/registryhive.h"
#include "platform/replacement_file.h"
#include "support/ends_within.h"
#include "support/file_text.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::u16string DeepPath(int levels)
{
    std::u16string path;
    for (int i = 0; i < levels; ++i)
        path += i == 0 ? u"k" : u"\\k";
    return path;
}

long SetText(HKEY key, const char16_t* name, std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    bytes.append(2, '\0');
    return RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                          static_cast<std::uint32_t>(bytes.size()));
}

// The text of a REG_SZ value, or "<missing>".
std::u16string ReadText(HKEY root, const char16_t* subKey, const char16_t* name)
{
    HKEY key{};
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<missing>";
    std::uint8_t buffer[512];
    std::uint32_t size = sizeof buffer;
    const long read = RegQueryValueExW(key, name, nullptr, buffer, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || size < 2)
        return u"<missing>";
    std::u16string text;
    for (std::uint32_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

std::u16string Number(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

TEST(RegistryLimits, KeysDeeperThan512LevelsAreRefusedAtCreateAndLeftOutAtLoad)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, DeepPath(512).c_str(), 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    // One more level below a key 512 deep, by its handle or by the whole path, and far more.
    HKEY deeper{};
    EXPECT_EQ(RegCreateKeyExW(key, u"k", 0, KEY_ALL_ACCESS, &deeper, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(deeper, HKEY{});
    RegCloseKey(key);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, DeepPath(513).c_str(), 0, KEY_ALL_ACCESS, &deeper, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, DeepPath(40000).c_str(), 0, KEY_ALL_ACCESS, &deeper, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, DeepPath(513).c_str(), 0, KEY_READ, &deeper), ERROR_FILE_NOT_FOUND);

    // A hive file holding a deeper key (by hand, or damaged) loads without it and names it; the
    // keys around it and their values are all there.
    const std::string path = RegistryHiveFile(HKEY_LOCAL_MACHINE);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string deep = "HKEY_LOCAL_MACHINE\\Software";
    for (int i = 0; i < 600; ++i)
        deep += "\\d";
    WriteFile(path, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Before]\r\n\"A\"=\"1\"\r\n"
                    "\r\n[" + deep + "]\r\n\"Lost\"=\"x\"\r\n"
                    "\r\n[HKEY_LOCAL_MACHINE\\Software\\After]\r\n\"B\"=\"2\"\r\n");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, u"Software\\Before", u"A"), u"1");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, u"Software\\After", u"B"), u"2");
    const std::vector<std::u16string> leftOut = RegistryKeysLeftOut(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].rfind(u"HKEY_LOCAL_MACHINE\\Software\\d\\d\\d", 0), 0u);
    EXPECT_EQ(leftOut[0].size(), 200u);
    EXPECT_TRUE(RegistryKeysLeftOut(HKEY_CURRENT_USER).empty());

    // A journal line of an older run naming such a key changes nothing.
    CRegistryHive hive(u"HKEY_CURRENT_USER");
    std::vector<std::u16string> parts(513, u"j");
    hive.ApplyChange(CRegistryHive::CreateKeyChange(parts));
    hive.ApplyChange(CRegistryHive::SetValueChange(parts, u"V", REG_DWORD, std::string(4, '\1')));
    EXPECT_TRUE(hive.Root().children.empty());
    parts.pop_back();
    hive.ApplyChange(CRegistryHive::SetValueChange(parts, u"V", REG_DWORD, std::string(4, '\1')));
    EXPECT_FALSE(hive.Root().children.empty());
}

TEST(RegistryLimits, TheHiveIsWrittenWholeAtTheDeepestLevelAndGrowsWithWhatItHolds)
{
    CRegistryHive hive(u"HKEY_CURRENT_USER");
    std::vector<std::u16string> parts;
    for (int i = 0; i < 512; ++i)
        parts.push_back(i % 2 == 0 ? u"Even" : u"Odd");
    hive.ApplyChange(CRegistryHive::SetValueChange(parts, u"Deepest", REG_DWORD, std::string(4, '\2')));
    parts.resize(2);
    parts.push_back(u"Other");
    hive.ApplyChange(CRegistryHive::CreateKeyChange(parts));
    // The text of the key: every level's line, in order, each the one before with one more name.
    std::string all;
    CRegistryHive::WriteKeyText(hive.Root(), u"HKEY_CURRENT_USER", all);
    std::string expected = "[HKEY_CURRENT_USER]";
    std::size_t at = all.find(expected);
    ASSERT_NE(at, std::string::npos);
    for (int i = 0; i < 512; ++i) {
        expected.insert(expected.size() - 1, i % 2 == 0 ? "\\Even" : "\\Odd");
        const std::size_t next = all.find(expected, at);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
    EXPECT_NE(all.find("\"Deepest\"=dword:02020202", at), std::string::npos);
    // The hive's file leaves out the lines that the deeper ones imply: two keys, one line each.
    const std::string text = hive.SaveText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 2);
    EXPECT_NE(text.find("\r\n[HKEY_CURRENT_USER\\Even\\Odd\\Other]\r\n"), std::string::npos);
    EXPECT_NE(text.find(expected + "\r\n\"Deepest\"=dword:02020202\r\n"), std::string::npos);
    EXPECT_LT(text.size(), 2 * expected.size() + 200);
    CRegistryHive again(u"HKEY_CURRENT_USER");
    again.LoadText(text);
    EXPECT_EQ(again.SaveText(), text);
    std::string allAgain;
    CRegistryHive::WriteKeyText(again.Root(), u"HKEY_CURRENT_USER", allAgain);
    EXPECT_EQ(allAgain, all);
    EXPECT_TRUE(again.LeftOutKeys().empty());
}

TEST(RegistryLimits, ValuesOfAKeyAreFoundByNameThroughChangesAndDeletions)
{
    CRegistryHive hive(u"HKEY_CURRENT_USER");
    const std::vector<std::u16string> path{u"Software", u"Many"};
    auto name = [](int i) { return u"Value" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + Number(i); };
    constexpr int kValues = 300;
    for (int i = 0; i < kValues; ++i)
        hive.ApplyChange(CRegistryHive::SetValueChange(path, name(i), REG_DWORD, std::string(4, static_cast<char>(i))));
    const RegistryNode* node = hive.Find({FoldName(u"software"), FoldName(u"many")});
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->values.size(), static_cast<std::size_t>(kValues));
    // Deleting values moves the ones after them; a value set again stays where it was.
    for (int i = 0; i < kValues; i += 7)
        hive.ApplyChange(CRegistryHive::DeleteValueChange(path, name(i)));
    hive.ApplyChange(CRegistryHive::SetValueChange(path, name(1), REG_BINARY, "again"));
    hive.ApplyChange(CRegistryHive::SetValueChange(path, u"VALUEB1", REG_BINARY, "case"));
    for (int i = 0; i < kValues; ++i) {
        const RegistryValue* value = node->FindValue(FoldName(name(i)));
        if (i % 7 == 0) {
            EXPECT_EQ(value, nullptr) << i;
            continue;
        }
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->data, i == 1 ? std::string("case") : std::string(4, static_cast<char>(i))) << i;
    }
    EXPECT_EQ(node->values[0].name, u"ValueB1");
    EXPECT_EQ(node->values.size(), static_cast<std::size_t>(kValues - (kValues + 6) / 7));
}

TEST(RegistryLimits, TheFoldNeverWaitsOnWhatStandsBesideTheHive)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex", &key), ERROR_SUCCESS);
    const std::string hive = RegistryHiveFile(HKEY_CURRENT_USER);
    // Named pipes where a plain fold wrote its temporary file.
    ASSERT_EQ(::mkfifo((hive + ".tmp").c_str(), 0600), 0);
    EXPECT_TRUE(EndsWithin(std::chrono::seconds(20), [&] {
        return SetText(key, u"Kept", u"yes") == ERROR_SUCCESS && RegFlushKey(key) == ERROR_SUCCESS;
    }));
    struct stat info {};
    ASSERT_EQ(::lstat((hive + ".tmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_NE(ReadFile(hive).find("\"Kept\"=\"yes\""), std::string::npos);

    // The hive a link: the fold writes what it names, and the link stays.
    const std::string elsewhere = root.Path() + "/elsewhere.reg";
    ASSERT_EQ(std::rename(hive.c_str(), elsewhere.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), hive.c_str()), 0);
    ASSERT_EQ(SetText(key, u"Linked", u"yes"), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    ASSERT_EQ(::lstat(hive.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(ReadFile(elsewhere).find("\"Linked\"=\"yes\""), std::string::npos);

    // The hive a named pipe: read as unreadable at once, and never replaced.
    ASSERT_EQ(::unlink(hive.c_str()), 0);
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    EXPECT_TRUE(EndsWithin(std::chrono::seconds(20), [&] {
        return SetText(key, u"Refused", u"x") != ERROR_SUCCESS && IsRegistryHiveUnreadable(HKEY_CURRENT_USER);
    }));
    ASSERT_EQ(::lstat(hive.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    RegCloseKey(key);
}

TEST(RegistryLimits, ALockHeldByAnotherProcessIsWaitedForOnlyToTheLimit)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, u"Before", u"1"), ERROR_SUCCESS);
    const std::string folder = std::filesystem::path(RegistryHiveFile(HKEY_CURRENT_USER)).parent_path().string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::flock(fd, LOCK_EX);
        (void)::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    SetJournalLockLimit(300);
    EXPECT_TRUE(EndsWithin(std::chrono::seconds(20), [&] {
        // A change gives up with its own error; a read reads the files as they stand.
        return SetText(key, u"During", u"2") == static_cast<long>(ERROR_LOCK_VIOLATION) &&
               ReadText(HKEY_CURRENT_USER, u"Software\\Parvex", u"Before") == u"1";
    }));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    SetJournalLockLimit(10000);
    EXPECT_EQ(SetText(key, u"After", u"3"), ERROR_SUCCESS);
    RegCloseKey(key);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(ReplacementFile, ALinkKeepsItsPlaceAndOnlyARegularFileIsReplaced)
{
    ScratchFolder folder;
    const std::string target = folder.Write("real/Filters.xml", "old");
    const std::string link = folder.Native("Filters.xml");
    ASSERT_EQ(::symlink("real/Filters.xml", link.c_str()), 0); // relative, as users make them
    ASSERT_TRUE(ReplaceFileContent(link, "new"));
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(target), "new");
    // A chain of links, and a link to nothing yet: what the last one names is written.
    ASSERT_EQ(::symlink(link.c_str(), folder.Native("chain").c_str()), 0);
    ASSERT_TRUE(ReplaceFileContent(folder.Native("chain"), "chained"));
    EXPECT_EQ(ReadFile(target), "chained");
    ASSERT_EQ(::symlink("made-later", folder.Native("dangling").c_str()), 0);
    ASSERT_TRUE(ReplaceFileContent(folder.Native("dangling"), "made"));
    EXPECT_EQ(folder.Read("made-later"), "made");
    // Never what is not a regular file: a pipe, a device through a link, a folder, a loop.
    ASSERT_EQ(::mkfifo(folder.Native("pipe").c_str(), 0600), 0);
    const std::string device = folder.NullDevice();
    ASSERT_TRUE(folder.Link(device, "null"));
    ASSERT_EQ(::symlink("loop", folder.Native("loop").c_str()), 0);
    for (const char* name : {"pipe", "null", "real", "loop"})
        EXPECT_FALSE(ReplaceFileContent(folder.Native(name), "x")) << name;
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
    ASSERT_EQ(::lstat(folder.Native("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // A device node itself, where the test may make one (as the superuser).
    if (::mknod(folder.Native("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        EXPECT_FALSE(ReplaceFileContent(folder.Native("device"), "x"));
        ASSERT_EQ(::lstat(folder.Native("device").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    // Nothing was left beside them.
    std::vector<std::string> files = folder.Files();
    std::erase(files, "device");
    std::erase(files, "device-null");
    EXPECT_EQ(files, (std::vector<std::string>{"Filters.xml", "chain", "dangling", "loop", "made-later", "null", "pipe",
                                               "real"}));
}
