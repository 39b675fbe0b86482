// Hidden work files: a step of this program that leaves a file of its own (or the user's file
// under a private name) beside what it works on puts in that name the process that made it: its
// id and start time, and the system it runs on (boot and pid namespace). A later process, or a
// later step of the same one, can then tell a file of a step that still runs from one that a
// step cut short (the process killed, the machine stopped) left behind.
#pragma once

#include <string>
#include <vector>

// "<process id>-<its start time>-<machine tag>" for this process; without a machine tag only
// "<process id>-<its start time>", which others judge by its age alone.
std::string CreatorTag();

// The dash-separated fields of a work file's name after its prefix.
std::vector<std::string> NameFields(const std::string& name, std::size_t prefix);

// Whether a name (after its prefix) has the exact shape of this program's work files: "XXXXXX"
// (earlier versions), "<pid>-<start>-XXXXXX" (earlier builds) or
// "<pid>-<start>-<boot id>.<pid namespace>-XXXXXX", where XXXXXX is six letters and digits (as
// mkstemp and mkdtemp put in). The user's own files may begin with the same prefix; they never
// have this shape down to the last character.
bool IsWorkFileShape(const std::string& name, std::size_t prefix);

// Whether the work file at path, whose name's fields after its prefix are tail, is left by a step
// that no longer runs. A name of this system is judged by whether its maker runs, and with
// ownByUse one of this process by whether the step that made it still holds it
// (NoteWorkFileInUse). Any other name of
// the work files' shape counts as left once it is a day old, since no step takes that long: a
// name of another machine or container sharing the folder (whose maker may run there), without a
// tag, or without a maker (made before names carried one).
bool IsLeftover(const std::string& path, const std::string& tail, bool ownByUse = false);

// A step of this process holds the work file at path from the first call to the second.
void NoteWorkFileInUse(const std::string& path);
void NoteWorkFileDone(const std::string& path);
