/*
 * Builds a version block as a tree of little-endian nodes, and looks values up in such a block.
 * Node assembles a node from its parts (key, value, children) and then writes its length, value
 * length and type into the six bytes reserved at its head. Every node and every child starts at a
 * multiple of 4 from the block's start. VerQueryValueW reads the same layout back with ParseNode,
 * starting at the root and following the path one key at a time through the children.
 */
#include "platform/versionblock.h"

#include <cstring>
#include <string_view>

#include "platform/namefold.h"
#include "platform/registryhive.h"

namespace {

// Overwrites two bytes already present; used to fill in a node's header once its size is known.
void Put16(std::string& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void Add16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Add32(std::string& out, std::uint32_t value)
{
    Add16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Add16(out, static_cast<std::uint16_t>(value >> 16));
}

// Pads relative to the string's own start; this matches block offsets because every node is
// appended at an aligned offset of its parent.
void Align(std::string& out)
{
    while (out.size() % 4 != 0)
        out += '\0';
}

// One node: length, value length, type, key, padding, value, padding, children.
std::string Node(std::u16string_view key, const std::string& value, std::uint16_t valueLength, std::uint16_t type,
                 const std::string& children)
{
    // Reserved for length, value length and type, filled in at the end.
    std::string out(6, '\0');
    for (char16_t unit : key)
        Add16(out, unit);
    Add16(out, 0);
    Align(out);
    out += value;
    // A leaf's length ends right after its value; the parent pads before the next sibling.
    if (!children.empty()) {
        Align(out);
        out += children;
    }
    Put16(out, 0, static_cast<std::uint16_t>(out.size()));
    // Text values (type 1) count characters with the NUL, as at the strings; binary values (type
    // 0) count bytes, such as 52 and 4.
    Put16(out, 2, valueLength);
    Put16(out, 4, type);
    return out;
}

std::string WideText(std::u16string_view text)
{
    std::string out;
    for (char16_t unit : text)
        Add16(out, unit);
    Add16(out, 0);
    return out;
}

std::uint16_t Get16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

struct ParsedNode {
    std::u16string key;
    // Offsets are from the start of the block; end is one past the node's last byte.
    std::size_t valueOffset = 0;
    std::uint32_t valueLength = 0; // as the caller of VerQueryValueW gets it
    std::size_t childrenOffset = 0;
    std::size_t end = 0;
};

// Reads the node at offset (bounded by limit); false when it does not fit.
bool ParseNode(const unsigned char* block, std::size_t offset, std::size_t limit, ParsedNode& node)
{
    if (offset + 6 > limit)
        return false;
    std::size_t length = Get16(block + offset);
    std::uint16_t valueLength = Get16(block + offset + 2);
    std::uint16_t type = Get16(block + offset + 4);
    // Checking against limit keeps a child inside its parent and the root inside its own stated
    // length.
    if (length < 6 || offset + length > limit)
        return false;
    node.end = offset + length;
    node.key.clear();
    std::size_t at = offset + 6;
    for (;; at += 2) {
        // A key without a zero unit before the node's end makes the node unreadable.
        if (at + 2 > node.end)
            return false;
        char16_t unit = Get16(block + at);
        if (unit == 0)
            break;
        node.key += unit;
    }
    // Skips the zero unit and rounds up to 4: for the root key "VS_VERSION_INFO" the zero unit
    // sits at 36, so the value starts at (36 + 2 + 3) & ~3 = 40.
    at = (at + 2 + 3) & ~std::size_t{3};
    std::size_t valueBytes = type == 1 ? std::size_t{valueLength} * 2 : valueLength;
    if (at > node.end || valueBytes > node.end - at) {
        // A value said to be longer than the node is clipped to the bytes the node holds.
        valueBytes = at > node.end ? 0 : node.end - at;
    }
    node.valueOffset = at;
    node.valueLength = type == 1 ? static_cast<std::uint32_t>(valueBytes / 2) : static_cast<std::uint32_t>(valueBytes);
    // Continuing the root example, the 52-byte value ends at 92, and the children start at 92.
    node.childrenOffset = (at + valueBytes + 3) & ~std::size_t{3};
    return true;
}

} // namespace

std::string BuildVersionBlock(const VersionBlockInfo& info)
{
    std::string fixed;
    // The thirteen fields follow the order of VS_FIXEDFILEINFO, 52 bytes in all.
    Add32(fixed, 0xFEEF04BD);
    Add32(fixed, 0x00010000);
    Add32(fixed, (std::uint32_t{info.fileVersion[0]} << 16) | info.fileVersion[1]);
    Add32(fixed, (std::uint32_t{info.fileVersion[2]} << 16) | info.fileVersion[3]);
    Add32(fixed, (std::uint32_t{info.productVersion[0]} << 16) | info.productVersion[1]);
    Add32(fixed, (std::uint32_t{info.productVersion[2]} << 16) | info.productVersion[3]);
    Add32(fixed, 0x3F); // flag mask
    Add32(fixed, 0);    // flags
    Add32(fixed, 0x40004); // NT, 32-bit Windows
    Add32(fixed, 1);       // application
    Add32(fixed, 0);
    Add32(fixed, 0);
    Add32(fixed, 0);

    std::string strings;
    for (const auto& [name, text] : info.strings) {
        Align(strings);
        strings += Node(name, WideText(text), static_cast<std::uint16_t>(text.size() + 1), 1, {});
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::u16string table;
    std::uint32_t id = (std::uint32_t{info.language} << 16) | info.codePage;
    // Eight hex digits, most significant first: language 0x0409 with code page 1200 (0x04B0) gives
    // "040904b0".
    for (int shift = 28; shift >= 0; shift -= 4)
        table += static_cast<char16_t>(kHex[(id >> shift) & 15]);
    // Both nodes carry no value, so looking up either one fails.
    std::string stringFileInfo = Node(u"StringFileInfo", {}, 0, 1, Node(table, {}, 0, 1, strings));
    std::string translation;
    Add16(translation, info.language);
    Add16(translation, info.codePage);
    std::string varFileInfo = Node(u"VarFileInfo", {}, 0, 1, Node(u"Translation", translation, 4, 0, {}));
    std::string children = stringFileInfo;
    Align(children);
    children += varFileInfo;
    return Node(u"VS_VERSION_INFO", fixed, 52, 0, children);
}

// Walks from the root, searching the current node's children for each path part in turn; with no
// parts left, the root's own value (the fixed information) is returned.
bool VerQueryValueW(const void* block, const char16_t* subBlock, const void** value, std::uint32_t* length)
{
    if (block == nullptr || subBlock == nullptr || value == nullptr || length == nullptr)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(block);
    ParsedNode node;
    // The root's first two bytes give its length, which bounds all reading.
    if (!ParseNode(bytes, 0, Get16(bytes), node))
        return false;
    for (const std::u16string& part : SplitKeyPath(subBlock)) {
        bool found = false;
        std::size_t at = node.childrenOffset;
        ParsedNode child;
        // A child that does not parse ends the search, as if the name were absent.
        while (at < node.end && ParseNode(bytes, at, node.end, child)) {
            if (NamesEqual(child.key, part)) {
                found = true;
                break;
            }
            // Siblings start at the next multiple of 4 after the previous child's end.
            at = (child.end + 3) & ~std::size_t{3};
        }
        if (!found)
            return false;
        node = child;
    }
    // A node that is found but holds no value counts as absent.
    if (node.valueLength == 0)
        return false;
    *value = bytes + node.valueOffset;
    *length = node.valueLength;
    return true;
}
