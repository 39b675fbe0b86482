/*
 * Writes registry keys out as registration text and reads such text back into the settings' key.
 * Export walks the keys depth first on an explicit stack of Frame entries. For each key it calls
 * WriteKeyValues for the "[path]" line and values, and that function formats each value's data
 * with FormatValueData. Import first checks the header line, then reads the whole file, joins
 * continued lines, records refused key and deletion lines, and parses the text into a
 * CRegistryHive. It writes only the subtree below Software and the product name. The remaining
 * functions write single values, map a value's type to a code, and test or set bits of a 16-bit
 * word.
 */
#include "mailclient/registry_export.h"

#include "platform/namefold.h"
#include "text/native_path.h"
#include "platform/registryhive.h"
#include "platform/replacement_file.h"
#include "system/app_settings.h"
#include "text/block_file_reader.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

constexpr char kRegHeader[] = "Windows Registry Editor Version 5.00";
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kBytesPerLine = 21;
// An import refuses the whole file when a key path holds more than this many backslashes.
constexpr size_t kMaxKeyDepth = 512;

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// A name or string between double quotes, with "\" and """ escaped.
std::string Quoted(const std::u16string& text)
{
    // Escaping works byte by byte on the UTF-8 form. This is sound because UTF-8 multi-byte
    // sequences never contain the ASCII bytes "\" or """.
    std::string quoted = "\"";
    for (const char c : Utf8(text)) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void AppendByteList(const char* prefix, const uint8_t* data, uint32_t length, std::string& text)
{
    text += prefix;
    for (uint32_t i = 0; i < length; ++i) {
        text += kHexDigits[data[i] >> 4];
        text += kHexDigits[data[i] & 0x0F];
        text += ',';
        // A continuation follows the byte at index 21 and then every 21 bytes (indices 42, 63 and
        // so on). The first line therefore holds 22 bytes.
        if (i > 0 && i % kBytesPerLine == 0)
            text += "\\\r\n";
    }
    text += "\r\n";
}

// Reads little-endian UTF-16 units up to the first NUL unit; an odd last byte is ignored. For
// example, bytes 41 00 42 00 00 00 give "AB".
std::u16string StringData(const uint8_t* data, uint32_t length)
{
    std::u16string text;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

HKEY SettingsRoot(const CAppSettings& settings)
{
    // Only the value 1 selects HKEY_LOCAL_MACHINE; any other value selects HKEY_CURRENT_USER.
    return settings.m_allUsers == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::u16string SettingsKey(const CAppSettings& settings)
{
    return u"Software\\" + settings.m_productName;
}

// One key being walked by the export. key holds the handle opened for sub-key enumeration, valid
// records whether that open succeeded, index is the next sub-key to enumerate, and path is the
// key's full text path.
struct Frame {
    HKEY key{};
    bool valid = false;
    uint32_t index = 0;
    std::u16string path;
};

// The logical lines of registration text (continued lines joined), as UTF-8.
std::vector<std::string> LogicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string logical;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Trailing CR, blanks and tabs are stripped first, so that a "\" at the real end of the
        // line is recognised as a continuation.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        logical += start == std::string::npos ? std::string() : line.substr(start);
        // Continuation joins only apply to value lines: "hex:01,\" followed by "  02" becomes
        // "hex:01,02". A key line ending in "\" is never joined. Empty lines stay as empty
        // entries.
        if (!logical.empty() && logical.back() == '\\' && logical.front() != '[') {
            logical.pop_back();
            continue;
        }
        lines.push_back(std::move(logical));
        logical.clear();
    }
    if (!logical.empty())
        lines.push_back(std::move(logical));
    return lines;
}

// The text as UTF-8 without a byte-order mark (files of the Windows editor are UTF-16).
std::string AsUtf8(const std::string& bytes)
{
    // A leading FF FE means UTF-16 little-endian. The two bytes are skipped and an odd last byte
    // is dropped. A UTF-8 byte-order mark is removed below.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string wide;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return Utf8(wide);
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    return bytes;
}

bool InsideKey(const std::u16string& path, const std::u16string& key)
{
    // The prefix must end at a "\" or at the end of the path. So "...\Foo" contains "...\Foo\Bar"
    // but not "...\Foobar". Names are compared with NamesEqual.
    return path.size() >= key.size() && NamesEqual(std::u16string_view(path).substr(0, key.size()), key) &&
           (path.size() == key.size() || path[key.size()] == u'\\');
}

const RegistryNode* FindChild(const RegistryNode& node, const std::u16string& name)
{
    // The search is linear and compares each child's own name, not the map key.
    for (const auto& [folded, child] : node.children) {
        if (NamesEqual(child->name, name))
            return child.get();
    }
    return nullptr;
}

} // namespace

std::u16string GetRegistryRootPath(const CAppSettings& settings)
{
    return RegistryRootName(SettingsRoot(settings)) + u"\\" + SettingsKey(settings);
}

void FormatValueData(uint32_t type, const uint8_t* data, uint32_t length, std::string& text)
{
    // A string with a line break leaves this branch and falls through to the byte list below,
    // written as "hex(1):".
    if (type == REG_SZ) {
        const std::u16string value = StringData(data, length);
        if (!HasLineBreak(value)) {
            text += Quoted(value) + "\r\n";
            return;
        }
    } else if (type == REG_DWORD && length == 4) {
        // The four bytes are assembled little-endian and printed as eight hex digits, so 01 00 00
        // 00 gives "dword:00000001". A REG_DWORD whose length is not 4 is written as "hex(4):".
        const uint32_t number = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
        text += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            text += kHexDigits[(number >> shift) & 0x0F];
        text += "\r\n";
        return;
    } else if (type == REG_BINARY) {
        AppendByteList("hex:", data, length, text);
        return;
    }
    // Every other type, and strings with a line break, as bytes. The type is written in
    // hexadecimal, as registration text reads it back.
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
    AppendByteList(prefix, data, length, text);
}

bool WriteKeyValues(HKEY parent, const std::u16string& name, std::string& out, const std::u16string& path)
{
    HKEY key{};
    if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    uint32_t longestName = 0;
    uint32_t longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &longestName, &longestData) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    bool whole = true;
    out += "\r\n[" + Utf8(path) + "]\r\n";
    // Both buffers are sized from the longest name and data that RegQueryInfoKeyW reported, plus
    // one spare element.
    std::vector<char16_t> valueName(longestName + 1);
    std::vector<uint8_t> data(longestData + 1);
    for (uint32_t index = 0;; ++index) {
        // Both buffers are cleared on every round, so nothing from an earlier, longer value can
        // follow a shorter one.
        std::fill(valueName.begin(), valueName.end(), u'\0');
        std::fill(data.begin(), data.end(), 0);
        // Both sizes are in/out arguments that RegEnumValueW overwrites, so they are reset to the
        // full buffer size before each call.
        uint32_t nameChars = static_cast<uint32_t>(valueName.size());
        uint32_t dataSize = static_cast<uint32_t>(data.size());
        uint32_t type = 0;
        const long status = RegEnumValueW(key, index, valueName.data(), &nameChars, &type, data.data(), &dataSize);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS) {
            whole = false;
            break;
        }
        const std::u16string valueText(valueName.data(), nameChars);
        if (HasLineBreak(valueText)) { // no escape can keep it on one line
            whole = false;
            continue;
        }
        // A value with an empty name is the key's default value and is written as "@".
        out += valueText.empty() ? std::string("@ = ") : Quoted(valueText) + " = ";
        FormatValueData(type, data.data(), dataSize, out);
    }
    RegCloseKey(key);
    return whole;
}

bool ExportKeyToRegFile(const std::u16string& rootName, const std::u16string& subKey, const std::u16string& outputPath)
{
    const HKEY root = RegistryRootFromName(rootName);
    // A root name is accepted only when its handle maps back to the same name, so an unknown name
    // fails here.
    if (RegistryRootName(root).empty() || !NamesEqual(RegistryRootName(root), rootName))
        return false;
    CReplacementFile file(ToNativePath(outputPath));
    if (!file.IsOpen())
        return false;
    // The whole text is built in memory and written with one Write and Commit at the end.
    std::string text = std::string(kRegHeader) + "\r\n";
    const std::u16string startPath = subKey.empty() ? rootName : rootName + u"\\" + subKey;
    bool whole = true;
    WriteKeyValues(root, subKey, text, startPath);

    // Depth first, each key before its sub-keys, with a stack of its own: no depth is too deep.
    std::vector<Frame> stack(1);
    stack[0].valid = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &stack[0].key) == ERROR_SUCCESS;
    stack[0].path = startPath;
    while (!stack.empty()) {
        // frame refers into the vector. push_back below may move the elements, so frame must not
        // be used after it.
        Frame& frame = stack.back();
        if (!frame.valid) {
            text += "\r\nError\r\n";
            whole = false;
            stack.pop_back();
            continue;
        }
        char16_t name[2048];
        // nameChars is in/out and is reset before every call to the full size of name.
        uint32_t nameChars = 2048;
        const long status = RegEnumKeyExW(frame.key, frame.index, name, &nameChars);
        if (status != ERROR_SUCCESS) {
            if (status != ERROR_NO_MORE_ITEMS) { // a name that cannot be read ends this key
                text += "\r\nError\r\n";
                whole = false;
            }
            RegCloseKey(frame.key);
            stack.pop_back();
            continue;
        }
        // The index advances before descending, so when the child's frame is popped, enumeration
        // resumes at the next sibling.
        ++frame.index;
        const std::u16string childName(name, nameChars);
        if (HasLineBreak(childName)) { // its "[path]" line could not be read back
            whole = false;
            continue;
        }
        Frame child;
        child.path = frame.path + u"\\" + childName;
        // A key's values are written before its sub-keys are walked. For keys A\B\C the order is
        // [A], [A\B], [A\B\C].
        WriteKeyValues(frame.key, childName, text, child.path);
        child.valid = RegOpenKeyExW(frame.key, childName.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &child.key) == ERROR_SUCCESS;
        stack.push_back(std::move(child)); // frame is not used after this
    }
    // Short-circuit evaluation: Commit is not called when Write fails, and a partial walk still
    // writes the file but returns false.
    return file.Write(text) && file.Commit() && whole;
}

bool ExportToRegFile(const CAppSettings& settings, const std::u16string& path)
{
    if (settings.m_productName.empty())
        return false;
    return ExportKeyToRegFile(RegistryRootName(SettingsRoot(settings)), SettingsKey(settings), path);
}

bool ImportFromRegFile(const CAppSettings& settings, const std::u16string& path, RegImportReport& report)
{
    // The report is cleared first, so earlier contents never survive, even when returning early.
    report = RegImportReport();
    if (settings.m_productName.empty())
        return false;
    // The first line tells a registration file; nothing more is read of any other file.
    const std::string native = ToNativePath(path);
    std::string first;
    if (!ReadFirstLine(native, first))
        return false;
    const std::vector<std::string> head = LogicalLines(AsUtf8(first));
    if (head.empty() || head[0] != kRegHeader)
        return false;
    std::string bytes;
    // The whole file is read only after the header check, and never beyond kSmallFileMostBytes.
    if (!ReadRegularFile(native, bytes, kSmallFileMostBytes))
        return false;
    const std::string text = AsUtf8(bytes);
    const std::vector<std::string> lines = LogicalLines(text);
    // The header is checked again on the full text, because the first read saw only one physical
    // line.
    if (lines.empty() || lines[0] != kRegHeader)
        return false;

    // Only the settings' own key may be written; deletions are never carried out.
    const HKEY root = SettingsRoot(settings);
    const std::u16string allowed = GetRegistryRootPath(settings);
    for (const std::string& line : lines) {
        const std::u16string wide = NarrowToWide(line, kCodePageUtf8, kCodePageUtf8);
        if (line.starts_with("[")) {
            const size_t close = line.rfind(']');
            // Takes the text between "[" and the last "]", or everything after "[" when there is
            // no "]". "[HKEY_CURRENT_USER\Software\X]" gives "HKEY_CURRENT_USER\Software\X".
            const std::u16string keyPath = NarrowToWide(line.substr(1, close == std::string::npos ? close : close - 1),
                                                        kCodePageUtf8, kCodePageUtf8);
            // The registry holds no key deeper than kMaxKeyDepth levels below its root: a file
            // naming one is refused whole (its levels would all be created one by one).
            if (std::count(keyPath.begin(), keyPath.end(), u'\\') > static_cast<std::ptrdiff_t>(kMaxKeyDepth))
                return false;
            // "[-path]" is the deletion form of a key line. It is refused like any key outside the
            // allowed path.
            if (keyPath.starts_with(u"-") || !InsideKey(keyPath, allowed))
                report.refused.push_back(wide);
        } else if ((line.starts_with("\"") || line.starts_with("@")) && line.ends_with("-")) {
            std::string compact = line;
            std::erase_if(compact, [](char c) { return c == ' ' || c == '\t'; });
            // Blanks and tabs are removed first, so "\"a\" = -" becomes "\"a\"=-" and is
            // recognised as a value deletion.
            if (compact.ends_with("=-"))
                report.refused.push_back(wide);
        }
    }

    CRegistryHive parsed(RegistryRootName(root));
    parsed.LoadText(text);
    const RegistryNode* node = FindChild(parsed.Root(), u"Software");
    node = node ? FindChild(*node, settings.m_productName) : nullptr;
    // Any refused line already makes the result false, even when every allowed value is later
    // written.
    bool whole = report.refused.empty();
    if (!node)
        return whole;
    // One walk with one path, lengthened and cut back: a key is written only where it holds
    // values or ends a branch (RegCreateKeyExW makes every key above it with it), so the work and
    // what is written grow with the file, not with the square of its keys' depth.
    const std::u16string rootName = RegistryRootName(root);
    std::u16string subKey = SettingsKey(settings);
    // Only the parsed subtree below Software and the product name is walked, with subKey extended
    // by the first function for each name.
    WalkKeysBelow(
        *node, subKey,
        [](std::u16string& to, const std::u16string& name) {
            to += u'\\';
            to += name;
        },
        [&](const RegistryNode& current) {
            // A key with neither values nor sub-keys is still created so that it exists. For a
            // file holding only "[...\X\A\B]" with values, X and A are skipped and creating B also
            // creates them.
            if (!current.values.empty() || current.children.empty()) {
                HKEY key{};
                if (RegCreateKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key, nullptr) !=
                    ERROR_SUCCESS) {
                    whole = false;
                } else {
                    const std::u16string fullPath = rootName + u"\\" + subKey;
                    report.keys.push_back(fullPath);
                    for (const RegistryValue& value : current.values) {
                        if (RegSetValueExW(key, value.name.c_str(), value.type,
                                           reinterpret_cast<const uint8_t*>(value.data.data()),
                                           static_cast<uint32_t>(value.data.size())) == ERROR_SUCCESS)
                            report.values.push_back(fullPath + u"\\" + (value.name.empty() ? u"@" : value.name));
                        else
                            whole = false;
                    }
                    RegCloseKey(key);
                }
            }
        });
    return whole;
}

long SetDwordValue(HKEY root, const std::u16string& subKey, const std::u16string& name, uint32_t value)
{
    HKEY key{};
    const long opened = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE, &key);
    if (opened != ERROR_SUCCESS)
        return opened;
    const long written = RegSetValueExW(key, name.c_str(), REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 4);
    const long closed = RegCloseKey(key);
    // The write error takes precedence; the close result is returned only when the write
    // succeeded.
    return written != ERROR_SUCCESS ? written : closed;
}

namespace {

long WriteValue(HKEY root, const std::u16string& subKey, const std::u16string& name, uint32_t type,
                const uint8_t* data, uint32_t size)
{
    HKEY key{};
    const long created = RegCreateKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE, &key, nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    const long written = RegSetValueExW(key, name.c_str(), type, data, size);
    const long closed = RegCloseKey(key);
    return written != ERROR_SUCCESS ? written : closed;
}

} // namespace

long WriteRegistryString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                         const std::u16string& text)
{
    // The size in bytes includes the terminating NUL, so "ab" is (2 + 1) * 2 = 6 bytes.
    return WriteValue(root, subKey, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                      static_cast<uint32_t>((text.size() + 1) * 2));
}

long WriteRegistryDword(HKEY root, const std::u16string& subKey, const std::u16string& name, uint32_t value)
{
    return WriteValue(root, subKey, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 4);
}

void GetValueTypeCode(const CAppSettings& settings, const std::u16string& section, const std::u16string& name,
                      int& code)
{
    code = 0;
    std::u16string path = SettingsKey(settings);
    if (!section.empty())
        path += u"\\" + section;
    HKEY key{};
    if (RegOpenKeyExW(SettingsRoot(settings), path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    uint32_t type = 0;
    // With a null data pointer, RegQueryValueExW reports only the type and size, so a value of any
    // length succeeds.
    uint32_t size = 0; // the type alone: a value of any length has one
    const long status = RegQueryValueExW(key, name.c_str(), &type, nullptr, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return;
    // The table is indexed by the registry type number. Type 0, and any number past the end of the
    // table, map to 12. REG_DWORD (4) gives kCodes[4] = 3.
    static constexpr int kCodes[] = {12, 5, 4, 7, 3, 3, 11, 6, 9, 8, 10};
    code = type < std::size(kCodes) ? kCodes[type] : 12;
}

bool TestFlagBit(uint16_t flags, int index)
{
    return index >= 0 && index <= 15 && ((flags >> index) & 1) != 0;
}

void SetFlagBit(uint16_t& flags, int index, bool value)
{
    if (index < 0 || index > 15)
        return;
    // The shift is done on an unsigned int and then narrowed. Clearing uses the complement of that
    // one bit, so no other bit changes.
    const uint16_t bit = static_cast<uint16_t>(1u << index);
    flags = value ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit);
}
