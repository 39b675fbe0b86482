/*
 * Keeps one hive in memory as a tree of RegistryNode keys and moves it between that tree and two
 * text forms. LoadText and SaveText read and write registration (.reg) text. The change builders
 * write one-line records: a letter "K", "V", "D" or "X", then tab-separated, escaped fields.
 * ApplyChange replays those records through MakePath, FindPath, DeletePath and SetValue. Sub-keys
 * sit in maps keyed by their folded names, and values sit in a vector in the order they were first
 * set. The hive shares scratch members (m_units, m_folded, m_fields, m_data, m_name) across calls,
 * so calls on one hive object must not overlap.
 */
#include "platform/registryhive.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/namefold.h"
#include "platform/utf8names.h"
#include "text/codepage.h"
#include "text/kept_lines.h"
#include "text/nocase.h"

namespace {

// The three value types that have their own .reg forms here; their numbers are those of REG_SZ,
// REG_BINARY and REG_DWORD, and every other type is written as hex(N).
constexpr std::uint32_t kTypeString = 1;
constexpr std::uint32_t kTypeBinary = 3;
constexpr std::uint32_t kTypeDword = 4;
// Change lines and .reg text both write hex in lower case from this table.
constexpr char kHexDigits[] = "0123456789abcdef";
// The room that ApplyChange keeps in its buffers between calls.
constexpr std::size_t kKeptBufferBytes = 1u << 16;

// True for empty text; callers use it to choose a path that maps one unit to one char.
template <typename Unit>
bool IsAscii(std::basic_string_view<Unit> text)
{
    for (Unit unit : text) {
        if (static_cast<std::make_unsigned_t<Unit>>(unit) >= 0x80)
            return false;
    }
    return true;
}

// A name in a change line: its UTF-8, escaped.
void AppendNameField(std::string& line, std::u16string_view name)
{
    // A non-ASCII name is converted to UTF-8 and escaped by AppendChangeField; an ASCII name is
    // escaped here in place, with no conversion.
    if (!IsAscii(name)) {
        AppendChangeField(line, NameToUtf8(name));
        return;
    }
    // Grows the line to the most it can need, two chars per unit, before writing; the resize at
    // the end cuts it back. For example, "a<tab>b" gets room for 6 and ends 4 chars longer, as
    // a\tb.
    std::size_t at = line.size();
    line.resize(at + 2 * name.size());
    char* out = line.data() + at;
    for (char16_t unit : name) {
        char c = static_cast<char>(unit);
        // Only backslash, tab, LF and CR are escaped, so a tab in a name can never split the
        // fields of a change line.
        char escaped = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\0';
        if (escaped != '\0') {
            *out++ = '\\';
            *out++ = escaped;
        } else {
            *out++ = c;
        }
    }
    line.resize(static_cast<std::size_t>(out - line.data()));
}

// A key path in a change line: the names joined by "\" (escaped as every "\" is).
void AppendPathField(std::string& line, const std::vector<std::u16string>& path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The separator is an escaped backslash, as one in a name would be, so once unescaped the
        // path reads as names joined by "\".
        if (i > 0)
            line += "\\\\";
        AppendNameField(line, path[i]);
    }
}

// Two digits per byte with no separator, which FromHex reads back; the byte 0x3A becomes "3a".
void AppendHex(std::string& line, std::string_view data)
{
    std::size_t at = line.size();
    line.resize(at + 2 * data.size());
    char* out = line.data() + at;
    for (unsigned char byte : data) {
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 15];
    }
}

// UTF-16 of a name or path read from a change line, into out (which keeps its room).
void DecodeName(std::string_view utf8, std::u16string& out)
{
    // The ASCII path widens each byte into the room out already has.
    if (IsAscii(utf8)) {
        out.resize(utf8.size());
        for (std::size_t i = 0; i < utf8.size(); ++i)
            out[i] = static_cast<char16_t>(utf8[i]);
    } else {
        out = Utf8ToName(utf8);
    }
}

// Calls visit with each part of a key path, empty parts left out, while it returns true.
template <typename Visit>
void ForEachPart(std::u16string_view path, Visit visit)
{
    // Looping while start <= size lets a path end in "\". "\A\\B\" visits "A" and then "B": the
    // empty parts before, between and after are skipped.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find(u'\\', start);
        std::size_t end = slash == std::u16string_view::npos ? path.size() : slash;
        if (end > start && !visit(path.substr(start, end - start)))
            return;
        if (slash == std::u16string_view::npos)
            break;
        start = slash + 1;
    }
}

// Accepts both cases, and -1 marks anything that is not a digit.
constexpr int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// HexValue of every byte.
constexpr std::array<signed char, 256> kHexValues = [] {
    // Built at compile time, so FromHex looks up each digit instead of testing ranges.
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<signed char>(HexValue(static_cast<char>(c)));
    return values;
}();

// The bytes of an even number of hex digits, into out (which keeps its room).
bool FromHex(std::string_view text, std::string& out)
{
    // An odd length is refused before out is touched.
    if (text.size() % 2 != 0)
        return false;
    out.resize(text.size() / 2);
    const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
    // Errors are gathered over the whole text instead of tested per pair; when the result is
    // false, out holds meaningless bytes.
    int bad = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        int high = kHexValues[digits[2 * i]];
        int low = kHexValues[digits[2 * i + 1]];
        bad |= high | low; // negative once any is not a digit
        out[i] = static_cast<char>(high * 16 + low);
    }
    return bad >= 0;
}

// Strips spaces and tabs at both ends, and a CR only at the end, so the CR of a CR LF line goes
// too.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Escapes only '"' and '\', exactly the pairs ReadQuoted undoes; a"b becomes "a\"b".
std::string QuoteText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Reads a quoted text starting at pos (at the opening quote); pos ends after the closing quote.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out)
{
    out.clear();
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // A backslash before any other char is kept as it is, so "C:\dir" reads back as C:\dir. A
        // text with no closing quote gives false.
        if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '"' || line[pos + 1] == '\\'))
            c = line[++pos];
        out += c;
    }
    return false;
}

constexpr char kHexDigitChars[] = "0123456789abcdefABCDEF";

// The part of a value's text that can be a list of hex bytes ("41,42,43"): what follows it
// is no part of the value.
std::string_view HexListPart(std::string_view text)
{
    // The caller compares the length of this part with the text after the prefix to tell whether
    // the line was read whole.
    const std::size_t end = text.find_first_not_of("0123456789abcdefABCDEF, \t");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// Empty text gives empty data and true. Each item is one or two hex digits, so "4,41" gives 04 41;
// an empty item inside, as in "41,,42", fails.
bool ReadHexList(std::string_view text, std::string& out)
{
    out.clear();
    text = TrimBlanks(text);
    if (text.empty())
        return true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string_view item = TrimBlanks(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        // Reached only for the empty item after a last comma, as in "41,42,", which is accepted.
        if (item.empty() && comma == std::string_view::npos)
            break; // a trailing comma
        if (item.empty() || item.size() > 2)
            return false;
        int value = 0;
        for (char c : item) {
            int digit = HexValue(c);
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        out += static_cast<char>(value);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// Little-endian UTF-16 bytes; terminate adds the two zero bytes of a NUL, so u"A" gives 41 00 00
// 00.
std::string WideBytes(std::u16string_view text, bool terminate)
{
    std::string out;
    out.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    if (terminate)
        out.append(2, '\0');
    return out;
}

// The text of a REG_SZ value that can be written in quotes and read back unchanged, else false.
bool CleanStringData(std::string_view data, std::u16string& text)
{
    // The data must be an even number of bytes, with at least one unit. Any REG_SZ that fails this
    // or the checks below is written as hex(1) instead.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    std::size_t units = data.size() / 2;
    text.clear();
    for (std::size_t i = 0; i < units; ++i) {
        char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                              (static_cast<unsigned char>(data[2 * i + 1]) << 8));
        bool last = i + 1 == units;
        // The NUL must be the last unit and only there, which refuses both missing terminators and
        // embedded NULs.
        if (last != (unit == 0))
            return false;
        // A CR or LF would split the quoted value over lines of the file.
        if (unit == u'\r' || unit == u'\n')
            return false;
        if (!last)
            text += unit;
    }
    // Ill-formed UTF-16 could not be written as UTF-8 and read back to the same bytes.
    return IsWellFormedUtf16(text);
}

// After every 25 bytes comes a "\" continuation, CR LF and a two-space indent, which LoadText
// joins back. With 26 bytes, the break falls after the 25th byte's comma.
void WriteHexList(std::string_view prefix, std::string_view data, std::string& out)
{
    out += prefix;
    for (std::size_t i = 0; i < data.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(data[i]);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 15];
        if (i + 1 < data.size()) {
            out += ',';
            if ((i + 1) % 25 == 0)
                out += "\\\r\n  ";
        }
    }
    out += "\r\n";
}

void WriteValueLine(const RegistryValue& value, std::string& out)
{
    // The default value, whose name is empty, is written as '@'.
    if (value.name.empty())
        out += '@';
    else
        out += QuoteText(NameToUtf8(value.name));
    out += '=';
    std::u16string text;
    if (value.type == kTypeString && CleanStringData(value.data, text)) {
        out += QuoteText(NameToUtf8(text));
        out += "\r\n";
    } else if (value.type == kTypeDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
        char digits[9];
        for (int i = 7; i >= 0; --i) {
            digits[i] = kHexDigits[number & 15];
            number >>= 4;
        }
        digits[8] = '\0';
        out += "dword:";
        out += digits;
        out += "\r\n";
    } else if (value.type == kTypeBinary) {
        WriteHexList("hex:", value.data, out);
    } else {
        // Every other type, REG_EXPAND_SZ and REG_MULTI_SZ included, gets its number in hex: type
        // 11 is written "hex(b):".
        char digits[16];
        auto result = std::to_chars(digits, digits + sizeof digits, value.type, 16);
        std::string prefix = "hex(" + std::string(digits, result.ptr) + "):";
        WriteHexList(prefix, value.data, out);
    }
}

} // namespace

// Splits the same way as ForEachPart but copies the parts: "\A\\B\" gives {"A", "B"}, and an empty
// path gives none.
std::vector<std::u16string> SplitKeyPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find(u'\\', start);
        std::u16string_view part = path.substr(start, slash == std::u16string_view::npos ? path.npos : slash - start);
        if (!part.empty())
            parts.emplace_back(part);
        if (slash == std::u16string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// foldedName must already be folded. Up to eight values are scanned in turn. Above that, an index
// is built lazily from m_indexed on, so values pushed since the last call are added to it without
// a rebuild.
const RegistryValue* RegistryNode::FindValue(std::u16string_view foldedName) const
{
    constexpr std::size_t kScannedValues = 8; // fewer are looked through one by one
    if (values.size() <= kScannedValues) {
        for (const RegistryValue& value : values) {
            if (value.folded == foldedName)
                return &value;
        }
        return nullptr;
    }
    // A vector shorter than the indexed count has shrunk outside EraseValue and ClearValues, so
    // the index starts over.
    if (m_indexed > values.size()) {
        m_valueIndex.clear();
        m_indexed = 0;
    }
    for (; m_indexed < values.size(); ++m_indexed)
        m_valueIndex.emplace(values[m_indexed].folded, m_indexed);
    auto found = m_valueIndex.find(foldedName);
    // These tests refuse an index entry whose position no longer holds a value of that folded
    // name.
    if (found == m_valueIndex.end() || found->second >= values.size() || values[found->second].folded != foldedName)
        return nullptr;
    return &values[found->second];
}

RegistryValue* RegistryNode::FindValue(std::u16string_view foldedName)
{
    // The const overload does the work; only the constness of the result differs.
    return const_cast<RegistryValue*>(static_cast<const RegistryNode*>(this)->FindValue(foldedName));
}

void RegistryNode::EraseValue(std::u16string_view foldedName)
{
    const RegistryValue* value = FindValue(foldedName);
    if (value == nullptr)
        return;
    // FindValue gives a pointer into the vector, so its distance from data() is the position to
    // erase.
    values.erase(values.begin() + (value - values.data()));
    m_valueIndex.clear(); // the positions after it moved
    m_indexed = 0;
}

// The index is reset along with the values, so no stale position survives.
void RegistryNode::ClearValues()
{
    values.clear();
    m_valueIndex.clear();
    m_indexed = 0;
}

// The root node carries the hive's name, as in "HKEY_CURRENT_USER"; SaveText starts every key path
// with it.
CRegistryHive::CRegistryHive(std::u16string rootName) : m_rootName(std::move(rootName))
{
    m_root.name = m_rootName;
}

// Every part must already be folded, because children are keyed by folded names. An empty path
// gives the root.
const RegistryNode* CRegistryHive::Find(const std::vector<std::u16string>& foldedPath) const
{
    const RegistryNode* node = &m_root;
    for (const std::u16string& part : foldedPath) {
        auto found = node->children.find(part);
        if (found == node->children.end())
            return nullptr;
        node = found->second.get();
    }
    return node;
}

// A new child keeps the spelling it was first given; a later part in another case finds the same
// child and leaves that spelling unchanged.
RegistryNode* CRegistryHive::ChildOrNew(RegistryNode& node, std::u16string_view part)
{
    FoldNameInto(part, m_folded);
    auto found = node.children.find(m_folded);
    if (found == node.children.end()) {
        auto child = std::make_unique<RegistryNode>();
        child->name = part;
        found = node.children.emplace(m_folded, std::move(child)).first;
    }
    return found->second.get();
}

RegistryNode* CRegistryHive::MakePath(const std::vector<std::u16string>& path)
{
    // A path deeper than kMaxRegistryKeyDepth creates nothing. Otherwise every missing key along
    // the way is created, and an empty path gives the root.
    if (path.size() > kMaxRegistryKeyDepth)
        return nullptr;
    RegistryNode* node = &m_root;
    for (const std::u16string& part : path) {
        node = ChildOrNew(*node, part);
    }
    return node;
}

void CRegistryHive::ApplySetValue(const RegistryNode& key, std::u16string_view name, std::uint32_t type,
                                  std::string_view data)
{
    SetValue(const_cast<RegistryNode&>(key), name, type, data); // the hive's own node
}

// Erases the last key with everything below it. A missing key on the way leaves the tree
// unchanged, and an empty path does nothing, so the root is never erased.
void CRegistryHive::DeletePath(const std::vector<std::u16string>& path)
{
    if (path.empty())
        return;
    RegistryNode* node = &m_root;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        auto found = node->children.find(FoldName(path[i]));
        if (found == node->children.end())
            return;
        node = found->second.get();
    }
    node->children.erase(FoldName(path.back()));
}

// Decodes and counts the parts first, so a path that is too deep creates no keys at all.
RegistryNode* CRegistryHive::MakePath(std::string_view path)
{
    DecodeName(path, m_units);
    std::size_t depth = 0;
    // Returning false past the limit stops the count early on a very long path.
    ForEachPart(m_units, [&](std::u16string_view) { return ++depth <= kMaxRegistryKeyDepth; });
    if (depth > kMaxRegistryKeyDepth)
        return nullptr; // a key the registry cannot hold (a journal of an older run)
    RegistryNode* node = &m_root;
    ForEachPart(m_units, [&](std::u16string_view part) {
        node = ChildOrNew(*node, part);
        return true;
    });
    return node;
}

// Null as soon as any part is missing; the root for a path with no parts.
RegistryNode* CRegistryHive::FindPath(std::string_view path)
{
    DecodeName(path, m_units);
    RegistryNode* node = &m_root;
    ForEachPart(m_units, [&](std::u16string_view part) {
        FoldNameInto(part, m_folded);
        auto found = node->children.find(m_folded);
        node = found == node->children.end() ? nullptr : found->second.get();
        return node != nullptr;
    });
    return node;
}

// `last` trails one part behind, and the walk moves into it only when a further part comes. For
// "A\B\C", parent ends as B and last as C, and C is then erased from B. A path with no parts
// erases nothing.
void CRegistryHive::DeletePath(std::string_view path)
{
    DecodeName(path, m_units);
    std::u16string_view last;
    RegistryNode* parent = &m_root;
    RegistryNode* node = &m_root;
    ForEachPart(m_units, [&](std::u16string_view part) {
        // The part before holds this one; a missing key below the last part ends the walk.
        if (!last.empty()) {
            FoldNameInto(last, m_folded);
            auto found = node->children.find(m_folded);
            if (found == node->children.end()) {
                parent = nullptr;
                return false;
            }
            node = found->second.get();
        }
        parent = node;
        last = part;
        return true;
    });
    if (parent == nullptr || last.empty())
        return;
    FoldNameInto(last, m_folded);
    auto found = parent->children.find(m_folded);
    if (found != parent->children.end())
        parent->children.erase(found);
}

// An existing value, matched by its folded name, keeps its place and first spelling and gets the
// new type and data. A new value goes at the end, which gives the first-written order. A value
// with 1000 bytes of room set to 100 bytes gets a fresh string, since 1000 > 264.
void CRegistryHive::SetValue(RegistryNode& node, std::u16string_view name, std::uint32_t type, std::string_view data)
{
    FoldNameInto(name, m_folded);
    if (RegistryValue* value = node.FindValue(m_folded)) {
        value->type = type;
        if (value->data.capacity() > 2 * data.size() + 64)
            value->data = std::string(data); // a much shorter value keeps no more room than it needs
        else
            value->data.assign(data);
        return;
    }
    node.values.push_back(RegistryValue{std::u16string(name), m_folded, type, std::string(data)});
}

// A "K" line creates every key along the path.
std::string CRegistryHive::CreateKeyChange(const std::vector<std::u16string>& path)
{
    std::string line = "K\t";
    AppendPathField(line, path);
    return line;
}

std::string CRegistryHive::KeyPathField(const std::vector<std::u16string>& path)
{
    std::string field;
    AppendPathField(field, path);
    return field;
}

// Takes the path already escaped by KeyPathField, so one key's path can be built once for several
// values. The reserve counts two hex digits per byte and two chars per name unit.
void CRegistryHive::AppendSetValueChange(std::string& line, std::string_view pathField, std::u16string_view name,
                                         std::uint32_t type, std::string_view data)
{
    line.reserve(line.size() + 24 + 2 * data.size() + 2 * name.size() + pathField.size());
    line += "V\t";
    line += pathField;
    line += '\t';
    AppendNameField(line, name);
    line += '\t';
    char digits[16];
    // The type is in decimal here, unlike the hex(N) of .reg text; ApplyChange reads it back in
    // base 10.
    auto printed = std::to_chars(digits, digits + sizeof digits, type);
    line.append(digits, printed.ptr);
    line += '\t';
    AppendHex(line, data);
}

std::string CRegistryHive::SetValueChange(const std::vector<std::u16string>& path, std::u16string_view name,
                                          std::uint32_t type, std::string_view data)
{
    std::string line;
    AppendSetValueChange(line, KeyPathField(path), name, type, data);
    return line;
}

std::string CRegistryHive::DeleteValueChange(const std::vector<std::u16string>& path, std::u16string_view name)
{
    std::string line = "D\t";
    AppendPathField(line, path);
    line += '\t';
    AppendNameField(line, name);
    return line;
}

std::string CRegistryHive::DeleteKeyChange(const std::vector<std::u16string>& path)
{
    std::string line = "X\t";
    AppendPathField(line, path);
    return line;
}

// m_leftOut and m_damaged are not cleared here; LoadText clears them itself.
void CRegistryHive::Clear()
{
    m_root.ClearValues();
    m_root.children.clear();
    m_root.comments.clear();
    m_leadingComments.clear();
}

// A line with an unknown letter or the wrong number of fields is ignored, and so is a "V" line
// whose type or hex does not parse. A "V" line creates its key if it is missing but is dropped
// when the key is too deep. A "D" line for a missing key does nothing.
void CRegistryHive::ApplyChange(std::string_view change)
{
    std::size_t count = SplitChangeFields(change, m_fields, kMostFields);
    const std::string& op = m_fields[0];
    if (op == "K" && count == 2) {
        MakePath(m_fields[1]);
    } else if (op == "V" && count == 5) {
        std::uint32_t type = 0;
        const std::string& typeText = m_fields[3];
        auto parsed = std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
        if (parsed.ec != std::errc() || !FromHex(m_fields[4], m_data))
            return;
        RegistryNode* node = MakePath(m_fields[1]);
        DecodeName(m_fields[2], m_name);
        if (node != nullptr)
            SetValue(*node, m_name, type, m_data);
    } else if (op == "D" && count == 3) {
        RegistryNode* node = FindPath(m_fields[1]);
        if (node != nullptr) {
            DecodeName(m_fields[2], m_name);
            FoldNameInto(m_name, m_folded);
            node->EraseValue(m_folded);
        }
    } else if (op == "X" && count == 2) {
        DeletePath(m_fields[1]);
    }
    if (m_data.capacity() > kKeptBufferBytes || m_fields[kMostFields - 1].capacity() > kKeptBufferBytes) {
        m_data = std::string(); // the room of an unusually large value is not kept
        m_fields[kMostFields - 1] = std::string();
    }
}

// Replaces the whole tree with what the text holds. The text is converted to UTF-8, its continued
// lines are joined, and each entry goes through takeEntry. Key lines that are too deep collect in
// m_leftOut and other unread lines in m_damaged.
void CRegistryHive::LoadText(std::string_view text)
{
    Clear();
    m_leftOut.clear();
    m_damaged.clear();
    bool seenKey = false;
    bool skippingDeepKey = false; // the values of a key left out for its depth
    // Registration files saved by the Windows editor are UTF-16; others UTF-8, perhaps with a
    // byte-order mark. A UTF-16 file that is not whole UTF-16 names the lines it could not read.
    std::string converted;
    // When the conversion was not whole, it leaves U+FFFD where units were lost; takeEntry looks
    // for those bytes to name such lines.
    const bool wholeForm = TextFileToUtf8(text, converted);
    text = converted;

    RegistryNode* current = nullptr;
    // One entry: a key line, a value line (its continuation lines joined), a comment or the
    // editor's header. Anything but blanks after the entry on its line makes the line damaged:
    // the entry is read as far as it is whole, and the line is named.
    const auto takeEntry = [&](std::string_view entry) {
        // Comments are skipped, and so is the editor's header in front of the first key; any other
        // line that is neither a key line nor a value line read whole is left out, and named.
        // A line not whole in its encoding (a unit UTF-16 cannot hold, bytes that are no UTF-8)
        // is never read in part: a value would hold U+FFFD and be written back so.
        if (wholeForm ? !IsWholeUtf8(entry) : entry.find("\xEF\xBF\xBD") != std::string_view::npos) {
            NoteDamagedLine(entry);
            return;
        }
        if (entry.empty())
            return;
        // A comment written by hand is kept with the key it follows, or before the first key.
        if (entry.front() == ';') {
            (current != nullptr ? current->comments : m_leadingComments).emplace_back(entry);
            return;
        }
        // The header is recognised only before the first key. A header of another form is named
        // but still skipped.
        if (!seenKey && entry.front() != '[' &&
            (entry.starts_with("Windows Registry Editor Version") || entry.starts_with("REGEDIT"))) {
            if (entry != "Windows Registry Editor Version 5.00" && entry != "REGEDIT4")
                NoteDamagedLine(entry);
            return;
        }
        if (entry.front() == '[') {
            seenKey = true;
            // rfind leaves a "]" inside a key name in place: "[HKEY_CURRENT_USER\a]b]" names the
            // key "a]b".
            std::size_t close = entry.rfind(']');
            std::string_view inner = entry.substr(1, close == std::string_view::npos ? entry.npos : close - 1);
            // "[-...]" deletes the key and all below it; the "-" goes before the path is split.
            bool remove = !inner.empty() && inner.front() == '-';
            if (remove)
                inner.remove_prefix(1);
            std::vector<std::u16string> path = SplitKeyPath(Utf8ToName(inner));
            current = nullptr;
            skippingDeepKey = false;
            // A key line of another hive, or with text after its "]", is named. For another hive,
            // current stays null, so that key's value lines are named too.
            if (close == std::string_view::npos || path.empty() || !NamesEqual(path.front(), m_rootName) ||
                !IsBlankRest(entry.substr(close + 1)))
                NoteDamagedLine(entry);
            if (!path.empty() && NamesEqual(path.front(), m_rootName)) {
                path.erase(path.begin());
                // Set so that the value lines of a key too deep are not named a second time.
                skippingDeepKey = path.size() > kMaxRegistryKeyDepth;
                if (path.size() > kMaxRegistryKeyDepth) {
                    // Deeper than the registry goes: left out with its values, and named.
                    constexpr std::size_t kNamedChars = 200;
                    // Up to 600 bytes are taken, so 200 characters survive even at three UTF-8
                    // bytes each; the result is then cut to 200.
                    std::u16string named = Utf8ToName(inner.substr(0, kNamedChars * 3));
                    named.resize(std::min(named.size(), kNamedChars));
                    m_leftOut.push_back(std::move(named));
                } else if (remove) {
                    DeletePath(path);
                } else {
                    current = MakePath(path);
                }
            }
            return;
        }
        bool read = false;
        bool whole = false; // nothing but blanks follows the value read
        if (current != nullptr) {
            std::size_t at = 0;
            std::string name;
            // A value name is either quoted or the '@' of the default value.
            bool named = entry.front() == '"';
            if (named ? ReadQuoted(entry, at, name) : entry.front() == '@') {
                if (!named)
                    at = 1;
                std::string_view rest = TrimBlanks(entry.substr(at));
                if (!rest.empty() && rest.front() == '=') {
                    rest = TrimBlanks(rest.substr(1));
                    std::u16string valueName = Utf8ToName(name);
                    std::string data;
                    std::size_t quoteAt = 0;
                    std::string quoted;
                    // "name"=- deletes the value, as the editor's files do.
                    if (rest == "-") {
                        std::u16string folded = FoldName(valueName);
                        current->EraseValue(folded);
                        read = whole = true;
                    } else if (!rest.empty() && rest.front() == '"' && ReadQuoted(rest, quoteAt, quoted)) {
                        // A quoted text is kept as REG_SZ bytes: UTF-16 with its NUL.
                        SetValue(*current, valueName, kTypeString, WideBytes(Utf8ToName(quoted), true));
                        read = true;
                        whole = IsBlankRest(rest.substr(quoteAt));
                    } else if (BeginsWithNoCaseA(rest, "dword:")) {
                        std::string_view digits = TrimBlanks(rest.substr(6));
                        // The digits end at the first non-hex char, and at most 8 are accepted.
                        // "dword:2a ;x" still sets 2a 00 00 00, but the line is named because of
                        // ";x".
                        const std::size_t digitsEnd = std::min(digits.find_first_not_of(kHexDigitChars), digits.size());
                        std::uint32_t number = 0;
                        auto parsed = std::from_chars(digits.data(), digits.data() + digitsEnd, number, 16);
                        if (digitsEnd > 0 && digitsEnd <= 8 && parsed.ec == std::errc() &&
                            parsed.ptr == digits.data() + digitsEnd) {
                            for (int i = 0; i < 4; ++i)
                                data += static_cast<char>((number >> (8 * i)) & 0xFF);
                            SetValue(*current, valueName, kTypeDword, std::move(data));
                            read = true;
                            whole = IsBlankRest(digits.substr(digitsEnd));
                        }
                    } else if (BeginsWithNoCaseA(rest, "hex:")) {
                        const std::string_view list = HexListPart(rest.substr(4));
                        if (ReadHexList(list, data)) {
                            SetValue(*current, valueName, kTypeBinary, std::move(data));
                            read = true;
                            // Whole only when the hex list took everything after "hex:".
                            whole = list.size() == rest.size() - 4;
                        }
                    } else if (BeginsWithNoCaseA(rest, "hex(")) {
                        std::size_t close = rest.find("):");
                        std::uint32_t type = 0;
                        if (close != std::string_view::npos) {
                            // N is read in base 16 and must end just before "):". "hex(7):" gives
                            // type 7 with the listed bytes.
                            auto parsed = std::from_chars(rest.data() + 4, rest.data() + close, type, 16);
                            const std::string_view list = HexListPart(rest.substr(close + 2));
                            if (parsed.ec == std::errc() && parsed.ptr == rest.data() + close &&
                                ReadHexList(list, data)) {
                                SetValue(*current, valueName, type, std::move(data));
                                read = true;
                                whole = list.size() == rest.size() - close - 2;
                            }
                        }
                    }
                }
            }
        }
        // The values of a key left out for its depth are named with their key already.
        if (!(read && whole) && !(current == nullptr && skippingDeepKey))
            NoteDamagedLine(entry);
    };

    // A value line ending in "\" goes on on the next line (the editor writes long binary values
    // so); CR LF, LF and a lone CR each end a line.
    std::string logical;
    bool continued = false;
    ForEachKeptLine(text, [&](std::string_view raw) {
        std::string_view line = TrimBlanks(raw);
        if (continued) {
            logical += line;
        } else {
            logical.assign(line);
        }
        // Only lines that do not start with "[" continue. The "\" is dropped and the next trimmed
        // line appended, so "hex:41,\" and "  42" join as "hex:41,42".
        continued = !logical.empty() && logical.back() == '\\' && logical.front() != '[';
        if (continued) {
            logical.pop_back();
            return;
        }
        takeEntry(logical);
        logical.clear();
    });
    // A file whose last line was continued still reads that entry.
    if (continued)
        takeEntry(logical);
}

// Names a line cut to 200 characters, as a key left out for its depth is.
void CRegistryHive::NoteDamagedLine(std::string_view line)
{
    constexpr std::size_t kNamedChars = 200;
    std::u16string named = Utf8ToName(line.substr(0, kNamedChars * 3));
    named.resize(std::min(named.size(), kNamedChars));
    m_damaged.push_back(std::move(named));
}

// Writes a line for each key WalkKeysBelow visits, building the path in one string. A key gets its
// own line when impliedKeys is set, or when it has values, has no sub-keys, or has comments that
// are kept. A key with only sub-keys is implied by their lines and recreated by MakePath on
// reading.
void CRegistryHive::WriteKeyText(const RegistryNode& node, const std::u16string& fullPath, std::string& out,
                                 bool impliedKeys, bool comments)
{
    // One path, lengthened by a name on the way down and cut back on the way up: each key line
    // costs its own length, and no path is copied per level.
    std::string path = NameToUtf8(fullPath);
    WalkKeysBelow(
        node, path, [](std::string& to, const std::u16string& name) { to += '\\' + NameToUtf8(name); },
        [&](const RegistryNode& key) {
            // For example, a key A with no values and a sub-key B writes only "[...\A\B]" unless
            // impliedKeys is set.
            if (impliedKeys || !key.values.empty() || key.children.empty() || (comments && !key.comments.empty())) {
                out += "\r\n[";
                out += path;
                out += "]\r\n";
                if (comments)
                    for (const std::string& comment : key.comments)
                        out += comment + "\r\n";
                for (const RegistryValue& value : key.values)
                    WriteValueLine(value, out);
            }
        });
}

// The header, then the leading comments, then every key with its own comments, all with CR LF
// endings. Values come out in vector order, which is the order they were first written.
std::string CRegistryHive::SaveText() const
{
    std::string out = "Windows Registry Editor Version 5.00\r\n";
    for (const std::string& comment : m_leadingComments)
        out += comment + "\r\n";
    WriteKeyText(m_root, m_rootName, out, false, true);
    return out;
}
