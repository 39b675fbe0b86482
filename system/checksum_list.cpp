#include "system/checksum_list.h"

#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "system/file_tests.h"
#include "system/path_text.h"
#include "system/text_files.h"
#include "system/white_space.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/split.h"

#include <list>
#include <vector>

namespace {

bool IsHashList(int kind)
{
    return kind >= 1 && kind <= 6;
}

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// Whether the text ends with the tail, ignoring case, and the tail begins a path component
// of the text (a listed "file.txt" names neither "myfile.txt" nor the other way round).
bool EndsWithPathTail(const std::u16string& text, const std::u16string& tail)
{
    if (tail.size() > text.size())
        return false;
    const std::size_t start = text.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char16_t a = text[start + i];
        const char16_t b = tail[i];
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (ToUpperChar(a) != ToUpperChar(b))
            return false;
    }
    return start == 0 || IsSeparator(text[start - 1]) || (!tail.empty() && IsSeparator(tail.front()));
}

// The name part of a list line; false for a line without blank.
bool NamePart(const std::u16string& line, int kind, std::u16string& name, std::u16string& checksum)
{
    if (IsHashList(kind)) {
        const std::size_t blank = line.find(u' ');
        if (blank == std::u16string::npos)
            return false;
        name = line.substr(blank + 1);
        const std::size_t first = name.find_first_not_of(u'*');
        name.erase(0, first == std::u16string::npos ? name.size() : first);
        checksum = line.substr(0, blank);
        return true;
    }
    const std::size_t blank = line.rfind(u' ');
    if (blank == std::u16string::npos)
        return false;
    name = TrimTrailingWhiteSpace(line.substr(0, blank));
    checksum = line.substr(blank + 1);
    const std::size_t first = checksum.find_first_not_of(u" \t\n\v\f\r");
    checksum.erase(0, first == std::u16string::npos ? checksum.size() : first);
    return true;
}

} // namespace

std::u16string ChecksumListExtension(int kind)
{
    static const char16_t* const kExtensions[] = { u".md4", u".md5", u".sha1", u".sha256", u".sha384", u".sha512" };
    return IsHashList(kind) ? kExtensions[kind - 1] : u".sfv";
}

bool WriteChecksumToList(const std::u16string& filePath, const std::u16string& checksum, int kind,
                         std::u16string& listPath)
{
    try {
        const std::u16string fileName = GetFileNameFromPath(filePath, true);
        if (!FileExists(filePath) || fileName.empty())
            return false;
        if (listPath.empty())
            listPath = filePath + ChecksumListExtension(kind);
        std::u16string listedName = fileName;
        // The kept lines go back byte for byte, so that a line the reader cannot decode (or one
        // holding a zero byte) is not cut or lost; the new line and the kept ones are written
        // in one piece.
        std::string content;
        if (FileExists(listPath)) {
            std::string bytes;
            if (!ReadFileBytes(listPath, bytes))
                return false; // a list that cannot be read is left as it was
            std::size_t start = 0;
            while (start < bytes.size()) {
                std::size_t end = bytes.find("\r\n", start);
                if (end == std::string::npos)
                    end = bytes.size();
                const std::string_view raw = std::string_view(bytes).substr(start, end - start);
                start = end + 2;
                std::u16string name, oldChecksum;
                if (!NamePart(NarrowToWide(raw, kCodePageUtf8, kCodePageUtf8), kind, name, oldChecksum))
                    continue;
                if (EndsWithPathTail(filePath, name)) {
                    if (name.find_first_of(u"/\\") != std::u16string::npos)
                        listedName = name;
                    continue;
                }
                content.append(raw).append("\r\n");
            }
            content.erase(content.find_last_not_of(" \t\r\n\v\f") + 1);
            if (!content.empty())
                content += "\r\n";
        }
        const std::u16string line =
            IsHashList(kind) ? checksum + u" *" + listedName : listedName + u" " + checksum;
        content += WideToNarrow(line + u"\r\n", kCodePageUtf8, kCodePageUtf8);
        return ReplaceFileContent(ToNativePath(listPath), content);
    } catch (...) {
        return false;
    }
}

bool FindExpectedChecksum(const std::u16string& filePath, std::u16string& checksum, int kind,
                          std::u16string& listPath)
{
    try {
        const std::u16string fileName = GetFileNameFromPath(filePath, true);
        if (fileName.empty())
            return false;
        if (listPath.empty())
            listPath = filePath + ChecksumListExtension(kind);
        if (!FileExists(listPath))
            return false;
        std::vector<std::u16string> lines;
        // A list not read whole is searched as far as it could be read.
        if (!LoadTextFileLines(listPath, lines, false, false, -1) && lines.empty())
            return false;
        for (const std::u16string& line : lines) {
            std::u16string name, listed;
            if (!NamePart(line, kind, name, listed))
                continue;
            // A hash list written in text mode puts a second blank before the name.
            const std::size_t first = name.find_first_not_of(u' ');
            name.erase(0, first == std::u16string::npos ? name.size() : first);
            if (EndsWithPathTail(name, fileName)) {
                checksum = listed;
                break;
            }
        }
    } catch (...) {
    }
    return !checksum.empty();
}
