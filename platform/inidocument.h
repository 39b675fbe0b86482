// One profile (INI) file held in memory: its lines grouped by section, loaded from and saved as
// text, and changed by the journal lines that the profile functions write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/journalfile.h"

struct IniLine {
    std::u16string text;   // the line as it stands in the file
    std::u16string folded; // the entry's folded name; empty for blank lines and comments
    bool entry = false;
    std::u16string Name() const;
    std::u16string Value() const; // the text after the first "=", blanks around it removed
};

struct IniSection {
    std::u16string header; // the "[...]" line
    std::u16string name;
    std::u16string folded;
    std::vector<IniLine> lines;

    const IniLine* FindEntry(std::u16string_view foldedName) const;
};

class CIniDocument : public CJournaledDocument {
public:
    const std::vector<IniSection>& Sections() const { return m_sections; }
    const IniSection* FindSection(std::u16string_view foldedName) const;

    static std::string SetEntryChange(std::u16string_view section, std::u16string_view entry, std::u16string_view value);
    static std::string DeleteEntryChange(std::u16string_view section, std::u16string_view entry);
    static std::string DeleteSectionChange(std::u16string_view section);
    static std::string ReplaceSectionChange(std::u16string_view section, const std::vector<std::u16string>& lines);

    void Clear() override;
    void LoadText(std::string_view text) override;
    void ApplyChange(std::string_view change) override;
    std::string SaveText() const override;
    // A UTF-16 file that is not whole UTF-16 (a cut last unit, a lone surrogate): the lines that
    // could not be read as written, so that the file is kept before it is written again.
    bool LeftOutOfFile() const override { return !m_damaged.empty(); }
    std::vector<std::u16string> LinesLeftOut() const override { return m_damaged; }
    void FileWritten() override { m_damaged.clear(); }

private:
    IniSection& MakeSection(const std::u16string& name);
    static IniLine MakeLine(std::u16string text);

    std::vector<IniLine> m_preamble; // lines before the first section
    std::vector<IniSection> m_sections;
    enum class Encoding { Utf8, Utf8Bom, Utf16 } m_encoding = Encoding::Utf8;
    std::vector<std::u16string> m_damaged;
};

// Removes blanks (space and tab) at both ends.
std::u16string_view TrimIniBlanks(std::u16string_view text);
