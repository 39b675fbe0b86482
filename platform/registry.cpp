/*
 * Emulates the Windows registry calls over one text file per root key under the platform root,
 * each a CJournaledFile holding a CRegistryHive. A root key is one of a fixed range of handle
 * values; any other handle is a number from AddHandle that maps to an OpenKey (hive, shared path,
 * rights), copied out under the mutex whenever a call uses it. Reads go through ReadKey, which
 * finds the key again by its folded path under the file's read. Changes go through ChangeHive or
 * ChangeKey, where a decide callback inspects the current hive and composes the change line.
 * Because a handle does not hold its key, a key deleted since it was opened reads as
 * ERROR_KEY_DELETED.
 */
#include "platform/registry.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/journalfile.h"
#include "platform/kept_copies.h"
#include "platform/namefold.h"
#include "text/native_path.h"
#include "platform/platformroot.h"
#include "platform/registryhive.h"
#include "platform/utf8names.h"
#include "text/block_file_reader.h"

namespace {

// Root handles are the values kFirstRoot to kLastRoot; the value minus kFirstRoot indexes
// kRootNames, the hive file names, hiveSlots and the bit in readOnlyHives.
constexpr std::uint32_t kFirstRoot = 0x80000000u;
constexpr std::uint32_t kLastRoot = 0x80000006u;
// Rights a read-only hive refuses: RegOpenKeyExW strips them for KEY_MAXIMUM_ALLOWED and refuses
// any other open that asks for one.
constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | KEY_DELETE |
                                       0x00040000u /* WRITE_DAC */ | 0x00080000u /* WRITE_OWNER */;
// Limits per key name part (checked in Descend) and per value name (checked in ValidValueName).
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;

// Order matters: kRootNames[i] names the root kFirstRoot + i, and RegistryRootFromName turns the
// index back into that handle.
const char16_t* const kRootNames[] = {u"HKEY_CLASSES_ROOT",     u"HKEY_CURRENT_USER",   u"HKEY_LOCAL_MACHINE",
                                      u"HKEY_USERS",            u"HKEY_PERFORMANCE_DATA", u"HKEY_CURRENT_CONFIG",
                                      u"HKEY_DYN_DATA"};

// Seven hives: 0x80000006 - 0x80000000 + 1.
constexpr std::size_t kHives = kLastRoot - kFirstRoot + 1;

// A key's path below its hive; never changed once made, so open keys share it.
struct KeyPath {
    std::vector<std::u16string> path;   // the names as given
    std::vector<std::u16string> folded; // the names folded, to look the key up
    // Built by CRegistryHive::KeyPathField in Descend; the shared root path leaves it empty.
    std::string field;                  // the path as change lines hold it
};

// One shared empty path for every root-level OpenKey, so resolving a root allocates nothing.
const std::shared_ptr<const KeyPath>& RootPath()
{
    static const std::shared_ptr<const KeyPath> root = std::make_shared<const KeyPath>();
    return root;
}

// What a handle stands for; Resolve copies it, and copies share the KeyPath, which is why Descend
// builds a new path and never extends a shared one.
struct OpenKey {
    HKEY hive{};
    std::shared_ptr<const KeyPath> key = RootPath();
    // Rights after ExpandAccess; a root resolves with KEY_ALL_ACCESS.
    std::uint32_t access = 0;

    const std::vector<std::u16string>& Path() const { return key->path; }
    const std::vector<std::u16string>& Folded() const { return key->folded; }
};

// The hive file last used for a hive, and the platform root it is under.
struct HiveSlot {
    std::string root;
    // Points into RegistryState::files, whose entries are never removed, so it stays valid after
    // the mutex is released.
    CJournaledFile* file = nullptr;
};

// The mutex guards handles, nextHandle, files and hiveSlots; readOnlyHives is atomic and read
// without it.
struct RegistryState {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, OpenKey> handles;
    // Handle ids stay from 1 to kFirstRoot - 1, so a handle is never null and never equals a root.
    std::uint32_t nextHandle = 1;
    // Keyed by full path, so going back to an earlier platform root finds the same CJournaledFile
    // again.
    std::map<std::string, std::unique_ptr<CJournaledFile>> files; // never removed
    std::array<HiveSlot, kHives> hiveSlots;
    std::atomic<std::uint32_t> readOnlyHives{0}; // a bit for each hive
};

// Built on first use; initialization of a function-local static is thread-safe.
RegistryState& State()
{
    static RegistryState state;
    return state;
}

bool IsRoot(HKEY key)
{
    auto value = static_cast<std::uint32_t>(key);
    return value >= kFirstRoot && value <= kLastRoot;
}

// The hive's index picks the bit: kFirstRoot + 2 gives 1 << 2 = 4. A handle that is not a root
// gives 0, so it is never read-only.
std::uint32_t HiveBit(HKEY hive)
{
    return IsRoot(hive) ? 1u << (static_cast<std::uint32_t>(hive) - kFirstRoot) : 0;
}

// Generic rights add the matching key rights; the bits asked for stay set. MAXIMUM_ALLOWED becomes
// KEY_ALL_ACCESS here, and RegOpenKeyExW trims it for read-only hives.
std::uint32_t ExpandAccess(std::uint32_t access)
{
    if (access & 0x80000000u) // GENERIC_READ
        access |= KEY_READ;
    if (access & 0x40000000u) // GENERIC_WRITE
        access |= KEY_WRITE;
    if (access & (0x10000000u | KEY_MAXIMUM_ALLOWED)) // GENERIC_ALL, MAXIMUM_ALLOWED
        access |= KEY_ALL_ACCESS;
    return access;
}

bool HiveReadOnly(HKEY hive)
{
    return (State().readOnlyHives.load(std::memory_order_relaxed) & HiveBit(hive)) != 0;
}

// The file of a hive (a root key) under a platform root.
std::string HiveFileUnder(const std::string& root, HKEY hive)
{
    static const char* const kFileNames[] = {"HKEY_CLASSES_ROOT.reg",     "HKEY_CURRENT_USER.reg",
                                             "HKEY_LOCAL_MACHINE.reg",    "HKEY_USERS.reg",
                                             "HKEY_PERFORMANCE_DATA.reg", "HKEY_CURRENT_CONFIG.reg",
                                             "HKEY_DYN_DATA.reg"};
    // For root "/p" and kFirstRoot + 1 this gives "/p/registry/HKEY_CURRENT_USER.reg".
    return root + "/registry/" + kFileNames[static_cast<std::uint32_t>(hive) - kFirstRoot];
}

// Null for a handle that is not a root or when no platform root is set; callers turn null into
// their own error.
CJournaledFile* HiveFile(HKEY hive)
{
    if (!IsRoot(hive))
        return nullptr;
    // The platform root is looked up at every call (it may change); the file of a hive under the
    // same root as the last time is taken without making its path again.
    std::string root = GetPlatformRoot();
    if (root.empty())
        return nullptr;
    RegistryState& state = State();
    std::lock_guard guard(state.mutex);
    // The slot is a cache of the last lookup; a different root falls through to the files map.
    HiveSlot& slot = state.hiveSlots[static_cast<std::uint32_t>(hive) - kFirstRoot];
    if (slot.file != nullptr && slot.root == root)
        return slot.file;
    std::string path = HiveFileUnder(root, hive);
    std::unique_ptr<CJournaledFile>& file = state.files[path];
    if (!file)
        file = std::make_unique<CJournaledFile>(path, std::make_unique<CRegistryHive>(RegistryRootName(hive)), true);
    slot.root = std::move(root);
    slot.file = file.get();
    return file.get();
}

// A root needs no lookup; another handle is copied out under the mutex, so the caller works on a
// snapshot even if the handle is closed meanwhile.
long Resolve(HKEY key, OpenKey& out)
{
    if (IsRoot(key)) {
        out = OpenKey{key, RootPath(), KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    RegistryState& state = State();
    std::lock_guard guard(state.mutex);
    auto found = state.handles.find(static_cast<std::uint32_t>(key));
    if (found == state.handles.end())
        return ERROR_INVALID_HANDLE;
    out = found->second;
    return ERROR_SUCCESS;
}

// Resolves key and checks that it was opened with the right; a change also needs a writable hive.
long ResolveWithRight(HKEY key, std::uint32_t right, OpenKey& out, bool change = false)
{
    long status = Resolve(key, out);
    if (status != ERROR_SUCCESS)
        return status;
    // A root always has every right, so only a read-only hive stops a change made through it.
    if (!(out.access & right) || (change && HiveReadOnly(out.hive)))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Appends the parts of subKey to the key's path; false for a name the registry cannot hold.
bool Descend(OpenKey& key, const char16_t* subKey)
{
    // No subKey leaves the key as it is, so the call opens the same key again.
    if (subKey == nullptr)
        return true;
    std::u16string_view rest(subKey);
    std::shared_ptr<KeyPath> longer;
    while (!rest.empty()) {
        // Splits on backslashes and skips empty parts: "a\\\\b\\" gives "a" and "b".
        std::size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        if (part.empty())
            continue;
        // A carriage return or line feed would break the hive file's line, so such a name is
        // refused like an overlong or malformed one.
        if (part.size() > kMaxKeyNameChars || !IsWellFormedUtf16(part) ||
            part.find_first_of(u"\r\n") != std::u16string_view::npos)
            return false;
        // Stops early once the path is full; the check after the loop catches the last part.
        if (longer && longer->path.size() >= kMaxRegistryKeyDepth)
            return false; // no longer walked: deeper than the registry goes
        // The path is copied only when a real part appears, so a subKey of only backslashes keeps
        // sharing the old path.
        if (!longer) {
            longer = std::make_shared<KeyPath>();
            std::size_t size = key.Path().size() + 4;
            longer->path.reserve(size);
            longer->folded.reserve(size);
            longer->path = key.Path();
            longer->folded = key.Folded();
        }
        longer->path.emplace_back(part);
        longer->folded.push_back(FoldName(part));
    }
    if (longer) {
        if (longer->path.size() > kMaxRegistryKeyDepth)
            return false; // deeper than the registry goes
        // The field is computed once per new path, so each value set later reuses it.
        longer->field = CRegistryHive::KeyPathField(longer->path);
        key.key = std::move(longer);
    }
    return true;
}

bool ValidValueName(const char16_t* name)
{
    // A null name stands for the key's default value.
    if (name == nullptr)
        return true;
    std::u16string_view view(name);
    // A line break would end the value's line in the hive's file and lose the value there.
    return view.size() <= kMaxValueNameChars && IsWellFormedUtf16(view) &&
           view.find_first_of(u"\r\n") == std::u16string_view::npos;
}

// The value named so, compared without regard to case.
const RegistryValue* FindValueNoCase(const RegistryNode& node, std::u16string_view name)
{
    // Lookups go through folded names, so "Path" finds a value stored as "PATH".
    return node.FindValue(FoldName(name));
}

// Skips 0, ids at or above kFirstRoot and ids in use, wrapping back to 1: after kFirstRoot - 1 is
// handed out, the next search starts again at 1.
HKEY AddHandle(OpenKey key)
{
    RegistryState& state = State();
    std::lock_guard guard(state.mutex);
    while (state.nextHandle == 0 || state.nextHandle >= kFirstRoot || state.handles.count(state.nextHandle) != 0)
        state.nextHandle = state.nextHandle >= kFirstRoot ? 1 : state.nextHandle + 1;
    std::uint32_t id = state.nextHandle++;
    state.handles.emplace(id, std::move(key));
    return static_cast<HKEY>(id);
}

// The cast holds because HiveFile builds every CJournaledFile with a CRegistryHive.
const CRegistryHive& HiveOf(const CJournaledDocument& document)
{
    return static_cast<const CRegistryHive&>(document);
}

// Reads a key's node under the hive's lock.
template <typename Reader>
long ReadKey(const OpenKey& key, Reader reader)
{
    CJournaledFile* file = HiveFile(key.hive);
    if (file == nullptr)
        return ERROR_FILE_NOT_FOUND;
    long result = ERROR_SUCCESS;
    file->Read([&](const CJournaledDocument& document) {
        const RegistryNode* node = HiveOf(document).Find(key.Folded());
        result = node == nullptr ? ERROR_KEY_DELETED : reader(*node);
    });
    return result;
}

// Changes a hive as decide says. apply, when given, makes the decided change in the hive in place
// of ApplyChange reading its line again (see CJournaledFile::Change).
long ChangeHive(HKEY hive, FunctionRef<long(const CRegistryHive&, std::string&)> decide,
                const FunctionRef<void(CRegistryHive&)>* apply = nullptr)
{
    CJournaledFile* file = HiveFile(hive);
    if (file == nullptr)
        return ERROR_CANTWRITE;
    auto decideHive = [&](const CJournaledDocument& document, std::string& change) {
        return decide(HiveOf(document), change);
    };
    // Built in any case but called only when apply was given, since it dereferences apply.
    auto applyHive = [&](CJournaledDocument& document) { (*apply)(static_cast<CRegistryHive&>(document)); };
    long result = apply == nullptr ? file->Change(decideHive) : file->Change(decideHive, applyHive);
    // A missing folder is reported as ERROR_CANTWRITE, the same as having no hive file.
    return result == ERROR_PATH_NOT_FOUND ? ERROR_CANTWRITE : result;
}

// Changes an open key; decide sees the key's node, never null (a deleted key is ERROR_KEY_DELETED).
template <typename Decide>
long ChangeKey(const OpenKey& key, Decide decide, const FunctionRef<void(CRegistryHive&)>* apply = nullptr)
{
    // The key is found again inside decide, so the check and the change see the same state of the
    // hive.
    return ChangeHive(
        key.hive,
        [&](const CRegistryHive& hive, std::string& change) -> long {
            const RegistryNode* node = hive.Find(key.Folded());
            return node == nullptr ? ERROR_KEY_DELETED : decide(node, change);
        },
        apply);
}

// Copies a name with its terminator into a caller's buffer of nameChars characters.
long CopyName(const std::u16string& source, char16_t* name, std::uint32_t* nameChars)
{
    if (*nameChars < source.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(source.begin(), source.end(), name);
    name[source.size()] = u'\0';
    *nameChars = static_cast<std::uint32_t>(source.size());
    return ERROR_SUCCESS;
}

// Null dataSize is allowed only with null data. Null data with a size only reports the size; a
// buffer too small gets the needed size and ERROR_MORE_DATA, with nothing copied.
long CopyOut(std::string_view bytes, std::uint8_t* data, std::uint32_t* dataSize)
{
    if (dataSize == nullptr)
        return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    auto size = static_cast<std::uint32_t>(bytes.size());
    if (data != nullptr && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr && size > 0)
        std::memcpy(data, bytes.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

} // namespace

std::u16string RegistryRootName(HKEY hive)
{
    if (!IsRoot(hive))
        return {};
    return kRootNames[static_cast<std::uint32_t>(hive) - kFirstRoot];
}

// Full names first, then the short forms; HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA have none. An
// unknown name gives the null HKEY.
HKEY RegistryRootFromName(std::u16string_view name)
{
    for (std::uint32_t i = 0; i <= kLastRoot - kFirstRoot; ++i) {
        if (NamesEqual(name, kRootNames[i]))
            return static_cast<HKEY>(kFirstRoot + i);
    }
    static const std::pair<const char16_t*, HKEY> kShort[] = {{u"HKCR", HKEY_CLASSES_ROOT},
                                                              {u"HKCU", HKEY_CURRENT_USER},
                                                              {u"HKLM", HKEY_LOCAL_MACHINE},
                                                              {u"HKU", HKEY_USERS},
                                                              {u"HKCC", HKEY_CURRENT_CONFIG}};
    for (const auto& [shortName, hive] : kShort) {
        if (NamesEqual(name, shortName))
            return hive;
    }
    return HKEY{};
}

// Only makes the path; unlike HiveFile it creates no CJournaledFile.
std::string RegistryHiveFile(HKEY hive)
{
    std::string root = GetPlatformRoot();
    if (root.empty() || !IsRoot(hive))
        return {};
    return HiveFileUnder(root, hive);
}

// Empty when the hive has no file.
std::vector<std::u16string> RegistryKeysLeftOut(HKEY hive)
{
    std::vector<std::u16string> leftOut;
    if (CJournaledFile* file = HiveFile(hive))
        file->Read([&](const CJournaledDocument& document) { leftOut = HiveOf(document).LeftOutKeys(); });
    return leftOut;
}

std::vector<std::u16string> RegistryLinesNotRead(HKEY hive)
{
    std::vector<std::u16string> lines;
    if (CJournaledFile* file = HiveFile(hive))
        file->Read([&](const CJournaledDocument& document) { lines = HiveOf(document).DamagedLines(); });
    return lines;
}

std::u16string KeepRegistryHiveWithLinesNotRead(HKEY hive)
{
    CJournaledFile* file = HiveFile(hive);
    if (file == nullptr)
        return {};
    // The kept name is native; it is converted to UTF-16 for callers.
    const std::string kept = file->KeepFileWithLinesLeftOut();
    return FromNativePath(kept);
}

std::vector<STR_KEPT_COPY> TakeRegistryKeptCopies(HKEY hive)
{
    std::vector<STR_KEPT_COPY> kept;
    const std::string file = RegistryHiveFile(hive);
    if (file.empty())
        return kept;
    // The folder keeps its trailing slash; with no slash at all rfind gives npos, plus one is 0,
    // and the folder is empty.
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    for (std::string& name : TakeKeptCopyNotes(file)) {
        // The lines are those the hive leaves out of the kept copy.
        CRegistryHive copy(RegistryRootName(hive));
        std::string text;
        if (ReadRegularFile(folder + name, text))
            copy.LoadText(text);
        kept.push_back(STR_KEPT_COPY{file, std::move(name), copy.LinesLeftOut()});
    }
    // A journal kept for its damaged lines before a fold removed it.
    for (STR_KEPT_COPY& copy : TakeKeptJournalCopies(file))
        kept.push_back(std::move(copy));
    return kept;
}

bool IsRegistryHiveUnreadable(HKEY hive)
{
    CJournaledFile* file = HiveFile(hive);
    return file != nullptr && file->IsUnreadable();
}

// The current user's hive is checked first; empty when both can be read.
std::string UnreadableUserOrMachineHiveFile()
{
    for (const HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        if (IsRegistryHiveUnreadable(hive))
            return RegistryHiveFile(hive);
    return {};
}

// The atomic fetch operations change one bit without taking the mutex.
void SetRegistryHiveWritable(HKEY hive, bool writable)
{
    if (writable)
        State().readOnlyHives.fetch_and(~HiveBit(hive));
    else
        State().readOnlyHives.fetch_or(HiveBit(hive));
}

long RegOpenKeyExW(HKEY key, const char16_t* subKey, std::uint32_t /*options*/, std::uint32_t access, HKEY* result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = HKEY{};
    OpenKey opened;
    long status = Resolve(key, opened);
    if (status != ERROR_SUCCESS)
        return status;
    // A name the registry cannot hold is reported as a missing key.
    if (!Descend(opened, subKey))
        return ERROR_FILE_NOT_FOUND;
    opened.access = ExpandAccess(access);
    // KEY_MAXIMUM_ALLOWED opens read-only by dropping write rights; an explicit write right
    // refuses the open instead.
    if (HiveReadOnly(opened.hive)) {
        if (access & KEY_MAXIMUM_ALLOWED)
            opened.access &= ~kWriteRights;
        else if (opened.access & kWriteRights)
            return ERROR_ACCESS_DENIED;
    }
    // Only checks that the key exists now; the handle does not keep it from being deleted later.
    status = ReadKey(opened, [](const RegistryNode&) -> long { return ERROR_SUCCESS; });
    if (status != ERROR_SUCCESS)
        return status == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : status;
    *result = AddHandle(std::move(opened));
    return ERROR_SUCCESS;
}

long RegCreateKeyExW(HKEY key, const char16_t* subKey, std::uint32_t /*options*/, std::uint32_t access, HKEY* result,
                     std::uint32_t* disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = HKEY{};
    OpenKey parent;
    long status = Resolve(key, parent);
    if (status != ERROR_SUCCESS)
        return status;
    OpenKey created = parent;
    // Unlike RegOpenKeyExW, an invalid name here is a bad parameter.
    if (!Descend(created, subKey))
        return ERROR_INVALID_PARAMETER;
    created.access = ExpandAccess(access);
    if (HiveReadOnly(created.hive))
        return ERROR_ACCESS_DENIED;
    bool isNew = false;
    // An existing key opens without a change or a right check on the parent; the parent's
    // KEY_CREATE_SUB_KEY is needed only when a key is really made.
    status = ChangeHive(created.hive, [&](const CRegistryHive& hive, std::string& change) -> long {
        if (hive.Find(created.Folded()) != nullptr)
            return ERROR_SUCCESS;
        if (hive.Find(parent.Folded()) == nullptr)
            return ERROR_KEY_DELETED;
        if (!(parent.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        isNew = true;
        // One change line carries the created key's whole path.
        change = CRegistryHive::CreateKeyChange(created.Path());
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition != nullptr)
        *disposition = isNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = AddHandle(std::move(created));
    return ERROR_SUCCESS;
}

long RegCreateKeyW(HKEY key, const char16_t* subKey, HKEY* result)
{
    // KEY_MAXIMUM_ALLOWED becomes KEY_ALL_ACCESS in ExpandAccess.
    return RegCreateKeyExW(key, subKey, REG_OPTION_NON_VOLATILE, KEY_MAXIMUM_ALLOWED, result, nullptr);
}

long RegCloseKey(HKEY key)
{
    // Root handles are never stored, so closing one always succeeds.
    if (IsRoot(key))
        return ERROR_SUCCESS;
    RegistryState& state = State();
    std::lock_guard guard(state.mutex);
    return state.handles.erase(static_cast<std::uint32_t>(key)) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

long RegQueryValueExW(HKEY key, const char16_t* valueName, std::uint32_t* type, std::uint8_t* data,
                      std::uint32_t* dataSize)
{
    OpenKey opened;
    long status = ResolveWithRight(key, KEY_QUERY_VALUE, opened);
    if (status != ERROR_SUCCESS)
        return status;
    if (data != nullptr && dataSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    // A null name reads the default value, stored under the empty name.
    std::u16string folded = FoldName(valueName == nullptr ? u"" : valueName);
    return ReadKey(opened, [&](const RegistryNode& node) -> long {
        const RegistryValue* value = node.FindValue(folded);
        if (value == nullptr)
            return ERROR_FILE_NOT_FOUND;
        if (type != nullptr)
            *type = value->type;
        return CopyOut(value->data, data, dataSize);
    });
}

long RegSetValueExW(HKEY key, const char16_t* valueName, std::uint32_t type, const std::uint8_t* data,
                    std::uint32_t dataSize)
{
    OpenKey opened;
    long status = ResolveWithRight(key, KEY_SET_VALUE, opened, true);
    if (status != ERROR_SUCCESS)
        return status;
    // Null data is allowed only with size 0, which sets an empty value.
    if ((data == nullptr && dataSize > 0) || !ValidValueName(valueName))
        return ERROR_INVALID_PARAMETER;
    std::u16string_view name = valueName == nullptr ? std::u16string_view() : std::u16string_view(valueName);
    std::string_view bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : dataSize);
    // Set by decide and read by apply, which runs on the hive decide saw.
    const RegistryNode* target = nullptr;
    // The path and the name come through the line unchanged (Descend and ValidValueName), and
    // the hive is as decide saw it: the line would set the value on the same key.
    auto setValue = [&](CRegistryHive& hive) { hive.ApplySetValue(*target, name, type, bytes); };
    const FunctionRef<void(CRegistryHive&)> apply = setValue;
    return ChangeKey(
        opened,
        [&](const RegistryNode* node, std::string& change) -> long {
            target = node;
            const RegistryValue* old = FindValueNoCase(*node, name);
            // The same type and bytes leave the hive as it is and add no change line.
            if (old != nullptr && old->type == type && old->data == bytes)
                return ERROR_SUCCESS;
            CRegistryHive::AppendSetValueChange(change, opened.key->field, name, type, bytes);
            return ERROR_SUCCESS;
        },
        &apply);
}

long RegDeleteValueW(HKEY key, const char16_t* valueName)
{
    OpenKey opened;
    long status = ResolveWithRight(key, KEY_SET_VALUE, opened, true);
    if (status != ERROR_SUCCESS)
        return status;
    std::u16string name = valueName == nullptr ? std::u16string() : std::u16string(valueName);
    std::u16string folded = FoldName(name);
    // A missing value fails before any change is written.
    return ChangeKey(opened, [&](const RegistryNode* node, std::string& change) -> long {
        if (node->FindValue(folded) == nullptr)
            return ERROR_FILE_NOT_FOUND;
        change = CRegistryHive::DeleteValueChange(opened.Path(), name);
        return ERROR_SUCCESS;
    });
}

long RegDeleteKeyW(HKEY key, const char16_t* subKey)
{
    // Null is refused here rather than deleting the key the handle names.
    if (subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    OpenKey target;
    long status = Resolve(key, target);
    if (status != ERROR_SUCCESS)
        return status;
    if (!Descend(target, subKey))
        return ERROR_FILE_NOT_FOUND;
    // An empty path is the hive's root.
    if (target.Path().empty() || HiveReadOnly(target.hive))
        return ERROR_ACCESS_DENIED; // a hive's root is never deleted
    return ChangeHive(target.hive, [&](const CRegistryHive& hive, std::string& change) -> long {
        const RegistryNode* node = hive.Find(target.Folded());
        if (node == nullptr)
            return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys is deleted; there is no recursive delete.
        if (!node->children.empty())
            return ERROR_ACCESS_DENIED;
        change = CRegistryHive::DeleteKeyChange(target.Path());
        return ERROR_SUCCESS;
    });
}

long RegEnumKeyExW(HKEY key, std::uint32_t index, char16_t* name, std::uint32_t* nameChars)
{
    OpenKey opened;
    long status = ResolveWithRight(key, KEY_ENUMERATE_SUB_KEYS, opened);
    if (status != ERROR_SUCCESS)
        return status;
    if (name == nullptr || nameChars == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Subkeys come in the order of node.children; std::next walks there from the start, so each
    // call costs the index.
    return ReadKey(opened, [&](const RegistryNode& node) -> long {
        if (index >= node.children.size())
            return ERROR_NO_MORE_ITEMS;
        auto child = std::next(node.children.begin(), static_cast<std::ptrdiff_t>(index));
        return CopyName(child->second->name, name, nameChars);
    });
}

long RegEnumValueW(HKEY key, std::uint32_t index, char16_t* name, std::uint32_t* nameChars, std::uint32_t* type,
                   std::uint8_t* data, std::uint32_t* dataSize)
{
    OpenKey opened;
    long status = ResolveWithRight(key, KEY_QUERY_VALUE, opened);
    if (status != ERROR_SUCCESS)
        return status;
    if (name == nullptr || nameChars == nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;
    return ReadKey(opened, [&](const RegistryNode& node) -> long {
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        const RegistryValue& value = node.values[index];
        // The name's room is checked first, so a short name buffer leaves every output unchanged.
        if (*nameChars < value.name.size() + 1)
            return ERROR_MORE_DATA;
        // Data too small still copies the name and type, then returns ERROR_MORE_DATA.
        long copied = CopyOut(value.data, data, dataSize);
        CopyName(value.name, name, nameChars);
        if (type != nullptr)
            *type = value.type;
        return copied;
    });
}

long RegQueryInfoKeyW(HKEY key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyChars, std::uint32_t* values,
                      std::uint32_t* maxValueNameChars, std::uint32_t* maxValueBytes)
{
    OpenKey opened;
    long status = ResolveWithRight(key, KEY_QUERY_VALUE, opened);
    if (status != ERROR_SUCCESS)
        return status;
    return ReadKey(opened, [&](const RegistryNode& node) -> long {
        // Longest subkey and value names in characters, without terminators; longest data in
        // bytes.
        std::size_t longestKey = 0, longestName = 0, longestData = 0;
        for (const auto& [folded, child] : node.children)
            longestKey = std::max(longestKey, child->name.size());
        for (const RegistryValue& value : node.values) {
            longestName = std::max(longestName, value.name.size());
            longestData = std::max(longestData, value.data.size());
        }
        if (subKeys != nullptr)
            *subKeys = static_cast<std::uint32_t>(node.children.size());
        if (maxSubKeyChars != nullptr)
            *maxSubKeyChars = static_cast<std::uint32_t>(longestKey);
        if (values != nullptr)
            *values = static_cast<std::uint32_t>(node.values.size());
        if (maxValueNameChars != nullptr)
            *maxValueNameChars = static_cast<std::uint32_t>(longestName);
        if (maxValueBytes != nullptr)
            *maxValueBytes = static_cast<std::uint32_t>(longestData);
        return ERROR_SUCCESS;
    });
}

long RegFlushKey(HKEY key)
{
    OpenKey opened;
    long status = Resolve(key, opened);
    if (status != ERROR_SUCCESS)
        return status;
    CJournaledFile* file = HiveFile(opened.hive);
    // Compacting folds the journal into the hive file; failure or no file gives ERROR_CANTWRITE.
    return file != nullptr && file->Compact() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

std::string RegistryKeyText(HKEY hive, const char16_t* subKey)
{
    OpenKey key;
    // Only a root handle is accepted; empty text means no such key or no hive file.
    if (!IsRoot(hive) || Resolve(hive, key) != ERROR_SUCCESS || !Descend(key, subKey))
        return {};
    CJournaledFile* file = HiveFile(hive);
    if (file == nullptr)
        return {};
    std::u16string fullPath = RegistryRootName(hive);
    for (const std::u16string& part : key.Path())
        fullPath += u'\\' + part;
    std::string text;
    file->Read([&](const CJournaledDocument& document) {
        const RegistryNode* node = HiveOf(document).Find(key.Folded());
        if (node == nullptr)
            return;
        // The header line, then the key and its subkeys written by WriteKeyText under the full
        // path built above.
        text = "Windows Registry Editor Version 5.00\r\n";
        CRegistryHive::WriteKeyText(*node, fullPath, text);
    });
    return text;
}
