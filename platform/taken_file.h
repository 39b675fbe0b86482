// A file taken away from its path before it is moved or removed: renamed first to a private name
// beside it in its own folder (a rename within a folder is atomic on every file system), so that
// the file that is then checked, copied, moved or removed is one and the same, and whatever
// another program puts at the path meanwhile (a sync tool renaming a new version over the old, an
// editor saving) stays there. A file found to be another than the one meant, or changed, goes
// back to its path, never over a file that took the path meanwhile: then both are kept.
#pragma once

#include "platform/file_stamp.h"

#include <string>

#include <sys/stat.h>

// Renames without replacing what is at the target (errno EEXIST then). Where the file system
// cannot rename so, a file is linked under the new name and unlinked from the old one, and a
// folder is renamed once nothing is found at the target.
[[nodiscard]] bool RenameNoReplace(const std::string& from, const std::string& to);

enum class TakeResult {
    Taken,   // the file lies under the private name
    Changed, // the path named another file than the one expected, or a changed one: it is at its path
    Failed,  // nothing taken: the path names nothing, or it cannot be renamed (errno)
};

class CTakenFile
{
  public:
    CTakenFile() = default;
    // Puts back a file still taken (see PutBack).
    ~CTakenFile();
    CTakenFile(const CTakenFile&) = delete;
    CTakenFile& operator=(const CTakenFile&) = delete;

    // Takes what the path names (a file, a link or a folder) away to privatePath, a name in the
    // same folder that nothing holds. With expected, only a regular file that still has that stamp
    // (or a link that leads to it) is taken: one found with another is left where it is, and one
    // that another program replaced or changed between the look and the rename goes back (both
    // Changed, errno ESTALE).
    TakeResult Take(const std::string& path, const std::string& privatePath, const STR_FILE_STAMP* expected);

    // Whether the taken file is still as it was taken, where it lies now: the same file, for a
    // regular file with the same size and last modification, and while it lies under its private
    // name with the same status change too (nothing at all was done to it since).
    [[nodiscard]] bool Unchanged() const;

    // Whether the file a descriptor is open on is the taken file with the size and last
    // modification it had when taken: for a file removed since (its status change then differs).
    [[nodiscard]] bool UnchangedThrough(int fd) const;

    // The caller moved the taken file to newPath on the same file system (into the trash): it is
    // put back from there.
    void MovedTo(const std::string& newPath);
    // The taken file left for good (it is in the trash, or removed): nothing to put back.
    void Release();

    // Puts the taken file back at its path; when another file took the path meanwhile, under the
    // first free name of "<path>.kept", "<path>.kept-2" ... beside it (KeptAs), so that neither is
    // lost. False, errno set, when it stays where it lies (Where).
    [[nodiscard]] bool PutBack();

    bool Holds() const { return !m_at.empty(); }
    const std::string& Path() const { return m_path; }
    const std::string& Where() const { return m_at; }
    // Where the last PutBack put the file when its path was taken; empty when it went to its path.
    const std::string& KeptAs() const { return m_keptAs; }

  private:
    void Unhold(); // the private name is no longer this step's

    std::string m_path;
    std::string m_held; // the private name while this step holds it (see NoteWorkFileInUse)
    std::string m_at; // where the taken file lies now; empty when none is held
    struct stat m_taken {}; // its status right after the take
    bool m_private = false; // it still lies under the private name
    std::string m_keptAs;
};

// The private name beside a path under which a step takes its file away, in the path's folder:
// ".<name>.<kind>-<tail>", hidden, keeping the file's own name so that whoever settles a step cut
// short can put the file back without anything else (kind "trashing" for a move into the trash,
// "taken" for the compare window's file actions; tail the work-file fields of its maker, see
// work_names.h). A name too long for that is ".<kind>-<tail>" alone.
std::string TakenNameBeside(const std::string& path, const std::string& kind, const std::string& tail);

// The parts of a private name of TakenNameBeside's form: false for any other name.
struct STR_TAKEN_NAME {
    std::string kind;     // "trashing" or "taken"
    std::string original; // the file's own name; empty for the short form
    std::string tail;     // the work-file fields after "<kind>-"
};
bool ParseTakenName(const std::string& name, STR_TAKEN_NAME& parsed);

// A hidden name beside the path, in its own folder, for taking its file away in the compare
// window's file actions: TakenNameBeside of kind "taken" with this process's tag and a number no
// such name of the folder has now.
std::string PrivateNameBeside(const std::string& path);

// Puts a file back at a path, or when the path is taken, under the first free name of
// "<path>.kept", "<path>.kept-2" ...: the name it went to, empty (errno set) when it stays.
std::string PutBackBeside(const std::string& from, const std::string& path);
