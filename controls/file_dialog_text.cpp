#include "controls/file_dialog_text.h"

#include "system/file_tests.h"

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
    while (pos < filter.size()) {
        size_t bar = filter.find(u'|', pos);
        if (bar == std::u16string_view::npos) bar = filter.size();
        parts.emplace_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::vector<std::u16string> filters;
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
    if (folder.empty()) return std::nullopt;
    while (!folder.empty() && folder.back() == u'/') folder.remove_suffix(1);
    return std::u16string(folder) + u'/';
}
