/*
 * Records, for each journaled file, the names of copies kept for damaged lines in a ".kept" note
 * beside it, and hands those names back once at a later start. NoteKeptCopy appends one name per
 * line and also passes the copy to a teller set for the whole process. TakeKeptCopyNotes moves the
 * note aside, reads it, and returns the distinct valid names. KeptCopyText formats the message a
 * teller shows.
 */
#include "platform/kept_copies.h"

#include "platform/fd_io.h"
#include "platform/file_operations.h"
#include "platform/utf8names.h"
#include "text/native_path.h"
#include "text/block_file_reader.h"
#include "text/escaping.h"
#include "text/kept_lines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Set by SetKeptCopyTeller and loaded by NoteKeptCopy without a lock; null means nobody is told.
std::atomic<KeptCopyTeller> g_teller{nullptr};

// The name of a file without its folder.
std::string_view NameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether the name is the file's name followed by "." and three digits.
bool IsNumberedCopyOf(std::string_view kept, std::string_view fileName)
{
    // For "settings", only a 12-character name passes, such as "settings.001"; "settings.1" fails
    // the size check.
    if (kept.size() != fileName.size() + 4 || !kept.starts_with(fileName) || kept[fileName.size()] != '.')
        return false;
    return std::all_of(kept.end() - 3, kept.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void TellOnStandardError(const STR_KEPT_COPY& kept)
{
    static_cast<void>(WriteAll(STDERR_FILENO, KeptCopyText(kept)));
}

} // namespace

std::string KeptCopyNotePath(const std::string& file)
{
    return file + ".kept";
}

bool NoteKeptCopy(const STR_KEPT_COPY& kept)
{
    bool noted = false;
    // A name holding a slash or line break is not written, since the note keeps one bare name per
    // line; the teller is still told of it.
    if (!kept.keptName.empty() && kept.keptName.find_first_of("/\r\n") == std::string::npos) {
        // One line appended with one write: notes of several processes never mix.
        const int fd = OpenRegularFileForWriting(KeptCopyNotePath(kept.file), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd >= 0) {
            noted = WriteAll(fd, kept.keptName + "\n");
            noted = ::close(fd) == 0 && noted;
        }
    }
    if (const KeptCopyTeller teller = g_teller.load())
        teller(kept);
    return noted;
}

std::vector<std::string> TakeKeptCopyNotes(const std::string& file)
{
    std::vector<std::string> names;
    const std::string note = KeptCopyNotePath(file);
    // Taken away from its name first: a note another process adds meanwhile starts a new one.
    const std::string taken = note + ".~" + std::to_string(::getpid());
    // When there is no note, or it cannot be moved, nothing is taken and the result is empty.
    if (!MoveFileW(FromNativePath(note), FromNativePath(taken)))
        return names;
    std::string text;
    const bool read = ReadRegularFile(taken, text);
    if (read)
        ::unlink(taken.c_str());
    else
        static_cast<void>(MoveFileW(FromNativePath(taken), FromNativePath(note))); // for the next start
    const std::string_view fileName = NameOf(file);
    // Lines that are not numbered copies of this file are dropped, and so are repeated names.
    ForEachKeptLine(text, [&](std::string_view line) {
        if (IsNumberedCopyOf(line, fileName) && std::find(names.begin(), names.end(), line) == names.end())
            names.emplace_back(line);
    });
    return names;
}

void SetKeptCopyTeller(KeptCopyTeller teller)
{
    g_teller = teller;
}

void TellKeptCopiesOnStandardError()
{
    SetKeptCopyTeller(&TellOnStandardError);
}

std::string KeptCopyText(const STR_KEPT_COPY& kept)
{
    std::string text = "Some lines of " + kept.file + " could not be read; the file as it was is kept beside it as " +
                       kept.keptName + ":\n";
    for (const std::u16string& line : kept.lines)
        text += "  " + NameToUtf8(LineSafeText(line)) + "\n";
    return text;
}
