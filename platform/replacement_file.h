#pragma once
// Writing a file in one piece: the bytes go into a new file beside the target, which takes the
// target's place only when everything was written. A writer that fails or stops half-way
// leaves the target as it was, and never a half-written file under the target's name. The new
// file is named "<target>.~<pid>-<n>" and held locked while it is written; the first new file of
// a process in a folder removes those there whose maker ended before its commit (killed).

#include <cstddef>
#include <string>
#include <string_view>

class CReplacementFile {
public:
    // Creates the new file (exclusively, never through a link) in the target's folder, with
    // the target's permissions when it exists, else with newFileMode (less the creation mask).
    explicit CReplacementFile(const std::string& target, unsigned newFileMode = 0666);
    // Removes the new file unless it was committed.
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // False once any write failed; later writes are then skipped.
    [[nodiscard]] bool Write(std::string_view bytes);
    // Bytes written so far.
    std::size_t Size() const { return m_size; }
    // Flushes and closes the new file and renames it over the target; false (the new file
    // removed, the target untouched, the thread's last error set) when anything failed.
    [[nodiscard]] bool Commit();
    // Closes and removes the new file; the target stays as it was.
    void Discard();

private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    std::size_t m_size = 0;
    bool m_failed = false;
};

// Replaces the file's content with the bytes in one piece; false, the file untouched, when
// that failed. A file that did not exist is made with newFileMode (less the creation mask).
[[nodiscard]] bool ReplaceFileContent(const std::string& target, std::string_view bytes, unsigned newFileMode = 0666);

// Puts a finished file in the target's place by renaming it there, as Commit does: through a link
// to what it names, and never over what is not a regular file. False (errno set, the source left
// where it is) when that failed.
[[nodiscard]] bool ReplaceFileWith(const std::string& source, const std::string& target);

// For tests: called after each step of a replacement: "created" (the new file), "flushed",
// "closed", "renamed" (in the target's place). Null ends the watch.
void SetReplacementFileTestHook(void (*afterStep)(const char* step));
