#include "text/graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

size_t GraphemeCutAtMost(std::u16string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    if (text.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::BreakIterator> breaks(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status) && breaks) {
            const icu::UnicodeString view(false, text.data(), static_cast<int32_t>(text.size()));
            breaks->setText(view);
            // The last boundary at or before limit: the one before the first boundary after it.
            // (Asking for the boundary preceding limit + 1 goes wrong when limit + 1 falls inside a
            // surrogate pair: the iterator first steps back to the pair's start.)
            breaks->following(static_cast<int32_t>(limit));
            const int32_t before = breaks->previous();
            return before == icu::BreakIterator::DONE ? 0 : static_cast<size_t>(before);
        }
    }
    // Without the break rules at least a surrogate pair stays whole.
    size_t cut = limit;
    if (cut > 0 && (text[cut] & 0xFC00) == 0xDC00 && (text[cut - 1] & 0xFC00) == 0xD800)
        --cut;
    return cut;
}
