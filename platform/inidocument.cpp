/*
 * Parses a profile file's text into a preamble and sections of lines. Each line keeps its own
 * text, so SaveText writes back what was read, changed only where changes were applied. LoadText
 * records the file's encoding and puts each line into the preamble or the last section seen.
 * MakeLine decides which lines are entries and stores their folded names, which FindSection,
 * FindEntry and ApplyChange compare against. The four Change functions encode an edit as joined
 * fields tagged S, K, R or P, and ApplyChange decodes that record and performs it on the lines in
 * memory.
 */
#include "platform/inidocument.h"

#include "text/codepage.h"
#include "text/kept_lines.h"

#include <algorithm>

#include "platform/namefold.h"
#include "platform/utf8names.h"

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Takes the text between the "[" and the first "]", or to the line's end when there is none, with
// blanks trimmed: "  [ Mail ] ; note" gives "Mail". The caller has checked that the trimmed line
// starts with "[", so remove_prefix drops exactly that bracket.
std::u16string SectionName(std::u16string_view header)
{
    std::u16string_view inner = TrimIniBlanks(header);
    inner.remove_prefix(1); // the "["
    std::size_t close = inner.find(u']');
    if (close != std::u16string_view::npos)
        inner = inner.substr(0, close);
    return std::u16string(TrimIniBlanks(inner));
}

// A line is a header whenever its first non-blank character is "[", whether or not a "]" follows.
bool IsSectionHeader(std::u16string_view line)
{
    line = TrimIniBlanks(line);
    return !line.empty() && line.front() == u'[';
}

} // namespace

std::u16string_view TrimIniBlanks(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Without an "=" the whole trimmed line is the name, so a line "flag" names an entry whose Value
// is empty.
std::u16string IniLine::Name() const
{
    std::u16string_view view(text);
    return std::u16string(TrimIniBlanks(view.substr(0, view.find(u'='))));
}

std::u16string IniLine::Value() const
{
    std::size_t equals = text.find(u'=');
    if (equals == std::u16string::npos)
        return {};
    return std::u16string(TrimIniBlanks(std::u16string_view(text).substr(equals + 1)));
}

// Searches in order, so when a section holds the same name twice the first line wins; blank,
// comment and damaged lines have entry false and never match.
const IniLine* IniSection::FindEntry(std::u16string_view foldedName) const
{
    for (const IniLine& line : lines) {
        if (line.entry && line.folded == foldedName)
            return &line;
    }
    return nullptr;
}

// A line that is blank after trimming or starts with ";" is a comment: entry stays false and
// folded stays empty, so lookups skip it.
IniLine CIniDocument::MakeLine(std::u16string text)
{
    IniLine line;
    std::u16string_view trimmed = TrimIniBlanks(text);
    line.entry = !trimmed.empty() && trimmed.front() != u';';
    line.text = std::move(text);
    if (line.entry)
        line.folded = FoldName(line.Name());
    return line;
}

// LoadText keeps repeated headers as separate sections; this returns the first of them, as
// MakeSection and ApplyChange also do.
const IniSection* CIniDocument::FindSection(std::u16string_view foldedName) const
{
    for (const IniSection& section : m_sections) {
        if (section.folded == foldedName)
            return &section;
    }
    return nullptr;
}

// Returns the first section with this folded name; otherwise it appends a new section at the
// document's end with its header built as "[name]".
IniSection& CIniDocument::MakeSection(const std::u16string& name)
{
    std::u16string folded = FoldName(name);
    for (IniSection& section : m_sections) {
        if (section.folded == folded)
            return section;
    }
    IniSection& section = m_sections.emplace_back();
    section.header = u"[" + name + u"]";
    section.name = name;
    section.folded = std::move(folded);
    return section;
}

void CIniDocument::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    // The encoding goes back to UTF-8 without a mark, the form used when nothing read says
    // otherwise.
    m_encoding = Encoding::Utf8;
    m_damaged.clear();
}

void CIniDocument::LoadText(std::string_view text)
{
    Clear();
    // In the form its writer used: UTF-8, perhaps with a byte-order mark, or UTF-16 (written back
    // as UTF-16 with a mark, as the system's profile functions read it).
    std::string utf8;
    STR_TEXT_FILE_FORM form;
    const bool wholeForm = TextFileToUtf8(text, utf8, &form);
    // Any code page other than UTF-8 is recorded as UTF-16, and a UTF-8 file keeps whether it had
    // a mark, so SaveText writes the same form back.
    if (form.codePage != kCodePageUtf8)
        m_encoding = Encoding::Utf16;
    else if (form.markBytes > 0)
        m_encoding = Encoding::Utf8Bom;
    // CR LF, LF and a lone CR each end a line.
    ForEachKeptLine<char>(utf8, [&](std::string_view bytes) {
        std::u16string line = Utf8ToName(bytes);
        // A line not whole in its encoding (a unit UTF-16 cannot hold, bytes that are no UTF-8) is
        // kept in the file as a line of no entry: its value is never read with U+FFFD in it, and
        // the file is kept as it was before it is written again.
        if (wholeForm ? !IsWholeUtf8(bytes) : line.find(u'\uFFFD') != std::u16string::npos) {
            m_damaged.push_back(line);
            IniLine damaged;
            damaged.text = std::move(line);
            (m_sections.empty() ? m_preamble : m_sections.back().lines).push_back(std::move(damaged));
            return;
        }
        // Each header starts a new section, even when its name repeats an earlier one; lines
        // before any header go to the preamble.
        if (IsSectionHeader(line)) {
            IniSection& section = m_sections.emplace_back();
            section.name = SectionName(line);
            section.folded = FoldName(section.name);
            section.header = std::move(line);
        } else if (m_sections.empty()) {
            m_preamble.push_back(MakeLine(std::move(line)));
        } else {
            m_sections.back().lines.push_back(MakeLine(std::move(line)));
        }
    });
}

std::string CIniDocument::SaveText() const
{
    std::u16string wide;
    auto add = [&wide](const std::u16string& line) {
        wide += line;
        wide += u"\r\n";
    };
    for (const IniLine& line : m_preamble)
        add(line.text);
    for (const IniSection& section : m_sections) {
        add(section.header);
        for (const IniLine& line : section.lines)
            add(line.text);
    }
    // Every line ends with CR LF, the last one too. UTF-16 is written little-endian after the mark
    // FF FE, low byte first, so U+00E9 becomes E9 00.
    if (m_encoding == Encoding::Utf16) {
        std::string out = "\xFF\xFE";
        for (char16_t unit : wide) {
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
        return out;
    }
    // Written back with the mark it was read with.
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    return std::string(m_encoding == Encoding::Utf8Bom ? kUtf8Mark : std::string_view()) + NameToUtf8(wide);
}

// Each change is one joined record whose first field names the operation; ApplyChange checks that
// tag and the field count before acting.
std::string CIniDocument::SetEntryChange(std::u16string_view section, std::u16string_view entry, std::u16string_view value)
{
    std::string a = NameToUtf8(section), b = NameToUtf8(entry), c = NameToUtf8(value);
    return JoinChangeFields({"S", a, b, c});
}

std::string CIniDocument::DeleteEntryChange(std::u16string_view section, std::u16string_view entry)
{
    std::string a = NameToUtf8(section), b = NameToUtf8(entry);
    return JoinChangeFields({"K", a, b});
}

std::string CIniDocument::DeleteSectionChange(std::u16string_view section)
{
    std::string a = NameToUtf8(section);
    return JoinChangeFields({"R", a});
}

std::string CIniDocument::ReplaceSectionChange(std::u16string_view section, const std::vector<std::u16string>& lines)
{
    std::vector<std::string> texts{"P", NameToUtf8(section)};
    for (const std::u16string& line : lines)
        texts.push_back(NameToUtf8(line));
    return JoinChangeFields(std::vector<std::string_view>(texts.begin(), texts.end()));
}

void CIniDocument::ApplyChange(std::string_view change)
{
    std::vector<std::string> fields = SplitChangeFields(change);
    const std::string& op = fields[0];
    if (fields.size() < 2)
        return;
    std::u16string sectionName = Utf8ToName(fields[1]);
    std::u16string folded = FoldName(sectionName);
    // Sets an entry, creating the section at the end when none matches. An existing entry keeps
    // its name as written, and only its value is replaced.
    if (op == "S" && fields.size() == 4) {
        std::u16string entry = Utf8ToName(fields[2]);
        std::u16string value = Utf8ToName(fields[3]);
        std::u16string foldedEntry = FoldName(entry);
        IniSection& section = MakeSection(sectionName);
        for (IniLine& line : section.lines) {
            if (line.entry && line.folded == foldedEntry) {
                line.text = line.Name() + u"=" + value;
                return;
            }
        }
        // A new entry goes after the section's last entry, before its trailing blank lines.
        auto last = std::find_if(section.lines.rbegin(), section.lines.rend(),
                                 [](const IniLine& line) { return !TrimIniBlanks(line.text).empty(); });
        // last points at the last non-blank line, so base() is the position just after it. With
        // "a=1", "", "" the new line goes in at index 1; in a section of only blank lines it goes
        // at the front.
        section.lines.insert(last.base(), MakeLine(entry + u"=" + value));
    } else if (op == "K" && fields.size() == 3) {
        // Deletes only the first matching entry of the first matching section; a missing section
        // or entry changes nothing.
        std::u16string foldedEntry = FoldName(Utf8ToName(fields[2]));
        for (IniSection& section : m_sections) {
            if (section.folded != folded)
                continue;
            auto found = std::find_if(section.lines.begin(), section.lines.end(), [&](const IniLine& line) {
                return line.entry && line.folded == foldedEntry;
            });
            if (found != section.lines.end())
                section.lines.erase(found);
            break;
        }
    } else if (op == "R" && fields.size() == 2) {
        // Only the first section of that name is removed; a later section with a repeated header
        // stays.
        auto found = std::find_if(m_sections.begin(), m_sections.end(),
                                  [&](const IniSection& section) { return section.folded == folded; });
        if (found != m_sections.end())
            m_sections.erase(found);
    } else if (op == "P") {
        // Replaces every line of the section, creating the section when it is missing; the header
        // is kept, and MakeLine classes each given line again.
        IniSection& section = MakeSection(sectionName);
        section.lines.clear();
        for (std::size_t i = 2; i < fields.size(); ++i)
            section.lines.push_back(MakeLine(Utf8ToName(fields[i])));
    }
}
