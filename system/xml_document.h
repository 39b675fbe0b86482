// The program's XML files: a document over pugixml with the program's own conventions.
//
// A record file is an XML 1.0 declaration naming UTF-8 and a CR LF, then a root element that
// holds a "head" element with a "title" and a record container with one element per record,
// whose fields are attributes in a fixed order. Documents are written with CR LF line ends
// to a temporary file in the target's folder, which is then renamed over the old file, so a
// failed write never loses the old file.
//
// Loading never writes. A file that is not well-formed (cut short, damaged) loads as far as
// it is readable: every element up to the damage is there, and an element whose start tag
// was cut off is dropped, so no half-read record reaches the caller. Nothing here throws.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One element of a document; empty (false) when it was not found. A handle into its
// document: it stays valid while the document lives and is not reset.
class CXmlElement {
public:
    CXmlElement() = default;
    explicit CXmlElement(pugi::xml_node node) : m_node(node) {}

    explicit operator bool() const { return static_cast<bool>(m_node); }
    std::string GetName() const;

    // The first child element of that name; empty when there is none.
    CXmlElement FindChild(std::string_view name) const;
    // Every child element of that name, in document order.
    std::vector<CXmlElement> FindChildren(std::string_view name) const;
    // The element's text (its first text or CDATA child), empty when it has none.
    std::u16string GetText() const;

    // The attribute's value; empty when it is missing.
    std::u16string GetAttrib(std::string_view name) const;
    bool HasAttrib(std::string_view name) const;

    // A new last child element (with the text, when given); empty on failure.
    CXmlElement AddChild(std::string_view name, std::u16string_view text = {});
    // Sets the attribute, appending it after the others when it is new.
    bool SetAttrib(std::string_view name, std::u16string_view value);
    bool SetAttrib(std::string_view name, int32_t value);
    bool SetAttrib(std::string_view name, int64_t value);

    pugi::xml_node Node() const { return m_node; }

private:
    pugi::xml_node m_node;
};

class CXmlDocument {
public:
    CXmlDocument() = default;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Reads the file. True when it was read and is well-formed. False when it is missing or
    // cannot be read (the document is then empty) or when it is not well-formed (the readable
    // part stays loaded; IsFileRead tells the two apart). A regular file larger than
    // kSmallFileMostBytes is not read at all, and counts as read and not well-formed.
    [[nodiscard]] bool LoadFile(const std::u16string& path);
    // The same over a text in memory (UTF-8, or UTF-16 with a byte-order mark).
    bool SetDoc(std::string_view text);

    // Whether the last load found a file to read, and whether what it read is well-formed.
    bool IsFileRead() const { return m_fileRead; }
    bool IsWellFormed() const { return m_wellFormed; }
    // Whether the last load read every character as written, in the encoding the file's writer
    // used (its byte-order mark, UTF-16's NULs or its XML declaration): when not, each character
    // that could not be read is U+FFFD, and the document counts as not well-formed.
    bool IsTextWhole() const { return m_textWhole; }

    // Empties the document.
    void Reset();
    // The root element when it has that name, else empty.
    CXmlElement GetRoot(std::string_view name) const;

    // Replaces the document by a new record file: root, "head" with "title", and the empty
    // record container, which is returned.
    CXmlElement NewRecordFile(std::string_view root, std::u16string_view title, std::string_view container);
    // The record container of a record file (container inside root); empty when the root is
    // not of that name or has no such container.
    CXmlElement FindRecordContainer(std::string_view root, std::string_view container) const;

    // The whole document as it would be saved: the declaration, CR LF, then the elements
    // indented by tabs, each line ended by CR LF.
    std::string GetDoc() const;
    // Writes GetDoc to a temporary file beside the path and renames it over the path. False
    // when anything fails; the old file is then left as it was.
    [[nodiscard]] bool Save(const std::u16string& path) const;

private:
    bool Parse(const std::string& bytes);

    pugi::xml_document m_document;
    bool m_fileRead = false;
    bool m_wellFormed = false;
    bool m_textWhole = true;
};

// The XML declaration every file of the program begins with (followed by CR LF).
inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
