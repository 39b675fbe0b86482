#include "system/xml_document.h"

#include <cerrno>

#include "text/native_path.h"
#include "system/text_files.h"
#include "text/block_file_reader.h"
#include "text/codepage.h"

#include <algorithm>
#include <sstream>

namespace {

std::string ToUtf8(std::u16string_view text)
{
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

// Whether XML 1.0 allows the UTF-16 unit in a document: tab, line feed, carriage return, the
// characters from the blank on, but not U+FFFE and U+FFFF; surrogates are judged as pairs by
// the conversion.
bool IsXmlCharacter(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// A value as the writer stores it: UTF-8, with every character that XML 1.0 does not allow in
// a document (the control characters but tab, line feed and carriage return, the NUL
// included; U+FFFE and U+FFFF) written as U+FFFD, the replacement character, so that any XML
// reader accepts the file and the rest of the text is kept.
std::string ToXmlUtf8(std::u16string_view text)
{
    if (std::all_of(text.begin(), text.end(), IsXmlCharacter))
        return ToUtf8(text);
    std::u16string allowed(text);
    for (char16_t& c : allowed)
        if (!IsXmlCharacter(c))
            c = u'\uFFFD';
    return ToUtf8(allowed);
}

std::u16string FromUtf8(const char* text)
{
    return NarrowToWide(text ? std::string_view(text) : std::string_view(), kCodePageUtf8, kCodePageUtf8);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the start tag that begins at start (its "<" or its name) is closed, by ">" or "/>",
// before limit (one past the parser's error offset, which points at the last byte of a text
// that ends too early). Attribute values are skipped whole, so a ">" inside one does not count.
bool IsStartTagClosed(const std::string& bytes, size_t start, size_t limit)
{
    limit = std::min(limit, bytes.size());
    size_t p = start;
    if (p < limit && bytes[p] == '<')
        ++p;
    while (p < limit && !IsBlank(bytes[p]) && bytes[p] != '/' && bytes[p] != '>')
        ++p;
    for (;;) {
        while (p < limit && IsBlank(bytes[p]))
            ++p;
        if (p >= limit)
            return false;
        if (bytes[p] == '>')
            return true;
        if (bytes[p] == '/')
            return p + 1 < limit && bytes[p + 1] == '>';
        while (p < limit && !IsBlank(bytes[p]) && bytes[p] != '=' && bytes[p] != '/' && bytes[p] != '>')
            ++p;
        while (p < limit && IsBlank(bytes[p]))
            ++p;
        if (p >= limit || bytes[p] != '=')
            return false;
        ++p;
        while (p < limit && IsBlank(bytes[p]))
            ++p;
        if (p >= limit || (bytes[p] != '"' && bytes[p] != '\''))
            return false;
        const size_t close = bytes.find(bytes[p], p + 1);
        if (close == std::string::npos || close >= limit)
            return false;
        p = close + 1;
    }
}

// The last element in document order: the last element child, taken again and again.
pugi::xml_node LastElement(const pugi::xml_document& document)
{
    pugi::xml_node last;
    pugi::xml_node node = document;
    for (;;) {
        pugi::xml_node child = node.last_child();
        while (child && child.type() != pugi::node_element)
            child = child.previous_sibling();
        if (!child)
            return last;
        last = child;
        node = child;
    }
}

// The encoding named by the XML declaration at the start of the bytes (read as ASCII); empty when
// there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (!bytes.starts_with("<?xml"))
        return {};
    const std::size_t end = bytes.find("?>");
    const std::string_view declaration = bytes.substr(0, end);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < declaration.size() && IsBlank(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && IsBlank(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(declaration.substr(at + 1, close - at - 1));
}

// The document's bytes as UTF-8, read in the encoding its writer used: the one its byte-order
// mark or UTF-16's NULs tell, else the one its XML declaration names (UTF-8 when it names none).
// False when they are not whole text in that encoding (a byte that does not decode, a cut
// character, an encoding no converter here knows): the result then holds what could be read.
bool AsUtf8(std::string_view bytes, std::string& utf8)
{
    STR_TEXT_FILE_FORM form;
    const bool whole = TextFileToUtf8(bytes, utf8, &form);
    if (form.codePage != kCodePageUtf8)
        return whole;
    const std::string declared = DeclaredEncoding(utf8);
    const int codePage = declared.empty() ? kCodePageUtf8 : CodePageFromConverterName(declared);
    if (codePage == 0)
        return false;
    std::u16string text;
    const bool decoded = DecodeCodePageWhole(codePage, utf8, text);
    if (codePage == kCodePageUtf8)
        return decoded;
    utf8 = ToUtf8(text);
    return decoded;
}

// Collects pugixml's output.
class CStringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { m_text.append(static_cast<const char*>(data), size); }
    std::string m_text;
};

} // namespace

// --- CXmlElement ---------------------------------------------------------------------------------

std::string CXmlElement::GetName() const
{
    return m_node.name();
}

CXmlElement CXmlElement::FindChild(std::string_view name) const
{
    try {
        return CXmlElement(m_node.child(std::string(name).c_str()));
    } catch (...) {
        return {};
    }
}

std::vector<CXmlElement> CXmlElement::FindChildren(std::string_view name) const
{
    std::vector<CXmlElement> elements;
    try {
        const std::string key(name);
        for (pugi::xml_node child = m_node.child(key.c_str()); child; child = child.next_sibling(key.c_str()))
            elements.emplace_back(child);
    } catch (...) {
        elements.clear();
    }
    return elements;
}

std::u16string CXmlElement::GetText() const
{
    return FromUtf8(m_node.text().get());
}

std::u16string CXmlElement::GetAttrib(std::string_view name) const
{
    try {
        return FromUtf8(m_node.attribute(std::string(name).c_str()).value());
    } catch (...) {
        return {};
    }
}

bool CXmlElement::HasAttrib(std::string_view name) const
{
    try {
        return static_cast<bool>(m_node.attribute(std::string(name).c_str()));
    } catch (...) {
        return false;
    }
}

CXmlElement CXmlElement::AddChild(std::string_view name, std::u16string_view text)
{
    try {
        pugi::xml_node child = m_node.append_child(std::string(name).c_str());
        if (child && !text.empty())
            child.text().set(ToXmlUtf8(text).c_str());
        return CXmlElement(child);
    } catch (...) {
        return {};
    }
}

bool CXmlElement::SetAttrib(std::string_view name, std::u16string_view value)
{
    try {
        const std::string key(name);
        pugi::xml_attribute attribute = m_node.attribute(key.c_str());
        if (!attribute)
            attribute = m_node.append_attribute(key.c_str());
        return attribute && attribute.set_value(ToXmlUtf8(value).c_str());
    } catch (...) {
        return false;
    }
}

bool CXmlElement::SetAttrib(std::string_view name, int32_t value)
{
    return SetAttrib(name, static_cast<int64_t>(value));
}

bool CXmlElement::SetAttrib(std::string_view name, int64_t value)
{
    const std::string digits = std::to_string(value);
    return SetAttrib(name, std::u16string(digits.begin(), digits.end()));
}

// --- CXmlDocument --------------------------------------------------------------------------------

bool CXmlDocument::LoadFile(const std::u16string& path)
{
    Reset();
    try {
        std::string bytes;
        if (!ReadRegularFile(ToNativePath(path), bytes, kSmallFileMostBytes)) {
            // A file far larger than any such document is damaged: it was found (and so is
            // never written over), but nothing of it is read.
            m_fileRead = errno == EFBIG;
            return false;
        }
        m_fileRead = true;
        std::string utf8;
        const bool whole = m_textWhole = AsUtf8(bytes, utf8);
        // A document not read whole in its encoding would come back changed: it counts as
        // damaged, what could be read of it loaded.
        const bool parsed = Parse(utf8);
        m_wellFormed = parsed && whole;
        return m_wellFormed;
    } catch (...) {
        Reset();
        return false;
    }
}

bool CXmlDocument::SetDoc(std::string_view text)
{
    Reset();
    try {
        m_fileRead = true;
        std::string utf8;
        const bool whole = m_textWhole = AsUtf8(text, utf8);
        const bool parsed = Parse(utf8);
        m_wellFormed = parsed && whole;
        return m_wellFormed;
    } catch (...) {
        Reset();
        return false;
    }
}

bool CXmlDocument::Parse(const std::string& bytes)
{
    const pugi::xml_parse_result result =
        m_document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    m_wellFormed = static_cast<bool>(result);
    if (!m_wellFormed) {
        // The element being read when the damage was met may have lost attributes: drop it
        // unless its start tag was complete.
        pugi::xml_node last = LastElement(m_document);
        const ptrdiff_t start = last ? last.offset_debug() : -1;
        if (last && (start < 0 || result.offset < 0 ||
                     !IsStartTagClosed(bytes, static_cast<size_t>(start), static_cast<size_t>(result.offset) + 1)))
            last.parent().remove_child(last);
    }
    return m_wellFormed;
}

void CXmlDocument::Reset()
{
    m_document.reset();
    m_fileRead = false;
    m_wellFormed = false;
    m_textWhole = true;
}

CXmlElement CXmlDocument::GetRoot(std::string_view name) const
{
    const pugi::xml_node root = m_document.document_element();
    if (!root || name != root.name())
        return {};
    return CXmlElement(root);
}

CXmlElement CXmlDocument::NewRecordFile(std::string_view root, std::u16string_view title, std::string_view container)
{
    Reset();
    m_wellFormed = true;
    CXmlElement rootElement(m_document.append_child(std::string(root).c_str()));
    rootElement.AddChild("head").AddChild("title", title);
    return rootElement.AddChild(container);
}

CXmlElement CXmlDocument::FindRecordContainer(std::string_view root, std::string_view container) const
{
    return GetRoot(root).FindChild(container);
}

std::string CXmlDocument::GetDoc() const
{
    try {
        CStringWriter writer;
        m_document.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
        std::string text(kXmlDeclaration);
        text += "\r\n";
        text.reserve(writer.m_text.size() * 21 / 20 + text.size());
        for (char c : writer.m_text) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        return text;
    } catch (...) {
        return {};
    }
}

bool CXmlDocument::Save(const std::u16string& path) const
{
    const std::string text = GetDoc();
    return !text.empty() && ReplaceFileBytes(path, text);
}
