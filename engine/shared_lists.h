// The lists in the data folder are shared: every platform root's program writes them, and another
// writer (an older version of the program, another user of a shared data folder, a tool) may
// change one while this program holds what it read. A writer here never drops what another wrote
// since it read the file: it writes its own list as it stands only when the file is as it was
// read; otherwise it merges by entry (what the other writer added is kept, what it removed stays
// removed, what this program added or removed is done as well), or, where the other writer's file
// cannot be read whole, keeps that file beside itself under a number before it writes its own.
// Either case is noted in the error log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What a list file held when it was read.
struct STR_LIST_FILE_STAMP {
    bool Taken = false;     // the file was looked at
    bool Present = false;   // and was there
    uint64_t Size = 0;
    uint64_t Digest = 0;    // of its bytes
};

// The stamp of the file as it is now (taken before it is read: a change made between the stamp
// and the read only makes the writer merge with what it already holds).
STR_LIST_FILE_STAMP TakeListFileStamp(const std::u16string& path);

// Whether the file differs from its stamp: another writer has written it, or removed it, since.
// An untaken stamp counts as unchanged.
bool ListFileChangedSince(const std::u16string& path, const STR_LIST_FILE_STAMP& stamp);

// The three-way merge of a list by entry: asRead is what this program read, ours what it holds
// now, theirs what the file holds now. Ours, less each entry that the other writer removed (as
// often as it removed it), followed by each entry that the other writer added and ours does not
// hold, in their order. When theirs equals asRead the result is ours.
template <typename Entry, typename Same>
std::vector<Entry> MergeListEntries(const std::vector<Entry>& asRead, const std::vector<Entry>& ours,
                                    const std::vector<Entry>& theirs, Same same)
{
    // Each entry of one list is matched with at most one of the other.
    const auto unmatched = [&same](const std::vector<Entry>& from, const std::vector<Entry>& against) {
        std::vector<bool> used(against.size(), false);
        std::vector<const Entry*> left;
        for (const Entry& entry : from) {
            bool found = false;
            for (size_t i = 0; i < against.size() && !found; ++i)
                if (!used[i] && same(entry, against[i]))
                    used[i] = found = true;
            if (!found)
                left.push_back(&entry);
        }
        return left;
    };
    std::vector<const Entry*> removed = unmatched(asRead, theirs);
    std::vector<const Entry*> added = unmatched(theirs, asRead);
    std::vector<Entry> merged;
    for (const Entry& entry : ours) {
        bool dropped = false;
        for (auto it = removed.begin(); it != removed.end() && !dropped; ++it)
            if (same(entry, **it)) {
                removed.erase(it);
                dropped = true;
            }
        if (!dropped)
            merged.push_back(entry);
    }
    for (const Entry* entry : added) {
        bool held = false;
        for (const Entry& kept : merged)
            held = held || same(kept, *entry);
        if (!held)
            merged.push_back(*entry);
    }
    return merged;
}

// How a shared list was written.
enum class SharedListWrite {
    Written,         // the file was as read: this program's list went in as it stands
    Merged,          // another writer had changed it: the merge went in
    KeptOthersFile,  // another writer's file could not be read whole: kept under a number, this list written
    Failed,          // nothing could be written; the file is as it was
};

// A shared list file and what this program read of it.
template <typename Entry>
struct STR_SHARED_LIST {
    std::u16string Path;
    STR_LIST_FILE_STAMP Stamp;
    std::vector<Entry> AsRead;
};

// The note of a merge or of a kept file in the error log; the kept file's name is empty for a
// merge.
void NoteSharedListWrite(const std::u16string& errorsFile, const std::u16string& path, const std::u16string& kept);
// Keeps the file at path beside itself under the next free number; the kept file's name, empty
// when it could not be kept.
std::u16string KeepOthersListFile(const std::u16string& path);

// Writes the list into its shared file at path. The list's stamp and AsRead are what this program
// read of that file (both are brought up to what was written, for a later write in the same
// session; a list read from another path, or never read, counts as an empty file); load reads a
// file (true when whole), save writes one (true when written), same tells whether two entries
// are one. On a merge, ours becomes the merged list. errorsFile receives the note of a merge or
// of a kept file. Failed, the file as it was, when it cannot be written, or when another
// writer's file that cannot be read whole cannot be kept either.
template <typename Entry, typename Load, typename Save, typename Same>
SharedListWrite WriteSharedList(STR_SHARED_LIST<Entry>& list, const std::u16string& path, std::vector<Entry>& ours,
                                Load load, Save save, Same same, const std::u16string& errorsFile)
{
    // A file this program never read (the data folder has moved since): whatever it holds is
    // another writer's, and this program removed nothing of it.
    if (list.Path != path || !list.Stamp.Taken) {
        list.Path = path;
        list.Stamp = STR_LIST_FILE_STAMP{true, false, 0, 0};
        list.AsRead.clear();
    }
    SharedListWrite outcome = SharedListWrite::Written;
    std::u16string kept;
    if (ListFileChangedSince(list.Path, list.Stamp)) {
        const STR_LIST_FILE_STAMP now = TakeListFileStamp(list.Path);
        // A file removed meanwhile holds nothing to keep: this program's list is written again.
        if (now.Present) {
            std::vector<Entry> theirs;
            if (load(list.Path, theirs)) {
                ours = MergeListEntries(list.AsRead, ours, theirs, same);
                outcome = SharedListWrite::Merged;
            } else {
                kept = KeepOthersListFile(list.Path);
                outcome = SharedListWrite::KeptOthersFile;
            }
        }
    }
    // Another writer's file that could not be kept is not written over.
    if (outcome == SharedListWrite::KeptOthersFile && kept.empty())
        return SharedListWrite::Failed;
    if (!save(list.Path, ours))
        return SharedListWrite::Failed;
    if (outcome != SharedListWrite::Written)
        NoteSharedListWrite(errorsFile, list.Path, kept);
    list.Stamp = TakeListFileStamp(list.Path);
    list.AsRead = ours;
    return outcome;
}
