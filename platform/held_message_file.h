#pragma once
// The message file a scan step is on, opened once and its start read once, for every reader of
// the step on the same thread: the store's property answers and the comparison key's reader
// find it by path and read from it instead of opening and reading the file again.
//
// The step opens the file only after the test that nobody else holds it (the test the key's
// reader makes before it reads); a file that does not pass the test is not held, and each
// reader opens and tests it on its own as before.

#include <cstddef>
#include <string>
#include <string_view>

#include <sys/stat.h>

class CHeldMessageFile
{
  public:
    // The bytes read at once from the start: a common message whole, or its header block.
    static constexpr std::size_t kHeadBytes = 65536;

    CHeldMessageFile() = default;
    // Closes the descriptor; the thread holds no file any more.
    ~CHeldMessageFile();
    CHeldMessageFile(const CHeldMessageFile&) = delete;
    CHeldMessageFile& operator=(const CHeldMessageFile&) = delete;

    // Takes over a descriptor opened for reading (the caller no longer closes it), with the
    // status of its file, reads the start of the file and becomes the thread's held file. False,
    // with the descriptor closed, when the read fails or the thread already holds a file. The
    // descriptor of a file whose start is the whole file is closed once it is read (Descriptor
    // gives -1).
    bool Hold(const std::string& nativePath, int descriptor, const struct stat& info);

    // The thread's held file when it is the file of this path (as the holder named it), else null.
    static const CHeldMessageFile* Find(std::string_view nativePath);

    // The open file, -1 once the file was read whole (Head holds it).
    int Descriptor() const { return m_descriptor; }
    const struct stat& Info() const { return m_info; }
    // The first min(size, kHeadBytes) bytes of the file.
    std::string_view Head() const { return m_head; }
    // Whether Head holds the whole file.
    bool HeadIsWhole() const { return static_cast<std::size_t>(m_info.st_size) <= m_head.size(); }

  private:
    std::string m_path;
    int m_descriptor = -1;
    struct stat m_info {};
    std::string_view m_head; // in the thread's kept buffer
};
