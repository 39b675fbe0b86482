// The store interface's own record of message states and deletions, kept in a text file beside
// the store database and replaced atomically (temporary file, flushed, renamed) on every change.
// Lines: "S folder message state" and "D folder message path" (the deleted file's former path) (numbers in decimal).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CStoreStateFile
{
  public:
    explicit CStoreStateFile(std::string path = std::string()) : m_path(std::move(path)) {}

    // Reads the file; a missing file is an empty record. False for an unreadable file.
    bool Load();
    // Writes the record atomically. False (the old file intact) when it cannot be written.
    bool Save() const;

    bool FindState(uint32_t folderId, uint32_t messageId, uint32_t& state) const;
    void SetState(uint32_t folderId, uint32_t messageId, uint32_t state);
    void RecordDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath);

  private:
    using Key = std::pair<uint32_t, uint32_t>;
    std::string m_path;
    std::map<Key, uint32_t> m_states;
    std::map<Key, std::string> m_deleted;
};
