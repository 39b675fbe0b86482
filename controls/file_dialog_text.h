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
