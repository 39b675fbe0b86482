// Cuts between user-perceived characters (grapheme clusters), so that a shortened text never
// ends inside a surrogate pair or splits a letter from its marks.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the longest start of text that has at most limit UTF-16 units and ends between
// two user-perceived characters (0 when the first one is already longer than limit).
size_t GraphemeCutAtMost(std::u16string_view text, size_t limit);
