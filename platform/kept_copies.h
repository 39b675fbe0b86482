// A file that the program keeps (the settings hive, the store's state file) and that held lines
// which could not be read is kept as it was under the next free number ("name.001") before it is
// written whole again. The kept copy is named to the user once, whoever kept it: the process that
// keeps it tells its teller at once (the tools say it on standard error), and the kept copy's
// name waits in a note beside the file ("name.kept") until the program's next start takes the
// note and names what it lists.
#pragma once

#include <string>
#include <vector>

struct STR_KEPT_COPY {
    std::string file;                // the file's path
    std::string keptName;            // the kept copy's name, in the file's folder
    std::vector<std::u16string> lines; // the lines that could not be read (each cut as its reader cuts it)
};

// Notes the kept copy beside the file and tells the process's teller of it. False when the note
// could not be written (the teller is told all the same).
bool NoteKeptCopy(const STR_KEPT_COPY& kept);

// The names of the kept copies that the note beside the file lists, oldest first, each once; the
// note is gone afterwards. Names that do not name a numbered copy of the file are passed over.
std::vector<std::string> TakeKeptCopyNotes(const std::string& file);

// The note's path for a file.
std::string KeptCopyNotePath(const std::string& file);

// Who is told of each kept copy in this process (null: nobody, as in the program, which names
// them at its next start). TellKeptCopiesOnStandardError sets one that writes the file, the kept
// copy and the lines on standard error, for the tools.
using KeptCopyTeller = void (*)(const STR_KEPT_COPY& kept);
void SetKeptCopyTeller(KeptCopyTeller teller);
void TellKeptCopiesOnStandardError();
// The text that teller writes for one kept copy (lines ended by LF).
std::string KeptCopyText(const STR_KEPT_COPY& kept);
