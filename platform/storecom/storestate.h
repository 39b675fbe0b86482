// The store interface's own record of message states and deletions, kept in a text file beside
// the store database. Lines: "S folder message state" and "D folder message path" (the deleted
// file's former path, relative to the file's folder when it lies below it, so that a copied or
// moved store keeps its own record; an absolute one, as earlier builds wrote, is read as it is and
// written relative when the file is next written whole) (numbers in decimal). A deleted message keeps its state line, so that a file
// brought back from the trash has the state it had; its deletion record goes once the id names a
// file again, and once the file is gone for good (the trash was emptied), with its state line.
//
// Each change is one line appended to the file with a single write, so that a change answered as
// made is in the file (a later line of a message stands for it; a state line after a deletion
// line of the message ends the deletion). The file is written again whole (temporary file,
// flushed, renamed) only to drop the lines that later ones stand for; a file holding lines that
// cannot be read is first kept as it is under the next free number (".001" ...), and the kept
// copy is noted for the program to name (platform/kept_copies.h).
//
// CR LF, LF and a lone CR each end a line; a line with anything but blanks after its record (a
// second record whose line end was lost) is a damaged line, whose record is taken when it is
// whole. The file is read in blocks, so its size is bounded only by what its records take in
// memory.
#pragma once

#include "platform/function_ref.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CStoreStateFile
{
  public:
    // The lock across processes on the record: held (flock on the folder that holds the file)
    // from before a Load until after the Save of a change, so that a scan and the program never
    // write over each other's marks. It waits for another holder, without limit or (limit
    // given) up to the limit, after which it is not held; a folder that cannot be opened leaves
    // the work unlocked, as the Save that follows fails there anyway.
    class CLock
    {
      public:
        explicit CLock(const CStoreStateFile& file,
                       std::optional<std::chrono::milliseconds> limit = std::nullopt);
        ~CLock();
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;
        bool Held() const { return m_held; }
        // Not held because another held the lock until the limit.
        bool TimedOut() const { return m_timedOut; }

      private:
        int m_fd = -1;
        bool m_held = false;
        bool m_timedOut = false;
    };

    explicit CStoreStateFile(std::string path = std::string()) : m_path(std::move(path)) {}

    // Reads the file; a missing file is an empty record. False for a file that exists but cannot
    // be read: the record is then empty, and neither Save nor an append writes to that file until
    // a Load succeeds. Lines that cannot be read are left out and listed in DamagedLines.
    [[nodiscard]] bool Load();
    // Writes the record whole, atomically. A file with damaged lines is first kept under the next
    // free number (KeptCopy names it). False (the old file intact) when it cannot be written, when
    // a damaged file cannot be kept, or when the last Load could not read it.
    [[nodiscard]] bool Save();
    // Whether the file holds lines that later ones stand for, or damaged ones: what Save drops;
    // or a deletion line of an earlier build that names a path below the file's folder absolutely.
    // Deletion records that nothing needs any more count too: that of a message whose file is back
    // at its path (the deletion was undone), and that of one neither there nor in the trash (the
    // trash was emptied: nothing can bring it back), which goes with the message's state.
    bool NeedsRewrite() const;

    // Append one change to the file (made, with its first line, when missing) and then to the
    // record: SetState and RecordDeleted that are kept. False (errno set, nothing changed in the
    // record nor in the file) when the line cannot be written whole, or the last Load could not
    // read the file.
    // With stillMeant, the state is appended only while it holds once the file is open for the
    // change, right before the line is written: false (errno ESTALE, nothing written) otherwise.
    [[nodiscard]] bool AppendState(uint32_t folderId, uint32_t messageId, uint32_t state,
                                   const FunctionRef<bool()>* stillMeant = nullptr);
    [[nodiscard]] bool AppendDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath);

    // The lines of the file that the last Load could not read (without their line ends).
    const std::vector<std::string>& DamagedLines() const { return m_damaged; }
    // The path of the copy Save kept of a damaged file (or found kept); empty when it kept none.
    const std::string& KeptCopy() const { return m_keptCopy; }

    const std::string& Path() const { return m_path; }
    bool FindState(uint32_t folderId, uint32_t messageId, uint32_t& state) const;
    void SetState(uint32_t folderId, uint32_t messageId, uint32_t state);
    void RecordDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath);
    // Drops the deletion record of a message whose id names a file again; true when there was one.
    bool ForgetDeleted(uint32_t folderId, uint32_t messageId);

  private:
    using Key = std::pair<uint32_t, uint32_t>;
    // The folder that holds the file, with its trailing "/" (empty for a bare name).
    std::string Folder() const;
    // A former path as the file keeps it, and as the record holds it (absolute).
    std::string KeptFormerPath(const std::string& path) const;
    std::string FullFormerPath(std::string_view path) const;
    std::string m_path;
    std::map<Key, uint32_t> m_states;
    std::map<Key, std::string> m_deleted;
    bool m_unreadable = false;
    // Record lines in the file (each append adds one), and the lines it could not read.
    std::size_t m_fileRecords = 0;
    std::vector<std::string> m_damaged;
    std::string m_keptCopy;
    std::vector<std::string> m_keptDamage; // the damaged lines of the file kept last
    std::size_t m_damagedBytes = 0;
    bool m_damagedUnheld = false; // more damage than is held: the file is kept all the same
    bool m_absoluteBelow = false; // a deletion line names a path below the file's folder absolutely
    // The deletion records that nothing needs any more (true: the message is gone for good), as
    // found since the last Load or change.
    mutable std::vector<std::pair<Key, bool>> m_settled;
    mutable bool m_settledKnown = false;

    [[nodiscard]] bool AppendLine(const std::string& line, const FunctionRef<bool()>* stillMeant = nullptr);
    void NoteDamaged(std::string_view line);
    bool HoldsSettledDeletions() const;
};
