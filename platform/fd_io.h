#pragma once
// Whole reads and writes on file descriptors, retried after signals, and a descriptor that
// closes itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// Writes all the bytes; false when a write fails.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// Appends the bytes to a file open for appending (O_APPEND), under an exclusive lock of the file
// (flock) that every appender of the program takes, so that no other append comes between this
// one and its undo. When not all could be written, what was written of them is taken back, but
// only while those bytes are still the file's last ones: an entry another writer appended
// meanwhile (one that takes no lock) is never cut. False, errno set, when the bytes were not all
// written.
[[nodiscard]] bool AppendOrTakeBack(int fd, std::string_view bytes);

// For tests: replaces the write of AppendOrTakeBack (as ::write; null: the system's), and is
// called once the file's end was read before the bytes go (null: nothing).
void SetAppendTestHooks(ssize_t (*write)(int fd, const void* data, std::size_t size), void (*afterEndRead)(int fd));

// Reads until the buffer is full or the file ends; the byte count, or -1 when a read fails.
ssize_t ReadFull(int fd, char* buffer, std::size_t size);

// Opens /dev/null onto each of the standard descriptors 0 to 2 that is closed, so that no file
// the process opens later takes one of their numbers (and with it text meant for the terminal).
// Called first thing in main; false when one of them could not be filled.
bool FillClosedStandardDescriptors();

// Whether a process with the id runs here (another user's counts).
bool ProcessRuns(pid_t pid);

// Removes a work file or folder (with its content) that a run which ended left, as lstat found
// it (named): only while the path still names that regular file or folder, it is this user's,
// and no process holds it locked (flock), as its maker does while it runs. False when it stays.
[[nodiscard]] bool RemoveUnlessLocked(const std::string& path, const struct stat& named);

class UniqueFd
{
  public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return m_fd; }
    // Closes the descriptor now; false when closing reported an error.
    bool Close();

  private:
    int m_fd;
};
