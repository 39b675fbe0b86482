// Folding of key, value, section and entry names for comparisons without regard to case, as the
// registry and the profile functions compare them: every UTF-16 unit is mapped to its simple
// upper-case form (not only A to Z), independently of the locale.
#pragma once

#include <string>
#include <string_view>

std::u16string FoldName(std::u16string_view name);
// FoldName into out, which keeps its room.
void FoldNameInto(std::u16string_view name, std::u16string& out);

// True when the two names are equal without regard to case.
bool NamesEqual(std::u16string_view left, std::u16string_view right);
