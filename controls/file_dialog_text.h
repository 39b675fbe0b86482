#pragma once
// The texts of the file and folder dialogs, without a window: the program's filter strings as
// the dialog's name filters, and a folder choice as the folder dialog shows and returns it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "XML Files (*.xml)|*.xml|E-Mail Files (*.eml)|*.eml|" as name filters "XML Files (*.xml)",
// "E-Mail Files (*.eml)": each description with its patterns (";" between patterns becomes a
// blank) in one pair of brackets; a description that already ends in brackets loses them.
std::vector<std::u16string> NameFiltersFromFilterText(std::u16string_view filter);

// The folder dialog's choice: the path without trailing white space and trailing separators,
// followed by one separator ("/" for the root); nothing for an empty path (the dialog then shows
// kNoFolderChoice and cannot be confirmed).
std::optional<std::u16string> NormaliseFolderChoice(std::u16string_view path);
inline constexpr std::u16string_view kNoFolderChoice = u"[None]";

// The toolkit's dialog lists only names that are UTF-8: the entries of the folder whose names
// are not, each written as the program writes such a name ("fl\xE9"), in name order.
std::vector<std::u16string> NamesTheDialogCannotShow(const std::u16string& folder);

// The note the dialogs show under their list for such entries, so that a user who looks for one
// learns why it is missing; empty when there are none.
std::u16string UnshownNamesNote(const std::vector<std::u16string>& names);
