// A small text document kept in one file and changed through an append-only journal beside it.
//
// Every change is one line appended to "<file>.journal" with a single write, so it reaches the
// operating system before the call returns and costs microseconds. The journal is folded into
// the file by an atomic replace (write a temporary file, flush it to disk, rename it over the
// file, then remove the journal) when it grows large, on Compact and when the process ends.
// Journal lines carry a checksum; a line cut short by a crash is not applied, and replaying lines
// that the file already holds changes nothing, so no crash leaves a half-written file or loses
// an earlier change. A line that is not whole (cut short, or damaged on the disk) is not lost
// either: before a fold removes the journal, the journal is kept as it is under the next free
// number ("<file>.journal.001") and named as the file's own damaged lines are (kept_copies.h). Changes lock the folder that holds the file (flock), and so do reads that
// find the journal or the file changed, so processes and threads see each other's changes at
// their next access. An edit of the file by hand is seen at the next access when no journal is
// pending, else at the next change or fold, which read the edited file again and replay the
// journal onto it (so a fold never writes over an edit). The journal's first line holds a counter
// of changes that every process maps and writers raise, so a read of unchanged data costs no
// system call at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/function_ref.h"
#include "platform/kept_copies.h"

// A change line made of fields: tab-separated, with backslash, tab, CR and LF escaped.
std::string JoinChangeFields(const std::vector<std::string_view>& fields);
std::vector<std::string> SplitChangeFields(std::string_view change);
// Appends one field, escaped, to a change line (the tab before it is the caller's).
void AppendChangeField(std::string& line, std::string_view field);
// Splits a change line into the first `capacity` fields (the others are emptied) and returns how
// many fields the line has: SplitChangeFields without an allocation once the fields have room.
std::size_t SplitChangeFields(std::string_view change, std::string* fields, std::size_t capacity);

// The lines of a journal's text that hold anything but whole records whose checksums hold (a
// changed byte, bytes cut out, a write cut short), as the user is told of them. What follows the
// last line end is a line still being written and is no such line.
std::vector<std::u16string> JournalLinesNotRead(std::string_view text);

// The copies of a journaled file's journal kept for its damaged lines before a fold removed it,
// by this process or any other, that were not named yet (kept_copies.h), each with those lines;
// they count as named afterwards.
std::vector<STR_KEPT_COPY> TakeKeptJournalCopies(const std::string& file);

// The journal size above which a change folds a journal into its file (or the file's size, when
// that is larger), for every journaled file of the process (1 MiB unless changed; tests make it
// small to exercise the folding).
void SetJournalCompactThreshold(std::size_t bytes);

// How long a journaled file waits for its folder's lock held by another process (10 s unless
// changed; tests make it short). A read that gives up reads the files without the lock (they
// are replaced whole and journal lines are checked), a change gives up with
// ERROR_LOCK_VIOLATION, and a fold is left for a later run (the journal keeps every change).
void SetJournalLockLimit(unsigned milliseconds);

// The document's model: what the file means, and how one journal line changes it.
class CJournaledDocument {
public:
    virtual ~CJournaledDocument() = default;
    // Forget everything (the file is missing or is about to be loaded again).
    virtual void Clear() = 0;
    // Load the whole file's text.
    virtual void LoadText(std::string_view text) = 0;
    // Apply one change as made by a writer (a line without line breaks). Applying a change to a
    // document that already holds it, or holds later changes too, must give the same document
    // as applying the changes once in order: every change sets or deletes, it never adds to.
    virtual void ApplyChange(std::string_view change) = 0;
    // The whole file's text.
    virtual std::string SaveText() const = 0;
    // Whether the text last loaded held lines that the document could not take, which SaveText
    // therefore would not write again: the file is kept as it is before it is replaced.
    virtual bool LeftOutOfFile() const { return false; }
    // The lines that LeftOutOfFile speaks of, as the user is told of them.
    virtual std::vector<std::u16string> LinesLeftOut() const { return {}; }
    // The file was written whole from the document: nothing of it is left out any more.
    virtual void FileWritten() {}
};

class CJournaledFile {
public:
    // createFolder: a writer creates the file's folder (with its parents) when it is missing.
    CJournaledFile(std::string path, std::unique_ptr<CJournaledDocument> document, bool createFolder);
    ~CJournaledFile();
    CJournaledFile(const CJournaledFile&) = delete;
    CJournaledFile& operator=(const CJournaledFile&) = delete;

    const std::string& Path() const { return m_path; }

    // Runs reader on the up-to-date document under a shared lock. A file that cannot be read
    // reads as an empty document.
    void Read(FunctionRef<void(const CJournaledDocument&)> reader);

    // True when the file exists but cannot be read whole. Such a file is never replaced: every
    // change is then refused (ERROR_ACCESS_DENIED) and nothing is folded, so the settings it
    // holds survive until it can be read again.
    bool IsUnreadable();

    // Under an exclusive lock, brings the document up to date and asks decide for the change:
    // it returns 0 and fills change to have it written, 0 with an empty change when there is
    // nothing to write, or an error code, which is returned as is. Returns 0 once the change is
    // in the journal and in the document, or an error code (the change is then not made).
    long Change(FunctionRef<long(const CJournaledDocument&, std::string& change)> decide);
    // The same, with apply making the change in the document once it is in the journal, in place
    // of ApplyChange: for a writer that knows what its change does without reading its line
    // again. apply must change the document exactly as ApplyChange of the decided change would.
    long Change(FunctionRef<long(const CJournaledDocument&, std::string& change)> decide,
                FunctionRef<void(CJournaledDocument&)> apply);

    // Folds the journal into the file. False when the file could not be replaced (nothing lost).
    // A file whose text held lines the document left out is first kept as it is under the next
    // free number ("name.001" ...); when it cannot be kept, nothing is folded (the journal keeps
    // every change).
    [[nodiscard]] bool Compact();

    // Keeps now, as a fold would, a file whose text held lines the document left out; the kept
    // file's name (without its folder), the one kept before by this object when it was kept
    // already, or empty when nothing was left out or it could not be kept.
    std::string KeepFileWithLinesLeftOut();

    // Deletes the file and its journal. True when neither exists afterwards.
    [[nodiscard]] bool Remove();

private:
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modified = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void CheckProcess();
    void MapJournal();
    void CloseJournal();
    void Bump();
    bool SameJournal(const FileStamp& journal) const;
    bool IsCurrent();
    // False when the folder is missing, or its lock stayed held past the limit (m_lockTimedOut).
    bool LockFolder(bool exclusive, bool create);
    void UnlockFolder();
    void Sync();
    void ReloadAll(const FileStamp& file, const FileStamp& journal);
    void ReadJournalTail(off_t size);
    [[nodiscard]] bool KeepDamagedJournal();
    long ChangeLocked(FunctionRef<long(const CJournaledDocument&, std::string& change)> decide,
                      const FunctionRef<void(CJournaledDocument&)>* apply);
    [[nodiscard]] bool CompactLocked();
    [[nodiscard]] bool KeepLocked();
    FileStamp StampOf(const std::string& path) const;

    std::string m_path;
    std::string m_journalPath;
    std::string m_folder;
    std::size_t m_folderPrefix = 0; // where the file names start in the paths
    std::unique_ptr<CJournaledDocument> m_document;
    bool m_createFolder;

    std::mutex m_mutex;
    pid_t m_pid = 0;            // process that opened the descriptors below
    int m_folderFd = -1;
    int m_journalFd = -1;
    bool m_loaded = false;
    FileStamp m_fileStamp;
    FileStamp m_journalStamp;   // size unused: m_consumed is what was read
    off_t m_consumed = 0;       // journal bytes applied to the document
    off_t m_journalSeen = 0;    // the journal's size when it was last read
    bool m_journalEndsClean = true;
    std::vector<std::u16string> m_journalDamaged; // lines of the journal read so far that are no whole records
    bool m_unreadable = false;  // the file exists and could not be read at the last load
    bool m_fileLeftOut = false; // its text held lines the document left out, and it is not kept
    std::string m_keptName;     // the name it was kept under
    bool m_lockTimedOut = false; // the last LockFolder gave up waiting for another process
    // The change counter in the journal's first line, shared by every process that maps it:
    // each change and each fold adds one, so a read that finds it unchanged needs no system call.
    void* m_map = nullptr;
    std::uint64_t* m_counter = nullptr;
    std::uint64_t m_counterSeen = 0;
    // Buffers of Change, kept for their room.
    std::string m_change;
    std::string m_record;
};
