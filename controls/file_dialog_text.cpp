/*
 * Turns the program's bar-separated filter text into the dialogs' name filters and puts a folder
 * choice in its fixed form. It also lists, and writes a note about, the entries of a folder whose
 * names hold a unit IsNameByteUnit accepts. The dialogs feed the list from
 * NamesTheDialogCannotShow into UnshownNamesNote.
 */
#include "controls/file_dialog_text.h"

#include "system/file_tests.h"
#include "text/escaping.h"
#include "text/native_path.h"
#include "text/numbers.h"
#include "text/shown_text.h"

#include <algorithm>
#include <filesystem>

namespace {

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\u00A0';
}

std::u16string_view TrimEnd(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

std::vector<std::u16string> NameFiltersFromFilterText(std::u16string_view filter)
{
    std::vector<std::u16string> parts;
    size_t pos = 0;
    // A final bar adds no empty part: with "a|b|", pos reaches the size and the loop ends with two
    // parts.
    while (pos < filter.size()) {
        size_t bar = filter.find(u'|', pos);
        if (bar == std::u16string_view::npos) bar = filter.size();
        parts.emplace_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::vector<std::u16string> filters;
    // Parts go in description-pattern pairs. An unpaired last part is dropped, as is a pair with
    // no patterns. "All (*.*)|*.*" gives "All (*.*)", and an empty description gives "(*.txt)"
    // with no leading blank.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::u16string_view description = TrimEnd(parts[i]);
        if (!description.empty() && description.back() == u')') {
            const size_t open = description.rfind(u'(');
            if (open != std::u16string_view::npos) description = TrimEnd(description.substr(0, open));
        }
        std::u16string patterns = parts[i + 1];
        for (char16_t& c : patterns)
            if (c == u';') c = u' ';
        if (patterns.empty()) continue;
        std::u16string entry(description);
        if (!entry.empty()) entry += u' ';
        filters.push_back(entry + u"(" + patterns + u")");
    }
    return filters;
}

std::optional<std::u16string> NormaliseFolderChoice(std::u16string_view path)
{
    // Here a folder's name may end in blanks: a path that names a folder as it stands keeps
    // them, so the choice is that folder and not the one without the blanks.
    std::u16string_view folder = IsFolder(std::u16string(path)) ? path : TrimEnd(path);
    // A path of blanks that is not a folder trims to nothing and gives no choice. "/" loses its
    // separator below and gets it back, giving "/".
    if (folder.empty()) return std::nullopt;
    while (!folder.empty() && folder.back() == u'/') folder.remove_suffix(1);
    return std::u16string(folder) + u'/';
}

std::vector<std::u16string> NamesTheDialogCannotShow(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    std::error_code error;
    // The error_code form keeps an unreadable folder from throwing: the listing stops at the first
    // error and may be empty.
    for (std::filesystem::directory_iterator it(std::filesystem::path(ToNativePath(folder)), error), end;
         !error && it != end; it.increment(error)) {
        const std::u16string name = FromNativePath(it->path().filename().string());
        if (std::any_of(name.begin(), name.end(), IsNameByteUnit))
            names.push_back(LineSafeText(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::u16string UnshownNamesNote(const std::vector<std::u16string>& names)
{
    constexpr std::size_t kNamed = 5;
    if (names.empty())
        return {};
    std::u16string note = u"Not shown, as their names are not UTF-8 (open them by another way): ";
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
        note += (i == 0 ? u"" : u", ") + ShownTextInLine(names[i]);
    // At most five names are listed: with seven, five appear followed by " and 2 more".
    if (names.size() > kNamed)
        note += u" and " + IntToText(static_cast<int>(names.size() - kNamed)) + u" more";
    return note + u".";
}
