// A light scan of the tags of a markup text that follows the nesting the HTML parser will
// build, never shallower than the parser: start tags push, end tags pop to their match where
// the parser would, the usual implied end tags (P, LI, TD, ...) pop, void and raw-text
// elements do not nest. Start tags beyond the limits, comments beyond the tag limit and
// attributes beyond the attribute limits are removed from the text before the parser runs.
#include "platform/mshtml/html_parser.h"

#include "text/nocase.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

using NameSet = std::unordered_set<std::string_view>;

bool In(std::string_view name, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool IsVoid(std::string_view n)
{
    static const NameSet names{"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                               "image", "input", "isindex", "keygen", "link", "meta", "param", "source", "track",
                               "wbr"};
    return names.count(n) != 0;
}

bool IsFormatting(std::string_view n)
{
    static const NameSet names{"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong",
                               "tt", "u"};
    return names.count(n) != 0;
}

bool IsMarker(std::string_view n)
{
    static const NameSet names{"td", "th", "caption", "applet", "object", "marquee", "template"};
    return names.count(n) != 0;
}

bool ClosesParagraph(std::string_view n)
{
    static const NameSet names{"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
                               "div", "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
                               "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol",
                               "p", "pre", "section", "summary", "table", "ul", "li", "dd", "dt", "listing",
                               "xmp", "plaintext"};
    return names.count(n) != 0;
}

bool IsHeading(std::string_view n)
{
    static const NameSet names{"h1", "h2", "h3", "h4", "h5", "h6"};
    return names.count(n) != 0;
}

// Text of these elements holds no tags; PLAINTEXT runs to the end. NOSCRIPT is not among
// them: the parser reads its content as markup.
bool IsRawText(std::string_view n)
{
    static const NameSet names{"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"};
    return names.count(n) != 0;
}

// Elements the parser closes without looking for them by name: end tags of other elements
// and the implied closes of LI, DD and DT pass through these.
bool IsPhrasing(std::string_view n)
{
    static const NameSet names{"abbr", "acronym", "bdi", "bdo", "blink", "cite", "data", "del", "dfn", "ins", "kbd",
                               "label", "mark", "q", "rb", "rp", "rt", "rtc", "ruby", "samp", "span", "sub", "sup",
                               "time", "var"};
    return IsFormatting(n) || names.count(n) != 0;
}

// Elements at which the parser stops looking for an open element of a name ("scope").
bool IsScopeBoundary(std::string_view n)
{
    static const NameSet names{"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "mi",
                               "mo", "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc", "title"};
    return names.count(n) != 0;
}

// Start tags that leave SVG or MathML content for HTML.
bool LeavesForeignContent(std::string_view n)
{
    static const NameSet names{"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em",
                               "embed", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre",
                               "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
                               "var", "font"};
    return IsHeading(n) || names.count(n) != 0;
}

bool IsTablePart(std::string_view n)
{
    static const NameSet names{"tbody", "thead", "tfoot", "tr", "td", "th", "caption", "colgroup"};
    return names.count(n) != 0;
}

// Follows the nesting the parser builds, erring on the deep side: where the parser's rules
// depend on more than this scan knows (SVG and MathML content, elements the parser ignores,
// the re-parenting of misnested formatting elements), it assumes the element stays open.
// In strict mode nothing is ever closed, which bounds the depth whatever the parser does.
class NestingGuard {
public:
    NestingGuard(const std::string& text, bool strict) : text_(text), strict_(strict) {}

    // Ranges [begin, end) to remove, in text order: whole tags and surplus attributes.
    std::vector<std::pair<size_t, size_t>> Run()
    {
        size_t i = 0;
        const size_t n = text_.size();
        while (i < n) {
            const size_t lt = text_.find('<', i);
            if (lt == std::string::npos || lt + 1 >= n)
                break;
            const char next = text_[lt + 1];
            if (next == '!' || next == '?' || (next == '/' && lt + 2 < n && !IsAsciiLetter(text_[lt + 2]) &&
                                                text_[lt + 2] != '>')) {
                // Comments and the like become nodes of their own: they count as tags.
                i = next == '!' ? SkipMarkupDeclaration(lt) : SkipTo('>', lt + 2);
                if (!CountTag())
                    Drop(lt, i);
            } else if (next == '/' && lt + 2 < n && IsAsciiLetter(text_[lt + 2])) {
                size_t end = 0;
                const std::string name = ReadName(lt + 2, end);
                i = ReadAttributes(end).after;
                KeepAttributes();
                EndTag(name);
            } else if (IsAsciiLetter(next)) {
                size_t end = 0;
                const std::string name = ReadName(lt + 1, end);
                const TagRest rest = ReadAttributes(end);
                i = rest.after;
                if (!StartTagOrUndo(name, rest.selfClosing)) {
                    attributeDrop_.reset();
                    Drop(lt, rest.after);
                    continue;
                }
                KeepAttributes();
                if (name == "plaintext" && !InForeign())
                    break;
                if (IsRawText(name) && !InForeign())
                    i = FindEndTag(name, rest.after);
            } else {
                i = lt + 1;
            }
        }
        return std::move(drops_);
    }

private:
    struct TagRest {
        size_t after = 0;          // just after the tag's ">"
        bool selfClosing = false;  // the tag ended with "/>"
    };

    size_t SkipTo(char c, size_t from) const
    {
        const size_t at = text_.find(c, from);
        return at == std::string::npos ? text_.size() : at + 1;
    }

    size_t SkipMarkupDeclaration(size_t lt) const
    {
        if (text_.compare(lt, 4, "<!--") == 0) {
            if (text_.compare(lt + 4, 1, ">") == 0)
                return lt + 5;
            if (text_.compare(lt + 4, 2, "->") == 0)
                return lt + 6;
            const size_t end = text_.find("--", lt + 4);
            if (end == std::string::npos)
                return text_.size();
            // "-->" or "--!>" close the comment; otherwise keep looking.
            for (size_t at = end; at != std::string::npos; at = text_.find("--", at + 1)) {
                if (text_.compare(at + 2, 1, ">") == 0)
                    return at + 3;
                if (text_.compare(at + 2, 2, "!>") == 0)
                    return at + 4;
            }
            return text_.size();
        }
        return SkipTo('>', lt + 2);
    }

    std::string ReadName(size_t from, size_t& end) const
    {
        std::string name;
        size_t i = from;
        while (i < text_.size() && !IsTagSpace(text_[i]) && text_[i] != '/' && text_[i] != '>') {
            if (name.size() < 32)
                name.push_back(LowerAscii(text_[i]));
            ++i;
        }
        end = i;
        return name;
    }

    // Reads the attributes the way the parser's tokenizer does (quoted values may hold ">").
    // Attributes beyond the limits of a tag or of the text become one range to remove, held
    // in attributeDrop_ until the tag is known to stay.
    TagRest ReadAttributes(size_t i)
    {
        const size_t n = text_.size();
        size_t count = 0;
        attributeDrop_.reset();
        pendingAttributes_ = 0;
        while (i < n) {
            const char c = text_[i];
            if (IsTagSpace(c)) {
                ++i;
                continue;
            }
            if (c == '>')
                return {i + 1, false};
            if (c == '/') {
                if (i + 1 < n && text_[i + 1] == '>')
                    return {i + 2, true};
                ++i;
                continue;
            }
            // An attribute: its name (a leading "=" belongs to it), then "=" and a value.
            const size_t begin = i;
            ++i;
            while (i < n && !IsTagSpace(text_[i]) && text_[i] != '/' && text_[i] != '>' && text_[i] != '=')
                ++i;
            size_t k = i;
            while (k < n && IsTagSpace(text_[k]))
                ++k;
            if (k < n && text_[k] == '=') {
                ++k;
                while (k < n && IsTagSpace(text_[k]))
                    ++k;
                if (k < n && (text_[k] == '"' || text_[k] == '\'')) {
                    const size_t close = text_.find(text_[k], k + 1);
                    if (close == std::string::npos)
                        return {n, false};
                    i = close + 1;
                } else {
                    i = k;
                    while (i < n && !IsTagSpace(text_[i]) && text_[i] != '>')
                        ++i;
                }
            }
            ++count;
            if (count > HtmlParseLimits::kMaxAttributesPerTag ||
                attributes_ + count > HtmlParseLimits::kMaxAttributes) {
                if (!attributeDrop_)
                    attributeDrop_.emplace(begin, i);
                attributeDrop_->second = i;
                --count;
            }
            pendingAttributes_ = count;
        }
        return {n, false};
    }

    // The tag stays: its kept attributes count, its surplus ones go.
    void KeepAttributes()
    {
        attributes_ += pendingAttributes_;
        if (attributeDrop_)
            Drop(attributeDrop_->first, attributeDrop_->second);
        attributeDrop_.reset();
    }

    // A range to remove; one that follows the last one directly extends it.
    void Drop(size_t begin, size_t end)
    {
        if (!drops_.empty() && drops_.back().second == begin)
            drops_.back().second = end;
        else
            drops_.emplace_back(begin, end);
    }

    size_t FindEndTag(const std::string& name, size_t from) const
    {
        for (size_t at = text_.find("</", from); at != std::string::npos; at = text_.find("</", at + 2)) {
            size_t k = 0;
            while (k < name.size() && at + 2 + k < text_.size() && LowerAscii(text_[at + 2 + k]) == name[k])
                ++k;
            if (k == name.size())
                return at;
        }
        return text_.size();
    }

    bool InForeign() const { return foreign_ > 0; }

    enum class Reach { Open, Blocked, Absent };

    // Walks down from the current element to the nearest open one with the name (its index
    // in k); Blocked when an element that blocks comes first.
    template <class Blocks>
    Reach Find(const std::string& name, Blocks blocks, size_t& k) const
    {
        const auto count = openCount_.find(name);
        if (count == openCount_.end() || count->second == 0)
            return Reach::Absent;
        for (k = open_.size(); k-- > 0;) {
            if (open_[k] == name)
                return Reach::Open;
            if (blocks(open_[k]))
                return Reach::Blocked;
        }
        return Reach::Absent;
    }

    bool TableBelow(size_t k) const
    {
        for (size_t j = k; j-- > 0;) {
            if (open_[j] == "table")
                return true;
            if (open_[j] == "template")
                return false;
        }
        return false;
    }

    // Pops to the nearest open element named in targets, unless a boundary comes first. Table
    // parts are closed only inside a table: elsewhere the parser never opened them.
    void PopTo(std::initializer_list<std::string_view> targets, std::initializer_list<std::string_view> boundaries)
    {
        for (size_t k = open_.size(); k-- > 0;) {
            if (In(open_[k], targets)) {
                if (!IsTablePart(open_[k]) || TableBelow(k))
                    PopAbove(k);
                return;
            }
            if (In(open_[k], boundaries) || In(open_[k], {"template", "html"}))
                return;
        }
    }

    // Pops an LI, DD or DT the way a new one closes it: only through phrasing elements and
    // ADDRESS, DIV and P.
    void CloseListItem(std::initializer_list<std::string_view> targets)
    {
        for (size_t k = open_.size(); k-- > 0;) {
            if (In(open_[k], targets)) {
                PopAbove(k);
                return;
            }
            if (!IsPhrasing(open_[k]) && !In(open_[k], {"address", "div", "p"}))
                return;
        }
    }

    // Removes the open element at k and everything inside it.
    void PopAbove(size_t k)
    {
        while (open_.size() > k)
            PopTop();
    }

    void PopTop()
    {
        const std::string& top = open_.back();
        Popped popped;
        if (IsFormatting(top) && openFormatting_.back() > 0) {
            --openFormatting_.back();
            popped.formattingOpen = true;
        }
        if (IsMarker(top) && openFormatting_.size() > 1) {
            popped.markerOpenFormatting = openFormatting_.back();
            openFormatting_.pop_back();
        }
        if (IsMarker(top)) {
            while (!formatting_.empty() && formatting_.back() != "|") {
                popped.formatting.push_back(std::move(formatting_.back()));
                formatting_.pop_back();
            }
            if (!formatting_.empty()) {
                popped.formatting.push_back(std::move(formatting_.back()));
                formatting_.pop_back();
            }
        }
        if (top == "svg" || top == "math")
            --foreign_;
        --openCount_[top];
        if (!recording_) {
            open_.pop_back();
            return;
        }
        popped.name = std::move(open_.back());
        open_.pop_back();
        popped_.push_back(std::move(popped));
    }

    // What PopTop took away, so that the closes of a start tag that is then left out can be
    // undone: the parser never sees that tag, so it closes nothing for it.
    struct Popped {
        std::string name;
        bool formattingOpen = false;                        // counted among the open formatting ones
        std::optional<size_t> markerOpenFormatting;         // a marker's count of open formatting ones
        std::vector<std::string> formatting;                // entries taken off the formatting list
    };

    // A start tag; when it is left out, the state is put back as it was before it.
    bool StartTagOrUndo(const std::string& name, bool selfClosing)
    {
        popped_.clear();
        const size_t tags = tags_;
        const size_t reopened = reopened_;
        const size_t openSize = open_.size();
        recording_ = true;
        const bool kept = StartTag(name, selfClosing);
        recording_ = false;
        if (kept) {
            popped_.clear();
            return true;
        }
        // Elements the parser would have added for the tag (table sections, rows) go first,
        // then the closed ones come back in the reverse order of their closing.
        const size_t remaining = openSize - popped_.size();
        while (open_.size() > remaining) {
            --openCount_[open_.back()];
            open_.pop_back();
        }
        for (size_t p = popped_.size(); p-- > 0;) {
            Popped& back = popped_[p];
            for (size_t f = back.formatting.size(); f-- > 0;)
                formatting_.push_back(std::move(back.formatting[f]));
            if (back.markerOpenFormatting)
                openFormatting_.push_back(*back.markerOpenFormatting);
            if (back.formattingOpen)
                ++openFormatting_.back();
            if (back.name == "svg" || back.name == "math")
                ++foreign_;
            ++openCount_[back.name];
            open_.push_back(std::move(back.name));
        }
        popped_.clear();
        tags_ = tags;
        reopened_ = reopened;
        return false;
    }

    // Formatting elements after the last cell marker.
    size_t ActiveFormatting() const
    {
        size_t active = 0;
        for (size_t k = formatting_.size(); k-- > 0 && formatting_[k] != "|";)
            ++active;
        return active;
    }

    bool CountTag()
    {
        if (tags_ >= HtmlParseLimits::kMaxTags)
            return false;
        ++tags_;
        return true;
    }

    // The implied closes of a start tag in HTML content.
    void CloseForStartTag(const std::string& name)
    {
        if (name == "li") {
            CloseListItem({"li"});
        } else if (name == "dd" || name == "dt") {
            CloseListItem({"dd", "dt"});
        } else if (name == "tr") {
            PopTo({"tr"}, {"table"});
        } else if (name == "td" || name == "th") {
            PopTo({"td", "th"}, {"tr", "table"});
        } else if (In(name, {"thead", "tbody", "tfoot"})) {
            PopTo({"thead", "tbody", "tfoot"}, {"table"});
        } else if (name == "option" || name == "optgroup") {
            if (!open_.empty() && open_.back() == "option")
                PopTop();
        } else if (name == "a" || name == "nobr") {
            // A misnested one is re-parented by the parser, which leaves the blocks inside it open.
            size_t k = 0;
            if (Find(name, [](const std::string& e) { return !IsPhrasing(e); }, k) == Reach::Open)
                PopAbove(k);
        } else if (name == "button") {
            size_t k = 0;
            if (Find(name, [](const std::string& e) { return IsScopeBoundary(e); }, k) == Reach::Open)
                PopAbove(k);
        }
        size_t p = 0;
        if (ClosesParagraph(name) &&
            Find(kParagraph, [](const std::string& e) { return IsScopeBoundary(e) || e == "button"; }, p) == Reach::Open)
            PopAbove(p);
        if (IsHeading(name) && !open_.empty() && IsHeading(open_.back()))
            PopTop();
    }

    bool StartTag(const std::string& name, bool selfClosing)
    {
        if (In(name, {"html", "body", "head"}))
            return true;
        if (tags_ >= HtmlParseLimits::kMaxTags)
            return false;
        const bool foreign = InForeign();
        if (!strict_ && !foreign)
            CloseForStartTag(name);

        // The parser adds the table sections and rows that the markup leaves out.
        if (name == "tr" || name == "td" || name == "th") {
            const std::string top = open_.empty() ? std::string() : open_.back();
            if ((strict_ || top == "table") && !Push("tbody"))
                return false;
            if ((name == "td" || name == "th") &&
                (strict_ || top == "table" || In(top, {"tbody", "thead", "tfoot"})) && !Push("tr"))
                return false;
        }
        // In SVG and MathML an HTML void name is an ordinary element, and "/>" closes any
        // element; the names that lead back to HTML keep their HTML meaning.
        bool stays = !IsVoid(name);
        if (foreign && !LeavesForeignContent(name))
            stays = !selfClosing;
        if (strict_ && !stays && seenForeign_)
            stays = true;
        if (!stays)
            return CountTag();
        // Inside the new element the parser opens again the formatting elements that are
        // active but closed: they count as tags of their own.
        const size_t active = ActiveFormatting();
        const size_t reopened = active > openFormatting_.back() ? active - openFormatting_.back() : 0;
        if (open_.size() >= Depth() || tags_ + reopened >= HtmlParseLimits::kMaxTags ||
            reopened_ + reopened > HtmlParseLimits::kMaxReopenedFormatting)
            return false;
        if (IsFormatting(name)) {
            if (active >= HtmlParseLimits::kMaxOpenFormatting)
                return false;
            formatting_.push_back(name);
        }
        if (IsMarker(name))
            formatting_.push_back("|");
        tags_ += 1 + reopened;
        reopened_ += reopened;
        if (foreign || !IsRawText(name)) {
            open_.push_back(name);
            ++openCount_[name];
            if (IsFormatting(name))
                ++openFormatting_.back();
            if (IsMarker(name))
                openFormatting_.push_back(0);
            if (name == "svg" || name == "math") {
                ++foreign_;
                seenForeign_ = true;
            }
        }
        return true;
    }

    // The depth this scan allows: in strict mode every start tag stays open, and the parser
    // may add a formatting element again for each one.
    size_t Depth() const { return strict_ ? HtmlParseLimits::kMaxDepth / 2 : HtmlParseLimits::kMaxDepth; }

    // An element the parser makes by itself; false when the limits do not allow it.
    bool Push(const char* name)
    {
        if (open_.size() >= Depth() || tags_ >= HtmlParseLimits::kMaxTags)
            return false;
        ++tags_;
        open_.push_back(name);
        ++openCount_[open_.back()];
        return true;
    }

    void EndTag(const std::string& name)
    {
        // The parser takes only the form out of the open elements; what was opened inside it
        // stays open, and stays inside it in the tree.
        if (strict_ || name == "form")
            return;
        size_t k = 0;
        if (IsFormatting(name)) {
            // With a block inside it, the parser moves the block out and leaves it open: the
            // element counts as still open, and so does its entry among the formatting ones.
            const Reach reach = Find(name, [](const std::string& e) { return !IsPhrasing(e); }, k);
            if (reach == Reach::Blocked)
                return;
            for (size_t f = formatting_.size(); f-- > 0 && formatting_[f] != "|";) {
                if (formatting_[f] == name) {
                    formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(f));
                    break;
                }
            }
            if (reach == Reach::Open)
                PopAbove(k);
            return;
        }
        Reach reach = Reach::Absent;
        if (IsTablePart(name) || name == "table") {
            reach = Find(name, [](const std::string& e) { return In(e, {"table", "html", "template"}); }, k);
            if (reach == Reach::Open && name != "table" && !TableBelow(k))
                reach = Reach::Blocked;
        } else if (IsPhrasing(name) || !ClosesByScope(name)) {
            // Any other end tag stops at an element the parser treats as special.
            reach = Find(name, [](const std::string& e) { return !IsPhrasing(e); }, k);
        } else {
            reach = Find(name, [&name](const std::string& e) {
                return IsScopeBoundary(e) || (name == "li" && In(e, {"ol", "ul"})) || (name == "p" && e == "button");
            }, k);
        }
        if (reach == Reach::Open)
            PopAbove(k);
    }

    // End tags that close their element when it is in scope, whatever lies above it.
    static bool ClosesByScope(std::string_view n)
    {
        return IsHeading(n) || ClosesParagraph(n) ||
               In(n, {"button", "applet", "marquee", "object", "li", "dd", "dt", "select", "svg", "math"});
    }

    const std::string& text_;
    const bool strict_;
    std::vector<std::string> open_;
    std::unordered_map<std::string, size_t> openCount_;   // open elements by name
    const std::string kParagraph = "p";
    std::vector<std::string> formatting_;   // open formatting elements; "|" marks a cell
    std::vector<size_t> openFormatting_{0};  // of them, open ones since each marker
    size_t foreign_ = 0;                     // open SVG and MATH elements
    bool seenForeign_ = false;
    size_t tags_ = 0;
    size_t reopened_ = 0;                    // formatting elements the parser opens again
    size_t attributes_ = 0;                  // attributes kept so far
    size_t pendingAttributes_ = 0;           // of the tag just read
    std::optional<std::pair<size_t, size_t>> attributeDrop_;
    std::vector<std::pair<size_t, size_t>> drops_;
    std::vector<Popped> popped_;             // closed by the start tag being read
    bool recording_ = false;                 // PopTop keeps what it takes in popped_
};

} // namespace

bool BoundHtmlNesting(std::string& utf8, bool strict)
{
    const auto drops = NestingGuard(utf8, strict).Run();
    if (drops.empty())
        return false;
    std::string kept;
    kept.reserve(utf8.size());
    size_t from = 0;
    for (const auto& [begin, end] : drops) {
        kept.append(utf8, from, begin - from);
        from = end;
    }
    kept.append(utf8, from, std::string::npos);
    utf8 = std::move(kept);
    return true;
}
