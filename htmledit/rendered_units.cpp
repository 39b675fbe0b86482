/*
 * Adapts the plain BodyUnits arrays to the writer that WalkRenderedContent fills. It then runs one
 * walk over the body that writes units through that writer and records each rendered text through
 * a callback. The walk's end position becomes contentEnd.
 */
#include "htmledit/rendered_units.h"

namespace htmledit {

namespace {

// The units a walk writes, into the plain arrays.
class BodyUnitsOut {
public:
    explicit BodyUnitsOut(BodyUnits& units) : units_(units.units) {}

    size_t Size() const { return units_.size(); }
    // LastIsLineBreak and LastEnd read back(), so they need at least one unit already written.
    bool LastIsLineBreak() const { return units_.back().kind == UnitKind::LineBreak; }
    long LastEnd() const { return units_.back().end; }
    void SetLastEnd(long end) { units_.back().end = end; }
    // The element passed with a unit is not kept; only its positions, character and kind are
    // stored.
    void Add(UnitKind kind, char16_t c, long start, long end, const HtmlElement*)
    {
        units_.push_back({start, end, c, kind});
    }
    void AddCharacters(const char16_t* characters, size_t count, long start)
    {
        // The array grows once for the whole run and each character spans one position, so three
        // characters from 20 cover 20-21, 21-22 and 22-23.
        size_t at = units_.size();
        units_.resize(at + count);
        for (size_t i = 0; i < count; ++i, ++at)
            units_[at] = {start + static_cast<long>(i), start + static_cast<long>(i) + 1, characters[i],
                          UnitKind::Character};
    }

private:
    std::vector<BodyUnit>& units_;
};

} // namespace

void ReadBodyUnits(const HtmlElementPtr& body, long contentStart, BodyUnits& units)
{
    units.units.clear();
    units.texts.clear();
    // A null body leaves both arrays empty and contentEnd at -1.
    units.contentEnd = -1;
    if (!body)
        return;
    BodyUnitsOut out(units);
    const auto onText = [&units](HtmlNode* text, HtmlNode* parent, size_t index, long position) {
        const auto& siblings = parent->ChildNodes();
        const bool afterEmpty = index > 0 && siblings[index - 1]->Kind() == HtmlNodeKind::Text &&
                                siblings[index - 1]->Data().empty();
        units.texts.push_back({position, text, parent, index, afterEmpty, text->Data().size()});
    };
    html_rendering::WalkEnd end;
    html_rendering::WalkRenderedContent(body, contentStart, -1, out, onText, &end);
    units.contentEnd = end.position;
}

} // namespace htmledit
