// Checkpoints through a long text's data, telling how many rendered units the text writes before
// each one. A count from a line's start to a place deep in a long text (the caret's column at each
// key) then reads only from the checkpoint before the place, not every character before it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class HtmlTextUnitIndex {
public:
    // A checkpoint every so many characters, once a count is asked this far into a text.
    static constexpr size_t kSpacing = 2048;

    // The counts for the text before a checkpoint, in the two ways a text renders. Blanks
    // collapsing: taken as if something rendered before the text, so that a blank at its start
    // counts as any other; blanks just before the checkpoint are pending, not counted.
    // Preformatted: each character a unit, CR, LF and CR LF a line break. A checkpoint never
    // stands right after a CR, so no CR LF is cut by one.
    struct Checkpoint {
        size_t offset = 0;
        size_t units = 0;           // blanks collapsing
        size_t preUnits = 0;        // preformatted
        size_t preBreaks = 0;       // line breaks among those
        size_t preAfterBreak = 0;   // units since the last line break (all of them when none)
    };

    // The last checkpoint at or before the offset (offset 0 when none is), reading the text on
    // from the last checkpoint when none stands within two spacings before the offset.
    const Checkpoint& AtOrBefore(const std::u16string& text, size_t offset);
    // The first checkpoint at or after the offset and before the end, or null.
    const Checkpoint* AtOrAfter(size_t offset) const;

    // The text's data changed: `removed` characters at `offset` became `inserted` ones; `text` is
    // the data now. The checkpoints before the change hold; the text is read again from the last
    // of them to the first checkpoint after the change, whose counts, and those of every later
    // one, move by the difference.
    void Splice(const std::u16string& text, size_t offset, size_t removed, size_t inserted);
    // The text was cut to its first `size` characters.
    void Truncate(size_t size);

    // Every checkpoint, for checking.
    const std::vector<Checkpoint>& Checkpoints() const { return points_; }

private:
    // Reads the text from the checkpoint (not kept again) up to `until`, keeping a checkpoint
    // every spacing on the way; the counts at `until`.
    Checkpoint Read(const std::u16string& text, const Checkpoint& from, size_t until, std::vector<Checkpoint>& made) const;

    std::vector<Checkpoint> points_;
    Checkpoint start_;
};
