#include "system/key_value_file.h"

#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "system/file_tests.h"
#include "system/text_files.h"
#include "text/codepage.h"

#include <vector>

void LoadKeyValueFile(const std::u16string& path, std::map<std::u16string, std::u16string>& map,
                      const std::u16string& separator, bool lowerCase)
{
    if (separator.size() != 1 || !FileExists(path))
        return;
    try {
        std::vector<std::u16string> lines;
        // A file not read whole gives the pairs that could be read.
        if (!LoadTextFileLines(path, lines, false, lowerCase, -1) && lines.empty())
            return;
        for (const std::u16string& line : lines) {
            std::size_t split = line.find(u'\t');
            if (split == std::u16string::npos)
                split = line.find(separator[0]);
            if (split == std::u16string::npos)
                continue;
            map[line.substr(0, split)] = line.substr(split + 1);
        }
    } catch (...) {
    }
}

bool SaveKeyValueFile(const std::u16string& path, const std::map<std::u16string, std::u16string>& map,
                      const std::u16string& separator)
{
    if (separator.size() != 1 || path.empty())
        return false;
    try {
        std::u16string text;
        for (const auto& [key, value] : map) {
            // A pair is read back at the first tab of its line, else at the first separator,
            // and a line ends at CR or LF: a key holding a tab or a line break, or a value
            // holding a line break, cannot be written so that it reads back, and the save
            // fails with the former file kept. A value holding a tab is written after a tab.
            if (key.find_first_of(u"\t\r\n") != std::u16string::npos ||
                value.find_first_of(u"\r\n") != std::u16string::npos)
                return false;
            const bool useTab = key.find(separator[0]) != std::u16string::npos ||
                                value.find(separator[0]) != std::u16string::npos ||
                                value.find(u'\t') != std::u16string::npos;
            text += key;
            text += useTab ? u'\t' : separator[0];
            text += value;
            text += u"\r\n";
        }
        return ReplaceFileContent(ToNativePath(path), WideToNarrow(text, kCodePageUtf8, kCodePageUtf8));
    } catch (...) {
        return false;
    }
}
