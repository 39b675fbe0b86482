// A light scan of the tags of a markup text that follows the nesting the HTML parser will
// build closely enough to bound it: start tags push, end tags pop to their match, the usual
// implied end tags (P, LI, TD, ...) pop, void and raw-text elements do not nest. Start tags
// beyond the limits are removed from the text before the real parser runs.
#include "platform/mshtml/html_parser.h"

#include "text/nocase.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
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

bool In(std::string_view name, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool IsVoid(std::string_view n)
{
    return In(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                  "image", "input", "isindex", "keygen", "link", "meta", "param", "source", "track",
                  "wbr"});
}

bool IsFormatting(std::string_view n)
{
    return In(n, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong",
                  "tt", "u"});
}

bool IsMarker(std::string_view n)
{
    return In(n, {"td", "th", "caption", "applet", "object", "marquee", "template"});
}

bool ClosesParagraph(std::string_view n)
{
    return In(n, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
                  "div", "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
                  "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol",
                  "p", "pre", "section", "summary", "table", "ul", "li", "dd", "dt", "listing",
                  "xmp", "plaintext"});
}

bool IsHeading(std::string_view n)
{
    return In(n, {"h1", "h2", "h3", "h4", "h5", "h6"});
}

// Text of these elements holds no tags; PLAINTEXT runs to the end.
bool IsRawText(std::string_view n)
{
    return In(n, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title",
                  "noscript"});
}

class NestingGuard {
public:
    explicit NestingGuard(const std::string& text) : text_(text) {}

    // Ranges [begin, end) of start tags to remove.
    std::vector<std::pair<size_t, size_t>> Run()
    {
        size_t i = 0;
        const size_t n = text_.size();
        while (i < n) {
            const size_t lt = text_.find('<', i);
            if (lt == std::string::npos || lt + 1 >= n)
                break;
            const char next = text_[lt + 1];
            if (next == '!') {
                i = SkipMarkupDeclaration(lt);
            } else if (next == '?') {
                i = SkipTo('>', lt + 2);
            } else if (next == '/' && lt + 2 < n && IsAsciiLetter(text_[lt + 2])) {
                size_t end = 0;
                const std::string name = ReadName(lt + 2, end);
                i = SkipTagRest(end).first;
                EndTag(name);
            } else if (IsAsciiLetter(next)) {
                size_t end = 0;
                const std::string name = ReadName(lt + 1, end);
                const auto [after, selfClosing] = SkipTagRest(end);
                (void)selfClosing;
                i = after;
                if (!StartTag(name)) {
                    drops_.emplace_back(lt, after);
                    continue;
                }
                if (name == "plaintext")
                    break;
                if (IsRawText(name))
                    i = FindEndTag(name, after);
            } else {
                i = lt + 1;
            }
        }
        return std::move(drops_);
    }

private:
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

    // Skips attributes (quoted values may hold ">") to just after the tag's ">"; also tells
    // whether the tag ended with "/>".
    std::pair<size_t, bool> SkipTagRest(size_t i) const
    {
        const size_t n = text_.size();
        bool afterEquals = false;
        while (i < n) {
            const char c = text_[i];
            if (c == '>')
                return {i + 1, i > 0 && text_[i - 1] == '/'};
            if (c == '=') {
                afterEquals = true;
                ++i;
                continue;
            }
            if (IsTagSpace(c)) {
                ++i;
                continue;
            }
            if (afterEquals && (c == '"' || c == '\'')) {
                const size_t close = text_.find(c, i + 1);
                if (close == std::string::npos)
                    return {n, false};
                i = close + 1;
            } else {
                ++i;
            }
            afterEquals = false;
        }
        return {n, false};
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

    // Pops to the nearest open element named in targets, unless a boundary comes first.
    void PopTo(std::initializer_list<std::string_view> targets, std::initializer_list<std::string_view> boundaries)
    {
        for (size_t k = open_.size(); k-- > 0;) {
            if (In(open_[k], targets)) {
                PopAbove(k);
                return;
            }
            if (In(open_[k], boundaries))
                return;
        }
    }

    // Removes the open element at k and everything inside it.
    void PopAbove(size_t k)
    {
        while (open_.size() > k) {
            const std::string& top = open_.back();
            if (IsMarker(top)) {
                while (!formatting_.empty() && formatting_.back() != "|")
                    formatting_.pop_back();
                if (!formatting_.empty())
                    formatting_.pop_back();
            }
            open_.pop_back();
        }
    }

    bool StartTag(const std::string& name)
    {
        if (In(name, {"html", "body", "head"}))
            return true;
        if (name == "li")
            PopTo({"li"}, {"ul", "ol", "menu", "dir", "table", "td", "th"});
        else if (name == "dd" || name == "dt")
            PopTo({"dd", "dt"}, {"dl", "table", "td", "th"});
        else if (name == "tr")
            PopTo({"tr"}, {"table"});
        else if (name == "td" || name == "th")
            PopTo({"td", "th"}, {"tr", "table"});
        else if (In(name, {"thead", "tbody", "tfoot"}))
            PopTo({"thead", "tbody", "tfoot"}, {"table"});
        else if (name == "option" || name == "optgroup")
            PopTo({"option"}, {"select", "optgroup", "datalist"});
        else if (name == "a" || name == "nobr" || name == "button" || name == "form")
            PopTo({name}, {"table", "td", "th", "caption"});
        if (ClosesParagraph(name))
            PopTo({"p"}, {"table", "td", "th", "button", "applet", "caption", "marquee", "object", "html"});
        if (IsHeading(name) && !open_.empty() && IsHeading(open_.back()))
            open_.pop_back();

        // The parser adds the table sections and rows that the markup leaves out.
        if (name == "tr" || name == "td" || name == "th") {
            const std::string top = open_.empty() ? std::string() : open_.back();
            if (top == "table" && !Push("tbody"))
                return false;
            if ((name == "td" || name == "th") && (top == "table" || In(top, {"tbody", "thead", "tfoot"})) &&
                !Push("tr"))
                return false;
        }
        if (IsVoid(name))
            return true;
        if (open_.size() >= HtmlParseLimits::kMaxDepth || tags_ >= HtmlParseLimits::kMaxTags)
            return false;
        if (IsFormatting(name)) {
            size_t active = 0;
            for (size_t k = formatting_.size(); k-- > 0 && formatting_[k] != "|";)
                ++active;
            if (active >= HtmlParseLimits::kMaxOpenFormatting)
                return false;
            formatting_.push_back(name);
        }
        if (IsMarker(name))
            formatting_.push_back("|");
        ++tags_;
        if (!IsRawText(name))
            open_.push_back(name);
        return true;
    }

    // An element the parser makes by itself; false when the limits do not allow it.
    bool Push(const char* name)
    {
        if (open_.size() >= HtmlParseLimits::kMaxDepth || tags_ >= HtmlParseLimits::kMaxTags)
            return false;
        ++tags_;
        open_.push_back(name);
        return true;
    }

    void EndTag(const std::string& name)
    {
        if (IsFormatting(name)) {
            for (size_t k = formatting_.size(); k-- > 0 && formatting_[k] != "|";) {
                if (formatting_[k] == name) {
                    formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
            }
        }
        for (size_t k = open_.size(); k-- > 0;) {
            if (open_[k] == name) {
                PopAbove(k);
                return;
            }
        }
    }

    const std::string& text_;
    std::vector<std::string> open_;
    std::vector<std::string> formatting_;   // open formatting elements; "|" marks a cell
    size_t tags_ = 0;
    std::vector<std::pair<size_t, size_t>> drops_;
};

} // namespace

bool BoundHtmlNesting(std::string& utf8)
{
    const auto drops = NestingGuard(utf8).Run();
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
