#include "platform/mshtml/html_parser.h"

#include "platform/mshtml/html_tags.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

thread_local HtmlParseStats t_stats;

#if defined(__SANITIZE_ADDRESS__)
#define PRVX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRVX_ASAN 1
#endif
#endif
#ifdef PRVX_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* address, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* address, size_t size);
#endif

// The slabs of the arenas (below), kept by a thread between its parses: each parse takes its slabs
// from here and gives them back, so that a run of parses (an editor operation parses once per
// element it changes) maps and unmaps no memory. A slab cost a mapping, a fill and, when given
// back to the system, the flushing of every processor's address cache: more than a small parse
// takes itself. Up to kKeptSlabs stay (what a tree of some thousand elements takes); a slab
// kept is out of bounds for the sanitizer until it is taken again.
class CSlabPool {
public:
    static constexpr size_t kSlabBytes = 64u << 10; // a slab is aligned on its size
    static constexpr size_t kKeptSlabs = 64;

    ~CSlabPool()
    {
        for (void* slab : m_slabs) {
            Unpoison(slab);
            std::free(slab);
        }
    }

    // A slab, or null when memory ran out.
    void* Take()
    {
        if (m_slabs.empty())
            return std::aligned_alloc(kSlabBytes, kSlabBytes);
        void* slab = m_slabs.back();
        m_slabs.pop_back();
        Unpoison(slab);
        return slab;
    }

    void Give(void* slab)
    {
        if (m_slabs.size() >= kKeptSlabs) {
            std::free(slab);
            return;
        }
        m_slabs.push_back(slab);
#ifdef PRVX_ASAN
        __asan_poison_memory_region(slab, kSlabBytes);
#endif
    }

private:
    static void Unpoison([[maybe_unused]] void* slab)
    {
#ifdef PRVX_ASAN
        __asan_unpoison_memory_region(slab, kSlabBytes);
#endif
    }

    std::vector<void*> m_slabs;
};

thread_local CSlabPool t_slabPool;

// Every block gumbo allocates during one parse: the whole output goes at once when the arena
// does (gumbo's own release recurses once per nesting level), and the memory gumbo holds is known
// at every moment. Past the cap, the allocation throws and the parse ends.
// Small blocks (nodes, attributes, short strings: most of a tree of many elements) are cut from
// slabs of one size class each and reused through a free list per class, without a header of
// their own; a larger block is allocated alone, in a list.
class GumboArena {
public:
    explicit GumboArena(size_t cap) : cap_(cap) {}
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena()
    {
        while (head_ != nullptr) {
            Block* next = head_->next;
            std::free(head_);
            head_ = next;
        }
        for (const uintptr_t slab : slabs_)
            t_slabPool.Give(reinterpret_cast<void*>(slab));
    }

    void Options(GumboOptions& options)
    {
        options.allocator = &Allocate;
        options.deallocator = &Release;
        options.userdata = this;
    }

    size_t Peak() const { return peak_; }

private:
    struct alignas(std::max_align_t) Block {
        Block* prev;
        Block* next;
        size_t size;
    };
    struct FreeSlot {
        FreeSlot* next;
    };

    static constexpr size_t kGrain = alignof(std::max_align_t);
    static constexpr size_t kSmallLimit = 256;                // largest size of a slab's block
    static constexpr size_t kClasses = kSmallLimit / kGrain;
    static constexpr size_t kSlabBytes = CSlabPool::kSlabBytes;
    // A slab starts with its size class, so a block's class is found from its address.
    static constexpr size_t kSlabHeader = kGrain;

    struct OverCap {};

    void Account(size_t size)
    {
        if (size > cap_ || live_ > cap_ - size)
            throw OverCap{};
        live_ += size;
        peak_ = std::max(peak_, live_);
    }

    static void* Allocate(void* userdata, size_t size)
    {
        auto* arena = static_cast<GumboArena*>(userdata);
        if (size != 0 && size <= kSmallLimit)
            return arena->AllocateSmall((size + kGrain - 1) / kGrain - 1);
        arena->Account(size);
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (block == nullptr) {
            arena->live_ -= size;
            throw std::bad_alloc();
        }
        block->prev = nullptr;
        block->next = arena->head_;
        block->size = size;
        if (arena->head_ != nullptr)
            arena->head_->prev = block;
        arena->head_ = block;
        return block + 1;
    }

    void* AllocateSmall(size_t sizeClass)
    {
        const size_t size = (sizeClass + 1) * kGrain;
        Account(size);
        if (FreeSlot* slot = free_[sizeClass]) {
            free_[sizeClass] = slot->next;
            return slot;
        }
        if (rest_[sizeClass] < size) {
            void* slab = t_slabPool.Take();
            if (slab == nullptr) {
                live_ -= size;
                throw std::bad_alloc();
            }
            try {
                slabs_.insert(reinterpret_cast<uintptr_t>(slab));
            } catch (...) {
                t_slabPool.Give(slab);
                live_ -= size;
                throw;
            }
            *static_cast<size_t*>(slab) = sizeClass;
            next_[sizeClass] = static_cast<char*>(slab) + kSlabHeader;
            rest_[sizeClass] = kSlabBytes - kSlabHeader;
        }
        void* block = next_[sizeClass];
        next_[sizeClass] += size;
        rest_[sizeClass] -= size;
        return block;
    }

    static void Release(void* userdata, void* pointer)
    {
        if (pointer == nullptr)
            return;
        auto* arena = static_cast<GumboArena*>(userdata);
        const uintptr_t slab = reinterpret_cast<uintptr_t>(pointer) & ~static_cast<uintptr_t>(kSlabBytes - 1);
        if (arena->slabs_.contains(slab)) {
            const size_t sizeClass = *reinterpret_cast<const size_t*>(slab);
            auto* slot = static_cast<FreeSlot*>(pointer);
            slot->next = arena->free_[sizeClass];
            arena->free_[sizeClass] = slot;
            arena->live_ -= (sizeClass + 1) * kGrain;
            return;
        }
        Block* block = static_cast<Block*>(pointer) - 1;
        (block->prev != nullptr ? block->prev->next : arena->head_) = block->next;
        if (block->next != nullptr)
            block->next->prev = block->prev;
        arena->live_ -= block->size;
        std::free(block);
    }

    size_t cap_;
    size_t live_ = 0;
    size_t peak_ = 0;
    Block* head_ = nullptr;
    std::unordered_set<uintptr_t> slabs_;
    std::array<FreeSlot*, kClasses> free_{};
    std::array<char*, kClasses> next_{};
    std::array<size_t, kClasses> rest_{};
};

std::u16string FromUtf8(const char* data, size_t length)
{
    std::u16string text;
    if (data != nullptr && length > 0 && !DecodeCodePage(kCodePageUtf8, std::string_view(data, length), text))
        text.clear(); // what cannot be converted reads as no text
    return text;
}

std::u16string FromUtf8(const char* text)
{
    return text != nullptr ? FromUtf8(text, std::char_traits<char>::length(text)) : std::u16string();
}

bool IsNameUnit(char16_t c)
{
    return c > u' ' && c != u'<' && c != u'>' && c != u'/' && c != u'=' && c != u'"' && c != u'\'' &&
           c != 0x7F;
}

std::u16string ElementName(const GumboElement& element)
{
    std::u16string name;
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        name = FromUtf8(gumbo_normalized_tagname(element.tag));
    } else {
        GumboStringPiece piece = element.original_tag;
        if (piece.data != nullptr && piece.length > 0) {
            gumbo_tag_from_original_text(&piece);
            name = FromUtf8(piece.data, piece.length);
        }
    }
    // Units that cannot stand in a tag name are replaced, so the markup can be written again.
    for (char16_t& c : name) {
        if (!IsNameUnit(c))
            c = u'_';
    }
    return name.empty() ? std::u16string(u"UNKNOWN") : name;
}

HtmlNodePtr MakeNode(const GumboNode& node)
{
    switch (node.type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        HtmlElementPtr element = HtmlElement::Create(ElementName(node.v.element));
        if (node.v.element.tag_namespace == GUMBO_NAMESPACE_SVG)
            element->SetNamespace(HtmlNamespace::Svg);
        else if (node.v.element.tag_namespace == GUMBO_NAMESPACE_MATHML)
            element->SetNamespace(HtmlNamespace::MathMl);
        const GumboVector& attributes = node.v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
            HtmlAttribute copy;
            copy.name = FromUtf8(attribute->name);
            if (copy.name.empty())
                continue;
            bool usable = true;
            for (char16_t c : copy.name)
                usable = usable && IsNameUnit(c);
            if (!usable)
                continue;   // such a name could not be written back as markup
            copy.value = FromUtf8(attribute->value);
            // An attribute written without a value reports its name as its original value.
            copy.hasValue = attribute->original_value.data != attribute->original_name.data;
            element->AddParsedAttribute(std::move(copy));
        }
        return element;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        return HtmlNode::CreateText(FromUtf8(node.v.text.text));
    case GUMBO_NODE_COMMENT:
        return HtmlNode::CreateComment(FromUtf8(node.v.text.text));
    case GUMBO_NODE_DOCUMENT:
        break;
    }
    return nullptr;
}

const GumboVector* ChildrenOf(const GumboNode& node)
{
    switch (node.type) {
    case GUMBO_NODE_DOCUMENT:
        return &node.v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node.v.element.children;
    default:
        return nullptr;
    }
}

// Copies the children of a gumbo node (and everything below them) under the target node,
// with an explicit stack instead of recursion.
void CopyChildren(const GumboNode& source, const HtmlNodePtr& target)
{
    std::vector<std::pair<const GumboNode*, HtmlNodePtr>> pending;
    pending.emplace_back(&source, target);
    while (!pending.empty()) {
        auto [from, to] = std::move(pending.back());
        pending.pop_back();
        const GumboVector* children = ChildrenOf(*from);
        if (children == nullptr)
            continue;
        for (unsigned i = 0; i < children->length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children->data[i]);
            HtmlNodePtr copy = MakeNode(*child);
            if (!copy)
                continue;
            to->AppendParsedChild(copy);
            if (ChildrenOf(*child) != nullptr)
                pending.emplace_back(child, copy);
        }
    }
}

// The depth of the deepest element below the node, walked without recursion.
size_t TreeDepth(const GumboNode& root)
{
    size_t deepest = 0;
    std::vector<std::pair<const GumboNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        const GumboVector* children = ChildrenOf(*node);
        if (children == nullptr)
            continue;
        for (unsigned i = 0; i < children->length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children->data[i]);
            if (ChildrenOf(*child) != nullptr)
                pending.emplace_back(child, depth + 1);
        }
    }
    return deepest;
}

// Parses the markup (UTF-8, over the size limit: false) and hands the parser's root node to
// take. The markup is bounded first; a tree deeper than the limit is parsed again from the
// markup bounded in strict mode, and refused when even that one is too deep.
template <class Char>
bool MarkupOverLimits(std::basic_string_view<Char> markup)
{
    if (markup.size() > HtmlParseLimits::kMaxInputBytes)
        return true;
    size_t tags = 0;
    for (size_t at = 0; at + 1 < markup.size(); ++at) {
        if (markup[at] != Char('<'))
            continue;
        const Char next = markup[at + 1];
        if ((next >= Char('a') && next <= Char('z')) || (next >= Char('A') && next <= Char('Z')) || next == Char('/') ||
            next == Char('!') || next == Char('?')) {
            if (++tags > HtmlParseLimits::kMaxMarkupTags)
                return true;
        }
    }
    return false;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Every NUL inside a tag (from "<" and a letter, or "</" and a letter, to its ">" outside a quoted
// attribute value) made U+FFFD, as HTML parsing reads it there: the parser drops a NUL that
// stands where an attribute's name begins, so that "<img \0src=...>" would show a picture that
// no browser shows (its attribute is named "\uFFFDsrc"). A NUL in the text is left to the parser,
// which drops it as HTML parsing does; wherever else such a span stands (a comment, a script) a
// NUL reads as U+FFFD as well.
void NulsInTagsAsReplacement(std::string& utf8)
{
    if (utf8.find('\0') == std::string::npos)
        return;
    std::string out;
    out.reserve(utf8.size() + 16);
    bool inTag = false;
    for (size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        if (!inTag) {
            if (c == '<' && at + 1 < utf8.size() &&
                (IsAsciiLetter(utf8[at + 1]) || (utf8[at + 1] == '/' && at + 2 < utf8.size() && IsAsciiLetter(utf8[at + 2]))))
                inTag = true;
            out.push_back(c);
            continue;
        }
        if (c == '>') {
            inTag = false;
        } else if (c == '=') {
            // A quoted value: up to its closing quote, where a ">" ends nothing.
            out.push_back(c);
            size_t next = at + 1;
            while (next < utf8.size() && (utf8[next] == ' ' || utf8[next] == '\t' || utf8[next] == '\n' ||
                                          utf8[next] == '\f' || utf8[next] == '\r'))
                out.push_back(utf8[next++]);
            if (next < utf8.size() && (utf8[next] == '"' || utf8[next] == '\'')) {
                const size_t close = utf8.find(utf8[next], next + 1);
                const size_t end = close == std::string::npos ? utf8.size() : close + 1;
                for (size_t i = next; i < end; ++i) {
                    if (utf8[i] == '\0')
                        out += "\xEF\xBF\xBD";
                    else
                        out.push_back(utf8[i]);
                }
                next = end;
            }
            at = next - 1;
            continue;
        }
        if (c == '\0')
            out += "\xEF\xBF\xBD";
        else
            out.push_back(c);
    }
    utf8.swap(out);
}

// makeMarkup writes the UTF-8 markup into its argument, afresh for each attempt (false: none).
template <class Make, class Take>
bool ParseBoundedUtf8(Make makeMarkup, GumboTag context, Take take)
{
    for (const bool strict : {false, true}) {
        std::string utf8;
        if (!makeMarkup(utf8) || utf8.size() > HtmlParseLimits::kMaxInputBytes)
            return false;
        NulsInTagsAsReplacement(utf8);
        BoundHtmlNesting(utf8, strict);
        t_stats.inputBytes = utf8.size();
        t_stats.strictRetry = strict;
        GumboArena arena(HtmlParseLimits::kParseMemoryBase + utf8.size() * HtmlParseLimits::kParseMemoryPerByte);
        GumboOptions options = kGumboDefaultOptions;
        arena.Options(options);
        options.max_errors = 0;
        options.fragment_context = context;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        GumboOutput* output = nullptr;
        try {
            output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
        } catch (...) {
            // Over the memory cap: the arena takes what gumbo held.
            t_stats.peakBytes = std::max(t_stats.peakBytes, arena.Peak());
            t_stats.overCap = true;
            return false;
        }
        t_stats.peakBytes = std::max(t_stats.peakBytes, arena.Peak());
        if (output == nullptr || output->document == nullptr)
            return false;
        const size_t depth = TreeDepth(*output->document);
        if (!strict)
            t_stats.builtDepth = depth;
        if (depth <= HtmlParseLimits::kMaxBuiltDepth)
            return take(*output, utf8);
    }
    return false;
}

template <class Take>
bool ParseBounded(const std::u16string& html, GumboTag context, Take take)
{
    t_stats = HtmlParseStats{};
    if (MarkupOverLimits(std::u16string_view(html)))
        return false;
    return ParseBoundedUtf8(
        [&html](std::string& utf8) { return EncodeCodePage(kCodePageUtf8, html, utf8); }, context, take);
}

// The value (UTF-8) of the first attribute of the element that the document's element would
// have under the name "src", as MakeNode copies the attributes (names compare without ASCII case).
bool FindSourceAttribute(const GumboElement& element, std::string_view& value)
{
    const GumboVector& attributes = element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (attribute->name != nullptr && EqualsNoCaseA(attribute->name, "src")) {
            value = attribute->value != nullptr ? std::string_view(attribute->value) : std::string_view();
            return true;
        }
    }
    return false;
}

} // namespace

bool IsHtmlMarkupOverLimits(std::string_view utf8)
{
    return MarkupOverLimits(utf8);
}

bool IsHtmlMarkupOverLimits(std::u16string_view html)
{
    return MarkupOverLimits(html);
}

template <class Char>
void HtmlMarkupLimitCount::Count(std::basic_string_view<Char> piece)
{
    if (over_)
        return;
    units_ += piece.size();
    if (units_ > HtmlParseLimits::kMaxInputBytes) {
        over_ = true;
        return;
    }
    for (const Char unit : piece) {
        if (afterOpen_ && ((unit >= Char('a') && unit <= Char('z')) || (unit >= Char('A') && unit <= Char('Z')) ||
                           unit == Char('/') || unit == Char('!') || unit == Char('?'))) {
            if (++tags_ > HtmlParseLimits::kMaxMarkupTags) {
                over_ = true;
                return;
            }
        }
        afterOpen_ = unit == Char('<');
    }
}

void HtmlMarkupLimitCount::Add(std::u16string_view piece)
{
    Count(piece);
}

void HtmlMarkupLimitCount::Add(std::string_view utf8Piece)
{
    Count(utf8Piece);
}

const HtmlParseStats& LastHtmlParseStats()
{
    return t_stats;
}

bool ParseHtmlDocument(const std::u16string& html, HtmlDocument& document)
{
    try {
        return ParseBounded(html, GUMBO_TAG_LAST, [&document](const GumboOutput& output, std::string&) {
            document.RemoveAllChildren();
            CopyChildren(*output.document, document.shared_from_this());
            return true;
        });
    } catch (const std::exception&) {
        document.RemoveAllChildren();
        return false;
    }
}

namespace {

// Elements the parser inserts where they are written and closes at their own end tag when
// they nest properly, in a DIV: blocks that close nothing but a P, formatting elements (whose
// end tag, when it closes the current element, only pops it) and plain inline elements; and
// the void BR and IMG. No P, list item, table, form or raw-text element is among them.
enum class PlainKind { None, Container, Link, Void };

PlainKind PlainElementKind(std::u16string_view name)
{
    static constexpr std::u16string_view kContainers[] = {
        u"DIV", u"BLOCKQUOTE", u"CENTER", u"SPAN", u"B", u"I", u"U", u"S", u"EM", u"STRONG", u"FONT",
        u"STRIKE", u"SMALL", u"BIG", u"TT", u"CODE", u"SUB", u"SUP"};
    for (std::u16string_view container : kContainers) {
        if (name == container)
            return PlainKind::Container;
    }
    if (name == u"A")
        return PlainKind::Link;
    if (name == u"BR" || name == u"IMG")
        return PlainKind::Void;
    return PlainKind::None;
}

// Units the parser passes on as they are, in text and in quoted attribute values: no
// character reference, no control character (tab and line feed aside), no CR (the parser
// turns CR LF into LF), no surrogate and no non-character.
inline bool IsPlainUnit(char16_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return c != u'&' && c != u'<';
    if (c == u'\t' || c == u'\n')
        return true;
    if (c < 0x20 || c == u'&' || c == u'<' || (c >= 0x7F && c < 0xA0))
        return false;
    if (c >= 0xD800 && c < 0xE000)
        return false;
    return !(c >= 0xFDD0 && c <= 0xFDEF) && c != 0xFFFE && c != 0xFFFF;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Reads markup of the plainest kind into nodes: false (nodes untouched) for anything else,
// which the full parser then reads. Tags are "<NAME>", "<NAME a=\"v\" b='w'>" (single blanks
// apart, names of ASCII letters, digits and "-", each attribute once) and "</NAME>", each end
// tag closing the element opened last, all closed at the end.
bool ReadPlainFragment(const std::u16string& html, std::vector<HtmlNodePtr>& nodes)
{
    // Well below the nesting guard's limits (open elements, open formatting elements, tags and
    // attributes), so the guard would change nothing.
    constexpr size_t kMaxPlainDepth = 16;
    constexpr size_t kMaxPlainAttributes = 16;
    constexpr size_t kMaxPlainUnits = size_t{1} << 16;
    if (html.size() > kMaxPlainUnits)
        return false;
    struct Open {
        HtmlElementPtr element;
        bool link;
    };
    std::vector<HtmlNodePtr> top;
    std::vector<Open> open;
    bool inLink = false;
    const auto append = [&](const HtmlNodePtr& node) {
        if (open.empty())
            top.push_back(node);
        else
            open.back().element->AppendParsedChild(node);
    };
    const size_t size = html.size();
    size_t at = 0;
    while (at < size) {
        if (html[at] != u'<') {
            const size_t start = at;
            while (at < size && html[at] != u'<') {
                if (!IsPlainUnit(html[at]))
                    return false;
                ++at;
            }
            append(HtmlNode::CreateText(html.substr(start, at - start)));
            continue;
        }
        ++at;
        const bool end = at < size && html[at] == u'/';
        if (end)
            ++at;
        const size_t nameStart = at;
        while (at < size && (IsAsciiLetter(html[at]) || (at > nameStart && html[at] >= u'0' && html[at] <= u'9')))
            ++at;
        std::u16string name(html, nameStart, at - nameStart);
        for (char16_t& c : name)
            c = UpperAscii(c);
        const PlainKind kind = PlainElementKind(name);
        if (kind == PlainKind::None)
            return false;
        if (end) {
            if (at >= size || html[at] != u'>' || open.empty() || open.back().element->TagName() != name)
                return false;
            ++at;
            inLink = inLink && !open.back().link;
            open.pop_back();
            continue;
        }
        if (kind == PlainKind::Link && inLink)
            return false;   // a link inside a link: the parser closes the first one
        HtmlElementPtr element = HtmlElement::Create(name);
        if (!element)
            return false;
        std::vector<std::u16string> names;
        while (at < size && html[at] == u' ') {
            ++at;
            std::u16string attribute;
            while (at < size && (IsAsciiLetter(html[at]) ||
                                 (!attribute.empty() && ((html[at] >= u'0' && html[at] <= u'9') || html[at] == u'-'))))
                attribute += LowerAscii(html[at++]);
            if (attribute.empty() || at + 1 >= size || html[at] != u'=' ||
                (html[at + 1] != u'"' && html[at + 1] != u'\''))
                return false;
            if (std::find(names.begin(), names.end(), attribute) != names.end() || names.size() >= kMaxPlainAttributes)
                return false;
            const char16_t quote = html[at + 1];
            at += 2;
            const size_t start = at;
            while (at < size && html[at] != quote) {
                if (!IsPlainUnit(html[at]))
                    return false;
                ++at;
            }
            if (at >= size)
                return false;
            names.push_back(attribute);
            element->AddParsedAttribute({attribute, html.substr(start, at - start), true});
            ++at;
        }
        if (at >= size || html[at] != u'>')
            return false;
        ++at;
        append(element);
        if (kind == PlainKind::Void)
            continue;
        if (open.size() >= kMaxPlainDepth)
            return false;
        open.push_back({element, kind == PlainKind::Link});
        inLink = inLink || kind == PlainKind::Link;
    }
    if (!open.empty())
        return false;
    nodes = std::move(top);
    return true;
}

} // namespace

bool ReadHtmlImageSources(FunctionRef<bool(std::string&)> makeMarkup, FunctionRef<void(std::string_view)> take)
{
    try {
        t_stats = HtmlParseStats{};
        return ParseBoundedUtf8(makeMarkup, GUMBO_TAG_LAST, [&take](const GumboOutput& output, std::string& markup) {
            // The tree holds copies of its names and values, and nothing here reads the markup
            // through the tree's pointers into it: it goes before the sources are handed out.
            std::string().swap(markup);
            // Every element of the tree, as CopyChildren walks it; the order does not matter here.
            std::vector<const GumboNode*> pending{output.document};
            std::string_view source;
            while (!pending.empty()) {
                const GumboNode* node = pending.back();
                pending.pop_back();
                const GumboVector* children = ChildrenOf(*node);
                if (children == nullptr)
                    continue;
                for (unsigned i = 0; i < children->length; ++i)
                    pending.push_back(static_cast<const GumboNode*>(children->data[i]));
                // ElementName gives "IMG" exactly for gumbo's IMG tag.
                if ((node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) &&
                    node->v.element.tag == GUMBO_TAG_IMG && FindSourceAttribute(node->v.element, source))
                    take(source);
            }
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

bool ParseHtmlFragment(const std::u16string& html, const std::u16string& contextTagName,
                       std::vector<HtmlNodePtr>& nodes, HtmlFragmentReader reader)
{
    try {
        nodes.clear();
        std::string context;
        if (!EncodeCodePage(kCodePageUtf8, contextTagName, context))
            context.clear(); // an unknown context: read as a DIV would be
        for (char& c : context)
            c = LowerAscii(c);
        GumboTag tag = gumbo_tag_enum(context.c_str());
        // Elements whose content is not markup, or that the parser cannot take as context,
        // read the fragment as a DIV would.
        if (tag == GUMBO_TAG_UNKNOWN || tag == GUMBO_TAG_LAST || tag == GUMBO_TAG_HTML ||
            tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE ||
            tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_TITLE || tag == GUMBO_TAG_XMP ||
            tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_NOEMBED || tag == GUMBO_TAG_NOFRAMES ||
            tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_PLAINTEXT || tag == GUMBO_TAG_TEMPLATE ||
            tag == GUMBO_TAG_FRAMESET || tag == GUMBO_TAG_SELECT)
            tag = GUMBO_TAG_DIV;
        if (reader == HtmlFragmentReader::Any && tag == GUMBO_TAG_DIV && !MarkupOverLimits(std::u16string_view(html)) &&
            ReadPlainFragment(html, nodes)) {
            t_stats = HtmlParseStats{};
            return true;
        }
        return ParseBounded(html, tag, [&nodes](const GumboOutput& output, std::string&) {
            if (output.root == nullptr)
                return false;
            // The fragment's nodes are the children of the parser's root element.
            struct Holder : HtmlNode {
                Holder() : HtmlNode(HtmlNodeKind::Document) {}
            };
            auto holder = std::make_shared<Holder>();
            CopyChildren(*output.root, holder);
            nodes = holder->ChildNodes();
            holder->RemoveAllChildren();
            return true;
        });
    } catch (const std::exception&) {
        nodes.clear();
        return false;
    }
}
