#include "system/com_helpers.h"
#include "text/block_file_reader.h"

#include "platform/launcher.h"
#include "text/charsets.h"
#include "text/nocase.h"
#include "text/codepage.h"
#include "text/native_path.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

fs::path NativePath(const std::u16string& text) { return fs::path(ToNativePath(text)); }

bool IsZipFile(const fs::path& path)
{
    std::ifstream in;
    OpenRegularFileStream(in, path, kAnyFileSize);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

// Removes everything below the folder that is neither a plain file nor a folder (links above
// all); false when the walk failed.
bool KeepOnlyFilesAndFolders(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> others;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return false;
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) others.push_back(it->path());
    }
    if (ec) return false;
    for (const fs::path& path : others) {
        if (!fs::remove(path, ec) || ec) return false;
    }
    return true;
}

// Moves the files and folders of from into to, replacing files of the same name; a folder
// joins a folder of its name. False when an entry could not be moved (a file in the way of a
// folder, or the other way round).
bool MoveInto(const fs::path& from, const fs::path& to)
{
    std::error_code walk;
    bool moved = true;
    for (fs::directory_iterator it(from, walk), end; !walk && it != end; it.increment(walk)) {
        std::error_code ec;
        const fs::path source = it->path();
        const fs::path target = to / source.filename();
        const bool folder = fs::is_directory(fs::symlink_status(source, ec));
        const fs::file_status there = fs::symlink_status(target, ec);
        if (folder && fs::is_directory(there)) {
            moved = MoveInto(source, target) && moved;
        } else if (fs::is_directory(there) || (fs::exists(there) && (folder || !fs::is_regular_file(there)))) {
            // Never over a folder, nor over what is not a regular file (a device, a pipe, a link).
            moved = false;
        } else {
            fs::rename(source, target, ec);
            moved = !ec && moved;
        }
    }
    return !walk && moved;
}

// Unpacks the archive into a new folder inside the destination, removes every entry there
// that is not a plain file or folder, then moves the rest into the destination: whatever the
// archive holds, nothing is written outside the destination, and no link from the archive
// (which could point anywhere) is left behind. unzip itself drops absolute and ".." names.
bool ExtractZip(const fs::path& archive, const fs::path& destination)
{
    std::string staging = (destination / ".unpacking-XXXXXX").string();
    if (::mkdtemp(staging.data()) == nullptr) return false;
    // What unzip wrote moves on even when it reported a problem (an entry it refused, a name
    // it changed), as it would have stayed in the destination; the result still says so.
    const bool unpacked = GetProcessLauncher().Launch({"unzip", "-o", "-qq", archive.string(), "-d", staging}, true);
    const bool extracted = KeepOnlyFilesAndFolders(staging) && MoveInto(staging, destination) && unpacked;
    std::error_code ec;
    fs::remove_all(staging, ec);
    return extracted;
}

} // namespace

void ConvertToUnicodeByMLang(int codePage, const std::string& bytes, std::u16string& text, bool)
{
    if (bytes.empty()) return;
    std::u16string converted;
    if (DecodeCodePage(codePage, bytes, converted)) text = std::move(converted);
}

void GetCodePageNamesByMLang(int codePage, std::u16string& charsetName, std::u16string& description,
                             uint8_t& gdiCharset, bool)
{
    DescribeCodePage(codePage, charsetName, description, gdiCharset);
}

bool ExtractWithShell(const std::u16string& source, const std::u16string& destination, bool)
{
    const fs::path from = NativePath(source), to = NativePath(destination);
    std::error_code ec;
    if (from.empty() || to.empty() || !fs::is_directory(to, ec)) return false;
    if (fs::is_directory(from, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            std::error_code copyError;
            fs::copy(entry.path(), to / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                     copyError);
            if (copyError) return false;
        }
        if (ec) return false;
    } else if (fs::is_regular_file(from, ec) && IsZipFile(from)) {
        if (!ExtractZip(from, to)) return false;
    } else {
        return false;
    }
    fs::directory_iterator check(to, ec);
    return !ec;
}

std::u16string GetBrowserWindowText(uintptr_t, bool) { return {}; }

void ShowTaskbarButton(uintptr_t, bool) {}

void HideTaskbarButton(uintptr_t, bool) {}

void ComInitPair(bool) {}

int16_t ToggleShort(int16_t& value) { return value = value == 0 ? 1 : 0; }

int ToggleInt(int& value) { return value = value == 0 ? 1 : 0; }

bool ToggleBool(bool& value) { return value = !value; }

bool IsTrueText(const std::u16string& text) { return CompareNoCaseW(text, u"true") == 0; }
