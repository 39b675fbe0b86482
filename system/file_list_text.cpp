#include "system/file_list_text.h"

#include "text/native_path.h"
#include "system/file_types.h"
#include "system/shell_helpers.h"
#include "text/hex_digit.h"
#include "text/nocase.h"

#include <filesystem>

namespace {

// The percent-decoded bytes; false for a broken escape or an escaped zero byte.
bool PercentDecode(const std::string& text, std::string& bytes)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // An escape needs two more characters: "%4" at the end of the text makes i + 2 equal to
        // the size, and the whole line fails.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
        const int low = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

} // namespace

std::string FileUri(const std::u16string& path)
{
    std::string native = ToNativePath(path);
    // Only a path starting with "/" counts as absolute; the error-code form of absolute keeps a
    // failure from throwing.
    if (native.empty() || native[0] != '/') {
        std::error_code error;
        native = std::filesystem::absolute(native, error).string();
    }
    return FilePathToUrl(native);
}

std::string FileListToUriList(const std::u16string& list)
{
    std::string text;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(u'|', start);
        if (end == std::u16string::npos)
            end = list.size();
        if (end > start)
            text += FileUri(list.substr(start, end - start)) + "\r\n";
        // With "a||b", "a" is taken, the empty name between the bars is skipped because end equals
        // start, and start moves past each bar.
        start = end + 1;
    }
    return text;
}

int UriListToFileList(const std::string& uriList, std::list<std::u16string>& paths)
{
    int added = 0;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.size() < 7 || CompareNoCaseA(line.substr(0, 7), "file://") != 0)
            continue;
        const std::size_t slash = line.find('/', 7);
        if (slash == std::string::npos)
            continue;
        const std::string host = line.substr(7, slash - 7);
        if (!host.empty() && CompareNoCaseA(host, "localhost") != 0)
            continue;
        std::string bytes;
        if (!PercentDecode(line.substr(slash), bytes))
            continue;
        std::u16string path = FromNativePath(bytes);
        ReplaceDoubleBackslashes(path);
        paths.push_back(std::move(path));
        ++added;
    }
    return added;
}
