// The word walks of the editor read in one pass over the body's rendered text: the range moves
// a walk makes ("word" and "character" moves, trimming a word, reading its text) are worked out
// on the rendered units and markup positions, as the text range works them out, without moving
// live pointers or reading the document's text again for every word. Pointers are made only for
// the words a caller keeps.
#pragma once

#include "htmledit/rendered_units.h"
#include "htmledit/word_ranges.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace htmledit {

// Where a range's end stands during a walk: a markup position, and the pointer the end still
// shares with the range the walk began from (a place a position alone does not tell: pointers
// at one position may sit in different nodes). Every place a move gives is the one a markup
// pointer moved to that position takes.
struct WordPlace {
    long position = -1;
    const HtmlMarkupPointer* own = nullptr;
};

// A place in the body's tree as a pointer there holds it, the tree keeping the node: a text and
// a character offset (inText), or a parent and a child index.
struct TreePlace {
    HtmlNode* node = nullptr;
    size_t offset = 0;
    bool inText = false;
};

// A word a walk found: its text and the places of its two ends.
struct ScannedWord {
    std::u16string word;
    WordPlace start;
    WordPlace end;
};

class WordScan {
public:
    // Reads the rendered text of the document's body; not Ready without a body or text.
    explicit WordScan(const HtmlDocumentPtr& document);
    ~WordScan();
    WordScan(const WordScan&) = delete;
    WordScan& operator=(const WordScan&) = delete;

    bool Ready() const;

    // The words of more than one character that lie wholly inside the range, in order, as
    // CollectWordsInRange finds them.
    std::vector<ScannedWord> WordsInRange(const HtmlTextRange& range);
    // The same words handed over one by one as they are found.
    void WordsInRange(const HtmlTextRange& range, const std::function<void(ScannedWord&&)>& found);

    // The markup position of a pointer in the body.
    long PositionOf(const HtmlMarkupPointer& pointer) const;

    // The walk of WalkWords without changing anything: each word of more than one character,
    // in order, goes to found. The places where the walk left the range are returned in
    // startOut and endOut.
    void Walk(const HtmlTextRange& range, const std::function<void(ScannedWord&&)>& found, WordPlace& startOut,
              WordPlace& endOut);

    // The range moved a character on and back again (a caret nudged into the text beside it),
    // as two character moves of the range take it; false, the range collapsed to its end, when
    // there is no character after it. The markup positions of the range's ends may be given.
    bool Nudge(HtmlTextRange& range, long startPosition = -1, long endPosition = -1);

    // The reading itself.
    const BodyUnits& Units() const;

    // Reads the body again, after changes the reading cannot follow.
    void Reread();
    // Follows words of one text each replaced in place, in document order, by texts of
    // characters that neither collapse nor break a line (start: the word's first position
    // before any was replaced). False, the body read again, where a word is not as read.
    struct ReplacedWord {
        long start = 0;
        size_t size = 0;
        const std::u16string* text = nullptr;
    };
    bool Replaced(const std::vector<ReplacedWord>& words);

    // The text node holding the word's characters and the offset of the first there, as
    // PlacesInOneText tells it of the places of the word's ends.
    bool WordInOneText(const ScannedWord& word, HtmlNodePtr& text, size_t& from);

    // The tree place of a walk's place; false when the position has no place.
    bool PlaceOf(const WordPlace& place, NodePlace& out);
    // The same without holding the node (nor visiting it where the reading tells the place).
    bool PlaceOf(const WordPlace& place, TreePlace& out);
    // A new live pointer at the place; null when it has none.
    HtmlMarkupPointerPtr PointerOf(const WordPlace& place);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The words as items with live pointers and their positions.
std::vector<STR_WORD_ITEM> MakeWordItems(WordScan& scan, std::vector<ScannedWord>& words);

} // namespace htmledit
