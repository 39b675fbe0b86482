// One registry hive held in memory, loaded from and saved as a registration (.reg) text file,
// and changed by the journal lines that the registry functions write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/journalfile.h"

struct RegistryValue {
    std::u16string name;
    std::u16string folded;
    std::uint32_t type = 0;
    std::string data;
};

// The registry holds no key more than this many levels below its hive's root.
inline constexpr std::size_t kMaxRegistryKeyDepth = 512;

struct RegistryNode {
    std::u16string name;
    std::vector<RegistryValue> values;                                // in the order written
    std::map<std::u16string, std::unique_ptr<RegistryNode>, std::less<>> children; // by folded name
    // Comment lines of the file (";" and what follows) met after the key's line and before the
    // next key's, as written: the file keeps them after the key's line when it is written again.
    std::vector<std::string> comments;

    // The value of that folded name, or null: looked up through an index once the key holds
    // more than a few values, so that a key of many values loads and changes in linear time.
    const RegistryValue* FindValue(std::u16string_view foldedName) const;
    RegistryValue* FindValue(std::u16string_view foldedName);
    // Removes the value of that folded name, if there is one.
    void EraseValue(std::u16string_view foldedName);
    // Removes every value.
    void ClearValues();

private:
    // Position in values by folded name, of the first m_indexed values (values appended since are
    // added at the next look-up; a removal drops the index).
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
    };
    mutable std::unordered_map<std::u16string, std::size_t, NameHash, std::equal_to<>> m_valueIndex;
    mutable std::size_t m_indexed = 0;
};

// Visits a key and every key below it, each before its subkeys and subkeys in name order, with
// one path lengthened by a name on the way down (append(path, name)) and cut back on the way up:
// no recursion and no path copied per level, so a deep tree costs what its key lines cost.
template <typename Path, typename Append, typename Visit>
void WalkKeysBelow(const RegistryNode& root, Path& path, Append append, Visit visit)
{
    struct Level {
        const RegistryNode* node;
        decltype(RegistryNode::children)::const_iterator next;
        std::size_t pathSize;
    };
    std::vector<Level> levels;
    visit(root);
    levels.push_back(Level{&root, root.children.begin(), path.size()});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.node->children.end()) {
            levels.pop_back();
            continue;
        }
        const RegistryNode& child = *level.next->second;
        ++level.next;
        path.resize(level.pathSize);
        append(path, child.name);
        visit(child);
        levels.push_back(Level{&child, child.children.begin(), path.size()});
    }
}

class CRegistryHive : public CJournaledDocument {
public:
    // rootName: the hive's full name, such as "HKEY_CURRENT_USER".
    explicit CRegistryHive(std::u16string rootName);

    // The key at a path of folded names below the hive's root; null when it does not exist.
    const RegistryNode* Find(const std::vector<std::u16string>& foldedPath) const;
    const RegistryNode& Root() const { return m_root; }

    // Journal lines: make a key path, set a value, delete a value, delete a key with all below.
    // Paths are the key names as given, without the hive's name.
    static std::string CreateKeyChange(const std::vector<std::u16string>& path);
    static std::string SetValueChange(const std::vector<std::u16string>& path, std::u16string_view name,
                                      std::uint32_t type, std::string_view data);
    // SetValueChange appended to line; pathField is the path as KeyPathField gives it.
    static void AppendSetValueChange(std::string& line, std::string_view pathField, std::u16string_view name,
                                     std::uint32_t type, std::string_view data);
    // A key path as change lines hold it.
    static std::string KeyPathField(const std::vector<std::u16string>& path);
    static std::string DeleteValueChange(const std::vector<std::u16string>& path, std::u16string_view name);
    static std::string DeleteKeyChange(const std::vector<std::u16string>& path);

    // What ApplyChange of SetValueChange(path, name, type, data) does, without the line, for the
    // key at the path as Find gave it (a key of this hive, unchanged since): for paths and names
    // that the line carries unchanged (well-formed UTF-16, parts neither empty nor holding "\").
    void ApplySetValue(const RegistryNode& key, std::u16string_view name, std::uint32_t type, std::string_view data);

    // Registration text of one key and everything below it, under the given full path. With
    // impliedKeys false, the line of a key without values that has subkeys is left out (reading
    // a line makes every key above it): the hive file then grows with what it holds, not with
    // the square of its keys' depth.
    // With comments, the comment lines each key holds follow its line (the file as written).
    static void WriteKeyText(const RegistryNode& node, const std::u16string& fullPath, std::string& out,
                             bool impliedKeys = true, bool comments = false);

    // The key lines that the last LoadText left out because they name a key more than
    // kMaxRegistryKeyDepth levels deep (their values are left out with them), each cut to its
    // first 200 characters; changes read from a journal that name such a key are left out too.
    const std::vector<std::u16string>& LeftOutKeys() const { return m_leftOut; }
    // The other lines of the file that the last LoadText could not read and left out (neither a
    // key line of this hive, a value line read whole, a comment nor the header; the values of a
    // key of another hive with their key line), each cut to its first 200 characters.
    const std::vector<std::u16string>& DamagedLines() const { return m_damaged; }
    bool LeftOutOfFile() const override { return !m_leftOut.empty() || !m_damaged.empty(); }
    std::vector<std::u16string> LinesLeftOut() const override
    {
        std::vector<std::u16string> lines = m_leftOut;
        lines.insert(lines.end(), m_damaged.begin(), m_damaged.end());
        return lines;
    }
    void FileWritten() override
    {
        m_leftOut.clear();
        m_damaged.clear();
    }

    void Clear() override;
    void LoadText(std::string_view text) override;
    void ApplyChange(std::string_view change) override;
    std::string SaveText() const override;

private:
    // The named child of the node, made when it is missing.
    RegistryNode* ChildOrNew(RegistryNode& node, std::u16string_view part);
    RegistryNode* MakePath(const std::vector<std::u16string>& path);
    void DeletePath(const std::vector<std::u16string>& path);
    // The same for a path as a change line holds it (UTF-8, parts separated by "\").
    RegistryNode* MakePath(std::string_view path);
    RegistryNode* FindPath(std::string_view path);
    void DeletePath(std::string_view path);
    void SetValue(RegistryNode& node, std::u16string_view name, std::uint32_t type, std::string_view data);

    std::u16string m_rootName;
    RegistryNode m_root;
    // Comment lines before the file's first key of this hive, after its header.
    std::vector<std::string> m_leadingComments;
    std::vector<std::u16string> m_leftOut;
    std::vector<std::u16string> m_damaged;

    void NoteDamagedLine(std::string_view line);

    // Working room of ApplyChange, which is called for every change written or read.
    static constexpr std::size_t kMostFields = 5;
    std::string m_fields[kMostFields];
    std::u16string m_units;
    std::u16string m_name;
    std::u16string m_folded;
    std::string m_data;
};

// Splits a key path at "\" (empty parts are dropped).
std::vector<std::u16string> SplitKeyPath(std::u16string_view path);
