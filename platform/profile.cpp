/*
 * Implements the private profile functions over INI files held as journaled files. ProfileFile
 * turns a file name into an absolute key and keeps one CJournaledFile per key, so every call on
 * the same file shares one object. Reads see the file through a CIniDocument. Writes go through
 * WriteChange, where a callback derives the change text from the current document. Section and
 * entry names are trimmed and folded before lookup, so matching ignores case. Results go into
 * caller buffers by the Windows rules for text and lists.
 */
#include "platform/profile.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/inidocument.h"
#include "platform/journalfile.h"
#include "platform/kept_copies.h"
#include "platform/namefold.h"
#include "platform/platformroot.h"
#include "text/native_path.h"
#include "text/block_file_reader.h"

namespace {

struct ProfileState {
    std::mutex mutex;
    // Keys are absolute, lexically normalized native paths; no entry is erased here, so the
    // pointers handed out stay valid.
    std::map<std::string, std::unique_ptr<CJournaledFile>> files;
};

ProfileState& State()
{
    static ProfileState state;
    return state;
}

CJournaledFile* ProfileFile(const char16_t* fileName)
{
    if (fileName == nullptr || fileName[0] == u'\0')
        return nullptr;
    std::string path = ToNativePath(fileName);
    // A bare file name, one without "/", lives in the Windows folder of the platform root:
    // "win.ini" becomes root + "/Windows/win.ini".
    if (path.find('/') == std::string::npos) {
        std::string root = GetPlatformRoot();
        if (root.empty())
            return nullptr;
        path = root + "/Windows/" + path;
    }
    std::error_code error;
    std::string key = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error || key.empty() || key.back() == '/')
        return nullptr;
    ProfileState& state = State();
    std::lock_guard guard(state.mutex);
    std::unique_ptr<CJournaledFile>& file = state.files[key];
    if (!file)
        file = std::make_unique<CJournaledFile>(key, std::make_unique<CIniDocument>(), false);
    return file.get();
}

const CIniDocument& IniOf(const CJournaledDocument& document)
{
    return static_cast<const CIniDocument&>(document);
}

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// Copies a list of names into the buffer by the Windows rules for lists.
std::uint32_t CopyList(const std::vector<std::u16string>& items, char16_t* buffer, std::uint32_t bufferChars)
{
    // A buffer of 0 or 1 characters cannot hold the double NUL; a 1-character buffer gets a single
    // NUL, and 0 is returned.
    if (bufferChars < 2) {
        if (bufferChars == 1)
            buffer[0] = u'\0';
        return 0;
    }
    std::uint32_t used = 0;
    for (const std::u16string& item : items) {
        // Each item needs its length plus a NUL, with one place kept for the final NUL. Example:
        // with 10 characters and items "abc" and "defgh", "abc" uses 4 and "defgh" would need 10,
        // so "defg" is copied, places 8 and 9 get NULs, and 8 is returned.
        if (used + item.size() + 1 > bufferChars - 1) {
            // Cut: as much as fits, then two NULs at the buffer's end.
            std::size_t room = bufferChars - 2 - used;
            std::copy_n(item.begin(), std::min(room, item.size()), buffer + used);
            buffer[bufferChars - 2] = u'\0';
            buffer[bufferChars - 1] = u'\0';
            return bufferChars - 2;
        }
        std::copy(item.begin(), item.end(), buffer + used);
        used += static_cast<std::uint32_t>(item.size());
        buffer[used++] = u'\0';
    }
    buffer[used] = u'\0';
    // An empty list still gets two NULs.
    if (used == 0)
        buffer[1] = u'\0';
    return used; // the count leaves out the final NUL only
}

std::uint32_t CopyText(std::u16string_view text, char16_t* buffer, std::uint32_t bufferChars)
{
    // Needs bufferChars of at least 1; the text is cut to bufferChars - 1 units, and the count
    // leaves out the NUL.
    std::size_t count = std::min<std::size_t>(text.size(), bufferChars - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<std::uint32_t>(count);
}

std::u16string StripQuotes(std::u16string value)
{
    // Only a matching pair of double or single quotes around the value is removed: "\"a b\"" gives
    // "a b", while "\"ab'" and a lone quote stay as they are.
    if (value.size() > 1 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool ValidSectionName(const char16_t* section)
{
    std::u16string_view name(section);
    // A section name may not hold a line break or "]", which would end the header line.
    return !HasLineBreak(name) && name.find(u']') == std::u16string_view::npos;
}

bool ValidEntryName(const char16_t* entry)
{
    std::u16string_view trimmed = TrimIniBlanks(entry);
    // The trimmed entry name must be non-empty and hold no line break or "="; a leading "[" or ";"
    // would read back as a section header or a comment.
    return !trimmed.empty() && !HasLineBreak(trimmed) && trimmed.find(u'=') == std::u16string_view::npos &&
           trimmed.front() != u'[' && trimmed.front() != u';';
}

bool WriteChange(const char16_t* fileName, const std::function<void(const CIniDocument&, std::string&)>& decide)
{
    CJournaledFile* file = ProfileFile(fileName);
    if (file == nullptr)
        return false;
    // decide sees the document as it stands and fills change; the write counts as done only when
    // Change returns 0.
    return file->Change([&](const CJournaledDocument& document, std::string& change) {
        decide(IniOf(document), change);
        return 0L;
    }) == 0;
}

} // namespace

std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* defaultText,
                                       char16_t* buffer, std::uint32_t bufferChars, const char16_t* fileName)
{
    if (buffer == nullptr || bufferChars == 0)
        return 0;
    // The default loses its trailing blanks.
    std::u16string fallback(defaultText == nullptr ? u"" : defaultText);
    // Example: a default of "abc \t" becomes "abc".
    while (!fallback.empty() && (fallback.back() == u' ' || fallback.back() == u'\t'))
        fallback.pop_back();
    CJournaledFile* file = ProfileFile(fileName);
    // Without a usable file, list queries get an empty list and value queries get the trimmed
    // default.
    if (file == nullptr)
        return section == nullptr || entry == nullptr ? CopyList({}, buffer, bufferChars)
                                                      : CopyText(fallback, buffer, bufferChars);
    std::uint32_t result = 0;
    file->Read([&](const CJournaledDocument& document) {
        const CIniDocument& ini = IniOf(document);
        // A null section asks for all section names, a null entry for the entry names of one
        // section (an empty list when it is missing), and otherwise one value is asked for.
        if (section == nullptr) {
            std::vector<std::u16string> names;
            for (const IniSection& each : ini.Sections())
                names.push_back(each.name);
            result = CopyList(names, buffer, bufferChars);
            return;
        }
        const IniSection* found = ini.FindSection(FoldName(TrimIniBlanks(section)));
        if (entry == nullptr) {
            std::vector<std::u16string> names;
            if (found != nullptr) {
                for (const IniLine& line : found->lines) {
                    if (line.entry)
                        names.push_back(line.Name());
                }
            }
            result = CopyList(names, buffer, bufferChars);
            return;
        }
        const IniLine* line = found == nullptr ? nullptr : found->FindEntry(FoldName(TrimIniBlanks(entry)));
        // A found value loses one pair of enclosing quotes; a missing section or entry gives the
        // default.
        result = CopyText(line == nullptr ? fallback : StripQuotes(line->Value()), buffer, bufferChars);
    });
    return result;
}

bool WritePrivateProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* value,
                                const char16_t* fileName)
{
    // All three arguments null asks for the file to be compacted; when no file can be resolved,
    // that counts as success.
    if (section == nullptr) {
        if (entry != nullptr || value != nullptr)
            return false;
        CJournaledFile* file = ProfileFile(fileName);
        return file == nullptr || file->Compact();
    }
    if (!ValidSectionName(section))
        return false;
    std::u16string sectionName(TrimIniBlanks(section));
    if (entry == nullptr) {
        // A null entry deletes the section; change is only set when the section exists.
        return WriteChange(fileName, [&](const CIniDocument& ini, std::string& change) {
            if (ini.FindSection(FoldName(sectionName)) != nullptr)
                change = CIniDocument::DeleteSectionChange(sectionName);
        });
    }
    if (!ValidEntryName(entry))
        return false;
    std::u16string entryName(TrimIniBlanks(entry));
    if (value == nullptr) {
        return WriteChange(fileName, [&](const CIniDocument& ini, std::string& change) {
            const IniSection* found = ini.FindSection(FoldName(sectionName));
            if (found != nullptr && found->FindEntry(FoldName(entryName)) != nullptr)
                change = CIniDocument::DeleteEntryChange(sectionName, entryName);
        });
    }
    if (HasLineBreak(value))
        return false;
    std::u16string_view text(value);
    return WriteChange(fileName, [&](const CIniDocument& ini, std::string& change) {
        const IniSection* found = ini.FindSection(FoldName(sectionName));
        const IniLine* line = found == nullptr ? nullptr : found->FindEntry(FoldName(entryName));
        std::size_t equals = line == nullptr ? std::u16string::npos : line->text.find(u'=');
        // change stays empty when the text after "=" already equals the value exactly. Blanks
        // count, so a stored "k = v" differs from "v" and is rewritten.
        if (equals == std::u16string::npos || std::u16string_view(line->text).substr(equals + 1) != text)
            change = CIniDocument::SetEntryChange(sectionName, entryName, text);
    });
}

std::uint32_t GetPrivateProfileSectionW(const char16_t* section, char16_t* buffer, std::uint32_t bufferChars,
                                        const char16_t* fileName)
{
    if (buffer == nullptr || bufferChars == 0)
        return 0;
    std::vector<std::u16string> lines;
    CJournaledFile* file = ProfileFile(fileName);
    if (file != nullptr && section != nullptr) {
        file->Read([&](const CJournaledDocument& document) {
            const IniSection* found = IniOf(document).FindSection(FoldName(TrimIniBlanks(section)));
            if (found == nullptr)
                return;
            for (const IniLine& line : found->lines) {
                if (!line.entry)
                    continue;
                // An entry line without "=" is passed on whole after trimming; the others are
                // rebuilt as name=value from their parsed parts.
                if (line.text.find(u'=') == std::u16string::npos)
                    lines.emplace_back(TrimIniBlanks(line.text));
                else
                    lines.push_back(line.Name() + u"=" + line.Value());
            }
        });
    }
    return CopyList(lines, buffer, bufferChars);
}

bool WritePrivateProfileSectionW(const char16_t* section, const char16_t* lines, const char16_t* fileName)
{
    if (section == nullptr || !ValidSectionName(section))
        return false;
    std::u16string sectionName(TrimIniBlanks(section));
    if (lines == nullptr)
        return WritePrivateProfileStringW(section, nullptr, nullptr, fileName);
    std::vector<std::u16string> list;
    // The lines form a double-NUL list: each step skips the line just stored plus its NUL, and an
    // empty line ends the list.
    for (const char16_t* line = lines; *line != u'\0'; line += list.back().size() + 1) {
        list.emplace_back(line);
        std::u16string_view trimmed = TrimIniBlanks(list.back());
        // A line starting with "[" would open a new section, so the whole call fails before
        // anything is written.
        if (HasLineBreak(trimmed) || (!trimmed.empty() && trimmed.front() == u'['))
            return false;
    }
    return WriteChange(fileName, [&](const CIniDocument&, std::string& change) {
        // The new section replaces the old one whatever that held, so the current document is not
        // consulted.
        change = CIniDocument::ReplaceSectionChange(sectionName, list);
    });
}

bool WritePrivateProfileStructW(const char16_t* section, const char16_t* entry, const void* data,
                                std::uint32_t dataSize, const char16_t* fileName)
{
    if (data == nullptr)
        return WritePrivateProfileStringW(section, entry, nullptr, fileName);
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    unsigned sum = 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Two upper-case hex digits per byte, then the low byte of the byte sum as a checksum: bytes
    // 0x12 and 0xF0 give "12F0" and a sum of 0x102, so the stored text is "12F002".
    for (std::uint32_t i = 0; i < dataSize; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        sum += bytes[i];
    }
    text += kDigits[(sum >> 4) & 15];
    text += kDigits[sum & 15];
    return WritePrivateProfileStringW(section, entry, text.c_str(), fileName);
}

bool RemoveProfileFile(const char16_t* fileName)
{
    CJournaledFile* file = ProfileFile(fileName);
    return file != nullptr && file->Remove();
}

bool IsProfileFileUnreadable(const char16_t* fileName)
{
    CJournaledFile* file = ProfileFile(fileName);
    return file != nullptr && file->IsUnreadable();
}

std::vector<std::u16string> ProfileLinesNotRead(const char16_t* fileName)
{
    std::vector<std::u16string> lines;
    if (CJournaledFile* file = ProfileFile(fileName))
        file->Read([&](const CJournaledDocument& document) { lines = document.LinesLeftOut(); });
    return lines;
}

std::u16string KeepProfileFileWithLinesNotRead(const char16_t* fileName)
{
    CJournaledFile* file = ProfileFile(fileName);
    return file == nullptr ? std::u16string() : FromNativePath(file->KeepFileWithLinesLeftOut());
}

std::vector<STR_KEPT_COPY> TakeProfileKeptCopies(const char16_t* fileName)
{
    std::vector<STR_KEPT_COPY> kept;
    CJournaledFile* file = ProfileFile(fileName);
    if (file == nullptr)
        return kept;
    const std::string& path = file->Path();
    // Keys are absolute, so the path holds a "/", and folder ends with it.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (std::string& name : TakeKeptCopyNotes(path)) {
        // The lines are those the profile leaves out of the kept copy.
        CIniDocument copy;
        std::string text;
        if (ReadRegularFile(folder + name, text))
            copy.LoadText(text);
        kept.push_back(STR_KEPT_COPY{path, std::move(name), copy.LinesLeftOut()});
    }
    // A journal kept for its damaged lines before a fold removed it.
    for (STR_KEPT_COPY& copy : TakeKeptJournalCopies(path))
        kept.push_back(std::move(copy));
    return kept;
}
