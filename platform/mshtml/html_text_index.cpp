/*
 * Keeps checkpoints of rendered-unit counts through one text, so that a count deep in it reads on
 * from the nearest checkpoint. AtOrBefore grows the list only as far as asked, through Read, which
 * walks the characters once and drops a checkpoint every kSpacing. Splice and Truncate keep the
 * list sorted after an edit: counts before the change stay, and those after it shift by the
 * difference Read measures.
 */
#include "platform/mshtml/html_text_index.h"

#include "platform/mshtml/html_rendered_walk.h"

#include <algorithm>

namespace {

// Comparator for upper_bound: true while the offset sorts before the checkpoint, so the bound is
// the first checkpoint past the offset.
bool ByOffset(size_t offset, const HtmlTextUnitIndex::Checkpoint& point)
{
    return offset < point.offset;
}

} // namespace

HtmlTextUnitIndex::Checkpoint HtmlTextUnitIndex::Read(const std::u16string& text, const Checkpoint& from, size_t until,
                                                      std::vector<Checkpoint>& made) const
{
    Checkpoint at = from;
    until = std::min(until, text.size());
    // Checkpoints stand only where no CR was just read, and a blank before one is pending.
    bool pending = from.offset > 0 && html_rendering::IsCollapsible(text[from.offset - 1]);
    bool cr = false;
    size_t last = from.offset;
    for (size_t i = from.offset; i < until; ++i) {
        if (i - last >= kSpacing && !cr) {
            at.offset = i;
            made.push_back(at);
            last = i;
        }
        const char16_t c = text[i];
        if (html_rendering::IsCollapsible(c)) {
            pending = true;
        } else {
            // A non-blank after pending blanks writes the one space they collapse to, plus itself:
            // reading "a  b" from offset 0 gives 1 unit, then 3.
            at.units += pending ? 2 : 1;
            pending = false;
        }
        // The collapsing counts above have already taken this LF; only the preformatted counts
        // skip it.
        if (c == u'\n' && cr) {
            cr = false;   // the LF of a CR LF lengthens the CR's break
            continue;
        }
        cr = c == u'\r';
        ++at.preUnits;
        if (c == u'\r' || c == u'\n') {
            ++at.preBreaks;
            at.preAfterBreak = 0;
        } else {
            ++at.preAfterBreak;
        }
    }
    at.offset = until;
    return at;
}

const HtmlTextUnitIndex::Checkpoint& HtmlTextUnitIndex::AtOrBefore(const std::u16string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    const Checkpoint last = points_.empty() ? start_ : points_.back();
    // Reads on only two or more spacings past the last checkpoint; a nearer offset is read from
    // that checkpoint by the caller instead.
    if (offset >= last.offset + 2 * kSpacing)
        Read(text, last, offset, points_);
    const auto after = std::upper_bound(points_.begin(), points_.end(), offset, ByOffset);
    // The checkpoint just before the first one past the offset is the last one at or before it.
    return after == points_.begin() ? start_ : *(after - 1);
}

const HtmlTextUnitIndex::Checkpoint* HtmlTextUnitIndex::AtOrAfter(size_t offset) const
{
    const auto at = std::lower_bound(points_.begin(), points_.end(), offset,
                                     [](const Checkpoint& point, size_t value) { return point.offset < value; });
    return at == points_.end() ? nullptr : &*at;
}

void HtmlTextUnitIndex::Splice(const std::u16string& text, size_t offset, size_t removed, size_t inserted)
{
    // keep counts checkpoints at or before the change's start, after those at or before its
    // removed end; those in between are dropped and read again.
    const auto keep = static_cast<size_t>(std::upper_bound(points_.begin(), points_.end(), offset, ByOffset) - points_.begin());
    const auto after =
        static_cast<size_t>(std::upper_bound(points_.begin(), points_.end(), offset + removed, ByOffset) - points_.begin());
    if (after == points_.size()) {
        points_.resize(keep);   // read again when asked
        return;
    }
    // Sizes move modulo their range: a count that shrinks adds the difference's complement.
    const size_t shift = inserted - removed;
    const Checkpoint old = points_[after];
    std::vector<Checkpoint> made;
    // Counts from the last kept checkpoint to where the first later one now stands; made gets the
    // checkpoints in between.
    const Checkpoint now = Read(text, keep > 0 ? points_[keep - 1] : start_, old.offset + shift, made);
    for (size_t i = after; i < points_.size(); ++i) {
        Checkpoint& point = points_[i];
        // Only checkpoints still on the old one's line have a column the edit moves; one after a
        // later break counts from that break.
        if (point.preBreaks == old.preBreaks)
            point.preAfterBreak += now.preAfterBreak - old.preAfterBreak;
        point.offset += shift;
        point.units += now.units - old.units;
        point.preUnits += now.preUnits - old.preUnits;
        point.preBreaks += now.preBreaks - old.preBreaks;
    }
    points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(keep), points_.begin() + static_cast<std::ptrdiff_t>(after));
    points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(keep), made.begin(), made.end());
}

void HtmlTextUnitIndex::Truncate(size_t size)
{
    // Checkpoints at or past the new size lie beyond the text and go; those before keep their
    // counts.
    const auto from = std::lower_bound(points_.begin(), points_.end(), size,
                                       [](const Checkpoint& point, size_t value) { return point.offset < value; });
    points_.erase(from, points_.end());
}
