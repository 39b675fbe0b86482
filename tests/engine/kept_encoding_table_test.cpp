// The files the program keeps and reads back, written as editors and other machines save them: a
// table drawn from a seed of every kind (a name list, the filters' XML, an INI file, the settings
// hive) in every encoding editors write (UTF-8 with and without a byte-order mark, UTF-16 in either
// byte order with and without one, and Latin-1 and windows-1252 where the format declares its
// encoding) with every line end (CR LF, LF, CR). The entries written are read back as the C
// library's iconv encoded them, never in part: a file damaged in its encoding (a byte no UTF-8
// holds, a lone UTF-16 surrogate) reads as not whole, no entry holds U+FFFD, and a file the
// program writes again is kept as it was first.
//
// PRVX_ENCODING_TABLE_SEED and PRVX_ENCODING_TABLE_ROUNDS choose other cases than ./test runs.
#include "engine/filters.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "support/file_text.h"
#include "support/iconv_bytes.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"
#include "support/test_seed.h"
#include "support/xorshift_random.h"
#include "system/text_files.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class KeptKind { NameList, FiltersXml, IniFile, Hive };

const char* KeptKindName(KeptKind kind)
{
    switch (kind) {
    case KeptKind::NameList: return "name list";
    case KeptKind::FiltersXml: return "Filters.xml";
    case KeptKind::IniFile: return "INI file";
    case KeptKind::Hive: return "settings hive";
    }
    return "?";
}

struct STR_TABLE_ENCODING {
    const char* name;
    const char* charset;  // iconv's name
    const char* mark;     // the byte-order mark written before the text
    const char* declared; // the XML declaration's name
    bool singleByte;      // declared by the document, only where the format declares one
};

const STR_TABLE_ENCODING kTableEncodings[] = {
    {"UTF-8", "UTF-8", "", "UTF-8", false},
    {"UTF-8 with mark", "UTF-8", "\xEF\xBB\xBF", "UTF-8", false},
    {"UTF-16LE with mark", "UTF-16LE", "\xFF\xFE", "UTF-16", false},
    {"UTF-16LE", "UTF-16LE", "", "UTF-16", false},
    {"UTF-16BE with mark", "UTF-16BE", "\xFE\xFF", "UTF-16", false},
    {"UTF-16BE", "UTF-16BE", "", "UTF-16", false},
    {"ISO-8859-1", "ISO-8859-1", "", "ISO-8859-1", true},
    {"windows-1252", "WINDOWS-1252", "", "windows-1252", true},
};

const char* const kLineEnds[] = {"\r\n", "\n", "\r"};

// Characters entries are made of (UTF-8): ASCII, Latin-1, those windows-1252 adds, and others
// of the BMP and beyond it. None is special to any of the formats.
const char* const kAscii[] = {"a", "b", "Z", "q", "0", "7", "-", "_", "."};
const char* const kLatin1[] = {"\xC3\xA9", "\xC3\xBC", "\xC3\x9F", "\xC3\x98", "\xC3\xB1", "\xC2\xBF", "\xC2\xB1"};
const char* const kWindows1252[] = {"\xE2\x82\xAC", "\xE2\x80\x9E", "\xE2\x84\xA2", "\xC5\x93", "\xC5\xA0"};
const char* const kWider[] = {"\xC4\x80", "\xCE\xA9", "\xD0\x96", "\xE6\x97\xA5", "\xE4\xB8\x80", "\xED\x95\x9C",
                              "\xF0\x9F\x98\x80"};

// An entry of 1 to 12 characters that the encoding can hold, starting with an ASCII letter (as
// names, keys and values of the formats may).
std::string DrawEntry(CXorShiftRandom& random, const STR_TABLE_ENCODING& encoding)
{
    std::string entry = random.Below(2) == 0 ? "n" : "V";
    const std::uint32_t length = random.Below(12);
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t set = random.Below(encoding.singleByte ? (std::string(encoding.name) == "ISO-8859-1" ? 2 : 3) : 4);
        if (set == 0)
            entry += kAscii[random.Below(std::size(kAscii))];
        else if (set == 1)
            entry += kLatin1[random.Below(std::size(kLatin1))];
        else if (set == 2)
            entry += kWindows1252[random.Below(std::size(kWindows1252))];
        else
            entry += kWider[random.Below(std::size(kWider))];
    }
    return entry;
}

// The file's text (UTF-8) for the entries, lines ended by eol; where each entry starts in it.
std::string KeptText(KeptKind kind, const std::vector<std::string>& entries, const STR_TABLE_ENCODING& encoding,
                     const std::string& eol, std::vector<std::size_t>& starts)
{
    std::string text;
    const auto entry = [&](std::size_t i, const std::string& before, const std::string& after) {
        text += before;
        starts.push_back(text.size());
        text += entries[i] + after;
    };
    switch (kind) {
    case KeptKind::NameList:
        for (std::size_t i = 0; i < entries.size(); ++i)
            entry(i, "", eol);
        break;
    case KeptKind::FiltersXml:
        text = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding.declared) + "\"?>" + eol +
               "<filters><head><title>Filters</title></head><body>" + eol;
        for (std::size_t i = 0; i < entries.size(); ++i)
            entry(i, "<filter Criteria=\"1\" ConjunctionOption=\"0\" TextField=\"", "\"/>" + eol);
        text += "</body></filters>" + eol;
        break;
    case KeptKind::IniFile:
        text = "[Table]" + eol;
        for (std::size_t i = 0; i < entries.size(); ++i)
            entry(i, "K" + std::to_string(i) + "=", eol);
        break;
    case KeptKind::Hive:
        text = "Windows Registry Editor Version 5.00" + eol + eol + "[HKEY_CURRENT_USER\\Software\\Parvex\\Table]" + eol;
        for (std::size_t i = 0; i < entries.size(); ++i)
            entry(i, "\"K" + std::to_string(i) + "\"=\"", "\"" + eol);
        break;
    }
    return text;
}

// What the reader of a kind gave: whether it read the file whole, and each entry as read (an
// entry it did not give reads as empty).
struct STR_READ_BACK {
    bool whole = true;
    std::vector<std::u16string> entries;
};

std::u16string IniEntry(const std::string& path, std::size_t index)
{
    char16_t buffer[256] = {};
    const std::u16string key = u"K" + FromNativePath(std::to_string(index));
    GetPrivateProfileStringW(u"Table", key.c_str(), u"", buffer, 256, FromNativePath(path).c_str());
    return buffer;
}

std::u16string HiveEntry(std::size_t index)
{
    HKEY key{};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex\\Table", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char16_t buffer[256] = {};
    std::uint32_t size = sizeof buffer - sizeof(char16_t);
    std::uint32_t type = 0;
    const std::u16string name = u"K" + FromNativePath(std::to_string(index));
    const long read = RegQueryValueExW(key, name.c_str(), &type, reinterpret_cast<std::uint8_t*>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buffer) : std::u16string();
}

// Reads the file of the kind at path through the program's own reader, as the program does.
STR_READ_BACK ReadKept(KeptKind kind, const std::string& path, std::size_t count)
{
    STR_READ_BACK read;
    switch (kind) {
    case KeptKind::NameList:
        read.whole = LoadTextFileLines(FromNativePath(path), read.entries, false, false, -1);
        break;
    case KeptKind::FiltersXml: {
        std::vector<STR_FILTER_ITEM> filters;
        read.whole = LoadFilters(FromNativePath(path), filters, false);
        for (const STR_FILTER_ITEM& filter : filters)
            read.entries.push_back(filter.TextField);
        break;
    }
    case KeptKind::IniFile:
        for (std::size_t i = 0; i < count; ++i)
            read.entries.push_back(IniEntry(path, i));
        break;
    case KeptKind::Hive:
        read.whole = RegistryLinesNotRead(HKEY_CURRENT_USER).empty();
        for (std::size_t i = 0; i < count; ++i)
            read.entries.push_back(HiveEntry(i));
        break;
    }
    return read;
}

// The text in UTF-16 as iconv converts it, the judge of what the bytes mean.
std::u16string Utf16Of(const std::string& utf8)
{
    const std::string bytes = IconvBytes(utf8, "UTF-16LE");
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

// The text in the encoding, damaged where given (cut > 0) just after the first character of an
// entry (an ASCII letter) as the encoding cannot hold: a byte no UTF-8 holds, or a lone high
// surrogate in UTF-16.
std::string EncodedBytes(const std::string& text, const STR_TABLE_ENCODING& encoding, std::size_t cut)
{
    if (cut == 0)
        return encoding.mark + IconvBytes(text, encoding.charset);
    const std::string charset = encoding.charset;
    const std::string damage = charset == "UTF-8"      ? std::string("\xFF")
                               : charset == "UTF-16LE" ? std::string("\x00\xD8", 2)
                                                       : std::string("\xD8\x00", 2);
    return encoding.mark + IconvBytes(text.substr(0, cut), encoding.charset) + damage +
           IconvBytes(text.substr(cut), encoding.charset);
}

} // namespace

TEST(KeptEncodingTable, EveryKeptFileIsReadInItsWritersEncodingOrNamedAsNotWhole)
{
    const std::uint32_t seed = TestSeed("PRVX_ENCODING_TABLE_SEED", 20261216);
    const char* rounds = std::getenv("PRVX_ENCODING_TABLE_ROUNDS");
    const int count = rounds != nullptr && *rounds != '\0' ? std::atoi(rounds) : 240;
    CXorShiftRandom random(seed);
    for (int round = 0; round < count; ++round) {
        const KeptKind kind = static_cast<KeptKind>(random.Below(4));
        const bool declares = kind == KeptKind::FiltersXml;
        const STR_TABLE_ENCODING& encoding = kTableEncodings[random.Below(declares ? 8 : 6)];
        const std::string eol = kLineEnds[random.Below(3)];
        // Entries told apart from each other: a damaged one never reads as another.
        std::vector<std::string> entries;
        for (std::uint32_t n = 1 + random.Below(5); n > 0; --n) {
            const std::string entry = DrawEntry(random, encoding);
            if (std::find(entries.begin(), entries.end(), entry) == entries.end())
                entries.push_back(entry);
        }
        std::vector<std::size_t> starts;
        const std::string text = KeptText(kind, entries, encoding, eol, starts);
        const std::size_t damagedEntry = random.Below(static_cast<std::uint32_t>(entries.size()));
        const bool damaged = random.Below(4) == 0 && !encoding.singleByte;
        const std::string bytes = EncodedBytes(text, encoding, damaged ? starts[damagedEntry] + 1 : 0);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": " + KeptKindName(kind) +
                     " in " + encoding.name + ", line end " + (eol == "\r\n" ? "CR LF" : eol == "\n" ? "LF" : "CR") +
                     (damaged ? ", entry " + std::to_string(damagedEntry) + " damaged" : std::string()));

        ScratchPlatformRoot root;
        std::string path = root.Path() + "/kept";
        if (kind == KeptKind::Hive)
            path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, bytes);
        const STR_READ_BACK read = ReadKept(kind, path, entries.size());

        // A settings file written again keeps what it was first when it was not read whole: its
        // bytes are in the kept copy, never lost to what was read of them. (An INI file tells
        // that it was not read whole only so.)
        if (kind == KeptKind::IniFile) {
            ASSERT_TRUE(WritePrivateProfileStringW(u"Table", u"Added", u"1", FromNativePath(path).c_str()));
            ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, FromNativePath(path).c_str()));
        } else if (kind == KeptKind::Hive) {
            HKEY key{};
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex\\Table", 0, KEY_ALL_ACCESS, &key, nullptr),
                      ERROR_SUCCESS);
            const std::uint32_t one = 1;
            ASSERT_EQ(RegSetValueExW(key, u"Added", REG_DWORD, reinterpret_cast<const std::uint8_t*>(&one), sizeof one),
                      ERROR_SUCCESS);
            RegCloseKey(key);
            ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        }
        const bool written = kind == KeptKind::IniFile || kind == KeptKind::Hive;
        const bool whole = kind == KeptKind::IniFile ? !fs::exists(path + ".001") : read.whole;

        // Never a character that stands for one not read, in an entry that is used: a list not read
        // whole is not used at all (its reader's caller takes the defaults, name_lists tests).
        if (whole || written) {
            for (const std::u16string& entry : read.entries)
                EXPECT_EQ(entry.find(u'\uFFFD'), std::u16string::npos);
        }
        std::vector<std::u16string> expected;
        for (const std::string& entry : entries)
            expected.push_back(Utf16Of(entry));
        // UTF-16 without a mark is told by the NULs of its ASCII characters: a file of other
        // characters may be taken for UTF-8, and then it is not whole.
        const bool mayBeUntold = !encoding.singleByte && *encoding.mark == '\0' && std::string(encoding.charset) != "UTF-8";
        if (!damaged) {
            if (whole || !mayBeUntold) {
                EXPECT_EQ(read.entries, expected);
            }
            EXPECT_TRUE(whole || mayBeUntold);
        } else {
            EXPECT_FALSE(whole);
            // A settings file gives every other entry as written (unless it was taken for UTF-8
            // as a whole), and never the damaged one.
            if (written) {
                for (std::size_t i = 0; i < read.entries.size() && i < expected.size(); ++i) {
                    if (i != damagedEntry && !mayBeUntold) {
                        EXPECT_EQ(read.entries[i], expected[i]) << "entry " << i;
                    }
                }
                EXPECT_NE(read.entries[damagedEntry], expected[damagedEntry]);
            }
        }
        if (written) {
            if (damaged) {
                EXPECT_EQ(ReadFile(path + ".001"), bytes);
            } else if (whole) {
                EXPECT_FALSE(fs::exists(path + ".001"));
            }
            // Every entry read before is read again after the write.
            const STR_READ_BACK again = ReadKept(kind, path, entries.size());
            EXPECT_EQ(again.entries, read.entries);
        }
    }
}
