// Prints the comparison key of message files: the four fingerprints, their sum, the strong
// digest and the error text, under the default settings or those of a settings file.

#include "engine/prvx_app.h"
#include "system/path_text.h"
#include "system/procquery.h"
#include "text/codepage.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

namespace {

// Parses the command line into message files and an optional settings file, prepares the shared
// theApp object with them, then keys each file and prints the result. The temporary folder, list
// file paths and settings path are all set on theApp before LoadNameLists and GetKeySettings run.
// The key settings are then taken once and used for every file.
const char kUsage[] =
    "usage: prvx-key [--settings FILE] FILE...\n"
    "\n"
    "Prints for each message file its header, attachment, text and folder fingerprints, the\n"
    "comparison key (their sum), the digest of the compared material (32 hexadecimal digits)\n"
    "and the error text (empty when the file was keyed). Exit code 0 when every file was\n"
    "keyed, 1 when any was not, 2 for a wrong command line.\n"
    "\n"
    "--settings FILE  an INI file in the form of the program's own settings file: section\n"
    "                 [Settings] with Method, CrossFoldersComparison, HeadersCompare,\n"
    "                 HeaderCriteria, AttachmentsCompare, AttachmentCriteria, TextPartsCompare,\n"
    "                 TrimTextLeading, TrimTextTrailing, AlternativeCriteriaLight (decimal\n"
    "                 numbers, 0 or 1 for the flags); a key left out keeps its default. The\n"
    "                 name lists are read from \"Headers.lst\" and \"Attachments.lst\" in the\n"
    "                 same folder (one name a line; without \"Headers.lst\" the names From,\n"
    "                 Subject, To, Date and Message-Id are used).\n"
    "\n"
    "Files are keyed with folder id 0.\n";

std::string Utf8(const std::u16string& text)
{
    // Both code page arguments are 65001 (UTF-8), so paths and error text print as UTF-8.
    return WideToNarrow(text, 65001, 65001);
}

std::u16string Wide(const char* text)
{
    return NarrowToWide(text, 65001, 65001);
}

void PrintKey(const std::u16string& path, bool keyed, const STR_FILE_ITEM& item, const std::u16string& error)
{
    std::printf("%s\n", Utf8(path).c_str());
    if (keyed)
    {
        std::printf("  headers:     %" PRId32 "\n", item.HeadersFingerprint);
        std::printf("  attachments: %" PRId32 "\n", item.AttachmentsFingerprint);
        std::printf("  text:        %" PRId32 "\n", item.TextFingerprint);
        std::printf("  folder:      %" PRId32 "\n", item.FolderFingerprint);
        std::printf("  key:         %" PRId32 "\n", item.ComparisonKey);
        // The digest prints as its high half, then its low half, each zero-padded to 16
        // hexadecimal digits, giving the 32 digits the usage text promises.
        std::printf("  digest:      %016" PRIx64 "%016" PRIx64 "\n", item.KeyDigest.High, item.KeyDigest.Low);
    }
    // The error line prints for every file, so a keyed file still shows it, with the error text
    // empty.
    std::printf("  error:       %s\n", Utf8(error).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::u16string> files;
    std::u16string settingsFile;
    for (int index = 1; index < argc; ++index)
    {
        // A help flag anywhere ends parsing at once, even after files or settings, and prints
        // usage to standard output with exit code 0.
        if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[index], "--settings") == 0)
        {
            // A --settings with no value after it is a wrong command line (exit 2); given twice,
            // the last value wins.
            if (++index == argc)
            {
                std::fputs(kUsage, stderr);
                return 2;
            }
            std::error_code failure;
            // When making the path absolute fails, the argument is kept as given.
            const std::filesystem::path absolute = std::filesystem::absolute(argv[index], failure);
            settingsFile = Wide(failure ? argv[index] : absolute.c_str());
            continue;
        }
        // Any other argument becomes a file, including one that starts with a dash.
        files.push_back(Wide(argv[index]));
    }
    if (files.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Without a temporary folder no file is keyed; the tool exits with code 1.
    theApp.m_strTempFolder = GetTempFolder();
    if (theApp.m_strTempFolder.empty())
    {
        std::fprintf(stderr, "prvx-key: no temporary folder\n");
        return 1;
    }
    if (!settingsFile.empty())
    {
        // Headers.lst and Attachments.lst are looked up in the settings file's own folder.
        const std::u16string listFolder = GetParentFolder(settingsFile, true);
        theApp.m_strHeadersFile = listFolder + u"Headers.lst";
        theApp.m_strAttachmentsFile = listFolder + u"Attachments.lst";
        theApp.m_Settings.m_mode = 1;
        theApp.m_Settings.m_iniPath = settingsFile;
        theApp.ReadSettingsMirror();
    }
    theApp.LoadNameLists();  // without a settings file: the default header names, no attachment names

    const STR_KEY_SETTINGS settings = theApp.GetKeySettings();
    int result = 0;
    for (const std::u16string& path : files)
    {
        STR_FILE_ITEM item;
        item.FilePath = path;
        std::u16string error;
        // A failed file sets the exit code to 1, but the loop goes on to key and print the
        // remaining files.
        const bool keyed = BuildComparisonKey(settings, item, error);
        PrintKey(path, keyed, item, error);
        if (!keyed)
            result = 1;
    }
    return result;
}
