// The store interface's own record of message states and deletions, kept in a text file beside
// the store database and replaced atomically (temporary file, flushed, renamed) on every change.
// Lines: "S folder message state" and "D folder message path" (the deleted file's former path)
// (numbers in decimal). A deleted message keeps its state line, so that a file brought back from
// the trash has the state it had; its deletion record goes once the id names a file again.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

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
    // be read: the record is then empty, and Save refuses to write over that file until a Load
    // succeeds.
    bool Load();
    // Writes the record atomically. False (the old file intact) when it cannot be written, or
    // when the last Load could not read it.
    bool Save() const;

    const std::string& Path() const { return m_path; }
    bool FindState(uint32_t folderId, uint32_t messageId, uint32_t& state) const;
    void SetState(uint32_t folderId, uint32_t messageId, uint32_t state);
    void RecordDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath);
    // Drops the deletion record of a message whose id names a file again; true when there was one.
    bool ForgetDeleted(uint32_t folderId, uint32_t messageId);

  private:
    using Key = std::pair<uint32_t, uint32_t>;
    std::string m_path;
    std::map<Key, uint32_t> m_states;
    std::map<Key, std::string> m_deleted;
    bool m_unreadable = false;
};
