#include "system/com_helpers.h"

#include "platform/launcher.h"
#include "text/charsets.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path NativePath(const std::u16string& text) { return fs::path(WideToNarrow(text, kCodePageUtf8, kCodePageUtf8)); }

bool IsZipFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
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
        // unzip keeps every entry inside the destination (it drops "../" and leading "/").
        if (!GetProcessLauncher().Launch({"unzip", "-o", "-qq", from.string(), "-d", to.string()}, true)) return false;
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
