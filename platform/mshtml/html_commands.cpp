#include "platform/mshtml/html_commands.h"

#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

const GUID CGID_MSHTML = {0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID CGID_BrowserCommands = {0xED016940, 0xBD5B, 0x11CF, {0xBA, 0x4E, 0x00, 0xC0, 0x4F, 0xD7, 0x08, 0x16}};

namespace {

struct FormatCommand {
    const char16_t* name;
    const char16_t* tag;       // element written
    const char16_t* also[3];   // other elements that give the same format
};

constexpr FormatCommand kFormats[] = {
    {u"Bold", u"STRONG", {u"B", nullptr, nullptr}},
    {u"Italic", u"EM", {u"I", nullptr, nullptr}},
    {u"Underline", u"U", {u"INS", nullptr, nullptr}},
    {u"StrikeThrough", u"STRIKE", {u"S", u"DEL", nullptr}},
    {u"Subscript", u"SUB", {nullptr, nullptr, nullptr}},
    {u"Superscript", u"SUP", {nullptr, nullptr, nullptr}},
};

struct FontCommand {
    const char16_t* name;
    const char16_t* attribute;   // on FONT; BackColor is a style declaration
};

constexpr FontCommand kFonts[] = {
    {u"FontName", u"face"}, {u"FontSize", u"size"}, {u"ForeColor", u"color"}, {u"BackColor", u"style"}};

constexpr const char16_t* kOtherCommands[] = {u"RemoveFormat", u"Delete", u"Paste", u"InsertHorizontalRule",
                                              u"FormatBlock", u"Cut", u"Copy"};

struct ListCommand {
    const char16_t* name;
    const char16_t* tag;
};

// Known for their states only.
constexpr ListCommand kLists[] = {{u"InsertOrderedList", u"OL"}, {u"InsertUnorderedList", u"UL"}};

constexpr const char16_t* kInlineFormats[] = {u"B",   u"STRONG", u"I", u"EM",  u"U",   u"INS",
                                              u"S",   u"STRIKE", u"DEL", u"SUB", u"SUP", u"FONT"};

const FormatCommand* FindFormat(const std::u16string& name)
{
    for (const auto& format : kFormats) {
        if (EqualsNoCaseW(name, format.name))
            return &format;
    }
    return nullptr;
}

const ListCommand* FindList(const std::u16string& name)
{
    for (const auto& list : kLists) {
        if (EqualsNoCaseW(name, list.name))
            return &list;
    }
    return nullptr;
}

const FontCommand* FindFont(const std::u16string& name)
{
    for (const auto& font : kFonts) {
        if (EqualsNoCaseW(name, font.name))
            return &font;
    }
    return nullptr;
}

bool IsCommand(const std::u16string& name, const char16_t* command)
{
    return EqualsNoCaseW(name, command);
}

bool HasFormat(const FormatCommand& format, const std::u16string& tag)
{
    if (tag == format.tag)
        return true;
    for (const char16_t* other : format.also) {
        if (other && tag == other)
            return true;
    }
    return false;
}

bool IsInlineFormat(const std::u16string& tag)
{
    return std::any_of(std::begin(kInlineFormats), std::end(kInlineFormats),
                       [&](const char16_t* name) { return tag == name; });
}

// The nearest ancestor of the node up to its block for which the test holds, or null.
template <class Test>
HtmlElementPtr InlineAncestor(const HtmlNodePtr& node, Test test)
{
    // Climbed without taking a share of each ancestor: only the one found is handed out.
    for (const HtmlNode* up = node ? node->ParentNode() : nullptr; up != nullptr && up->IsElement();
         up = up->ParentNode()) {
        const auto& element = static_cast<const HtmlElement&>(*up);
        if (element.IsBlockTag() || element.TagName() == u"BODY")
            return nullptr;
        if (test(element))
            return std::static_pointer_cast<HtmlElement>(std::const_pointer_cast<HtmlNode>(up->shared_from_this()));
    }
    return nullptr;
}

std::u16string FontValue(const HtmlElement& font, const FontCommand& command)
{
    std::u16string value;
    font.GetAttribute(command.attribute, value);
    if (std::u16string(command.attribute) == u"style") {
        const std::u16string prefix = u"BACKGROUND-COLOR: ";
        return value.rfind(prefix, 0) == 0 ? value.substr(prefix.size()) : std::u16string();
    }
    return value;
}

void SetFontValue(HtmlElement& font, const FontCommand& command, const std::u16string& value)
{
    std::vector<HtmlAttribute> attributes = font.Attributes();
    const std::u16string name = command.attribute;
    const std::u16string written = name == u"style" ? u"BACKGROUND-COLOR: " + value : value;
    auto it = std::find_if(attributes.begin(), attributes.end(),
                           [&](const HtmlAttribute& a) { return EqualsNoCaseW(a.name, name); });
    if (it != attributes.end())
        it->value = written;
    else
        attributes.push_back({name, written, true});
    HtmlMutation::SetAttributes(std::static_pointer_cast<HtmlElement>(font.shared_from_this()),
                                std::move(attributes));
}

// The containers from the body down to the place, each with the index of its next child, for a
// walk that goes on from the place at its markup position; a text the place lies in is handed
// to visit (when the walk would hand it on). False for a place outside the body, or when visit
// stopped the walk (stopped tells which).
template <typename Frame, class Visit>
bool WalkFromPlace(const HtmlMarkupPointer& place, const HtmlElement& body, long placePosition,
                   std::vector<Frame>& stack, long last, long& position, Visit& visit, bool& stopped)
{
    HtmlNodePtr node = place.Node();
    size_t next = place.Offset();
    position = placePosition;
    if (!node)
        return false;
    HtmlNodePtr startText;
    if (node->Kind() == HtmlNodeKind::Text) {
        const long start = placePosition - static_cast<long>(next);
        const long end = start + static_cast<long>(node->Data().size());
        if (!node->Data().empty() && end > placePosition && start < last)
            startText = node;
        position = end;
        next = node->IndexInParent() + 1;
        node = node->Parent();
    } else if (!node->IsElement()) {
        return false;
    }
    for (; node; node = node->Parent()) {
        stack.push_back({node.get(), next});
        if (node.get() == &body) {
            std::reverse(stack.begin(), stack.end());
            if (startText && !visit(startText)) {
                stopped = true;
                return false;
            }
            return true;
        }
        next = node->IndexInParent() + 1;
    }
    return false;
}

// Splits the text nodes cut by the range's ends.
void SplitAtEnds(HtmlTextRange& range)
{
    for (HtmlMarkupPointer* end : {&range.End(), &range.Start()}) {
        const HtmlNodePtr node = end->Node();
        if (!node || node->Kind() != HtmlNodeKind::Text)
            continue;
        // An end inside a character beyond the BMP takes the whole character.
        if (SplitsSurrogatePairAt(node->Data(), end->Offset()))
            end->MoveTo(node, end->Offset() + 1);
        if (end->Offset() > 0 && end->Offset() < node->Data().size())
            HtmlMutation::SplitText(node, end->Offset());
    }
}

// Hands the text nodes and images inside the range to visit, in order, until it returns false;
// false when it did.
template <class Visit>
bool VisitCoveredNodes(const HtmlTextRange& range, Visit visit)
{
    if (range.IsEmpty())
        return true;
    const HtmlElementPtr body = range.Document()->Body();
    auto at = HtmlMarkupPointer::Create();
    if (!at->MoveToContent(body, true))
        return true;
    // Markup positions counted along the walk (each tag one, each character one), so that
    // every node is placed without a walk of its own.
    const long first = range.Start().MarkupPosition();
    const long last = range.End().MarkupPosition();
    long position = at->MarkupPosition();
    struct Frame {
        const HtmlNode* node;
        size_t next;
    };
    std::vector<Frame> stack{{body.get(), 0}};
    // The walk starts at the range's start rather than the body's: what lies before it ends
    // before the range.
    bool stopped = false;
    if (std::vector<Frame> fromStart;
        first >= position && WalkFromPlace(range.Start(), *body, first, fromStart, last, position, visit, stopped)) {
        stack = std::move(fromStart);
    } else if (stopped) {
        return false;
    } else {
        position = at->MarkupPosition();
    }
    while (!stack.empty() && position < last) {
        Frame& frame = stack.back();
        const auto& children = frame.node->ChildNodes();
        if (frame.next >= children.size()) {
            stack.pop_back();
            if (!stack.empty())
                ++position;   // the end tag
            continue;
        }
        const HtmlNodePtr& node = children[frame.next++];
        if (node->Kind() == HtmlNodeKind::Text) {
            const long end = position + static_cast<long>(node->Data().size());
            if (!node->Data().empty() && end > first && position < last && !visit(node))
                return false;
            position = end;
            continue;
        }
        const bool image = node->IsElement() && static_cast<HtmlElement&>(*node).TagName() == u"IMG";
        if (image && position + 2 > first && position < last && !visit(node))
            return false;
        ++position;   // the start tag
        stack.push_back({node.get(), 0});
    }
    return true;
}

// Splits the text nodes cut by the range's ends (when asked to) and gives the text nodes and
// images inside it, in order.
std::vector<HtmlNodePtr> CoveredNodes(HtmlTextRange& range, bool split)
{
    if (split)
        SplitAtEnds(range);
    std::vector<HtmlNodePtr> nodes;
    VisitCoveredNodes(range, [&](const HtmlNodePtr& node) {
        nodes.push_back(node);
        return true;
    });
    return nodes;
}

// Takes the node out of the ancestor (levels up from it), splitting every element between so
// that the rest of their content keeps its formats, and drops the ancestor around it.
bool Unwrap(const HtmlNodePtr& node, const HtmlElementPtr& ancestor)
{
    HtmlNodePtr child = node;
    while (true) {
        HtmlNodePtr parent = child->Parent();
        if (!parent || !parent->IsElement())
            return false;
        const auto& element = static_cast<const HtmlElement&>(*parent);
        HtmlNodePtr grand = parent->Parent();
        if (!grand)
            return false;
        const size_t index = child->IndexInParent();
        const size_t count = parent->ChildNodes().size();
        if (index + 1 < count) {
            HtmlElementPtr rest = element.ShallowCopy();
            HtmlMutation::Insert(grand, parent->IndexInParent() + 1, rest);
            while (parent->ChildNodes().size() > index + 1)
                HtmlMutation::Insert(rest, rest->ChildNodes().size(), parent->ChildNodes()[index + 1]);
        }
        HtmlNodePtr holder = parent;
        if (index > 0) {
            HtmlElementPtr alone = element.ShallowCopy();
            HtmlMutation::Insert(grand, parent->IndexInParent() + 1, alone);
            HtmlMutation::Insert(alone, 0, child);
            holder = alone;
        }
        if (parent == ancestor) {
            HtmlMutation::Insert(grand, holder->IndexInParent(), child);
            HtmlMutation::Remove(holder);
            return true;
        }
        child = holder;
    }
}

// Wraps the node in a new element, joining an element just made before it.
void Wrap(const HtmlNodePtr& node, const HtmlElementPtr& made, HtmlElementPtr& last)
{
    HtmlNodePtr parent = node->Parent();
    const size_t index = node->IndexInParent();
    if (last && last->Parent() == parent && index > 0 && parent->ChildNodes()[index - 1] == last) {
        HtmlMutation::Insert(last, last->ChildNodes().size(), node);
        return;
    }
    if (!HtmlMutation::WrapChildren(parent, index, 1, made)) {
        HtmlMutation::Insert(parent, index, made);
        HtmlMutation::Insert(made, 0, node);
    }
    last = made;
}

bool SameDocument(const HtmlDocumentPtr& document, const HtmlTextRange& range)
{
    return document && range.Document() == document && range.Start().IsPositioned() && range.End().IsPositioned();
}

// The tag of the nearest OL or UL around the pointer's place, or empty.
std::u16string ListTagAt(const HtmlMarkupPointer& at)
{
    for (HtmlElementPtr element = at.CurrentScope(); element && element->TagName() != u"BODY";
         element = element->ParentElement()) {
        if (element->TagName() == u"OL" || element->TagName() == u"UL")
            return element->TagName();
    }
    return {};
}

// Blanks beside a line's edge (the source's line breaks between lines) show nothing: a format
// leaves them alone, so that no inline element lands between the lines.
bool IsBlankBetweenLines(const HtmlNodePtr& node)
{
    if (node->Kind() != HtmlNodeKind::Text)
        return false;
    const std::u16string& data = node->Data();
    if (!std::all_of(data.begin(), data.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }))
        return false;
    const auto isBlock = [](const HtmlNodePtr& each) {
        return each && each->IsElement() && static_cast<const HtmlElement&>(*each).IsBlockTag();
    };
    const HtmlNodePtr parent = node->Parent();
    if (!parent || !parent->IsElement())
        return false;
    if (static_cast<const HtmlElement&>(*parent).TagName() == u"BODY")
        return true;
    const auto& siblings = parent->ChildNodes();
    const size_t index = node->IndexInParent();
    return (index > 0 && isBlock(siblings[index - 1])) || (index + 1 < siblings.size() && isBlock(siblings[index + 1]));
}

// Blocks whose lines a deletion across their edge joins (never table cells, rules or lists).
bool IsJoinableBlock(const HtmlElementPtr& element)
{
    static const char16_t* const kTags[] = {u"DIV", u"P",  u"BLOCKQUOTE", u"LI", u"DT", u"DD", u"H1",     u"H2",
                                            u"H3",  u"H4", u"H5",         u"H6", u"PRE", u"ADDRESS", u"CENTER"};
    return element && std::any_of(std::begin(kTags), std::end(kTags),
                                  [&](const char16_t* tag) { return element->TagName() == tag; });
}

// The place of the pointer as a parent and a child index, splitting a text it cuts; at the end
// of inline elements the place moves out of them, so that what is put there keeps its own
// formatting.
bool InsertionPlace(const HtmlMarkupPointer& at, HtmlNodePtr& parent, size_t& index)
{
    const HtmlNodePtr node = at.Node();
    if (!node)
        return false;
    if (node->Kind() == HtmlNodeKind::Text) {
        parent = node->Parent();
        if (!parent)
            return false;
        index = node->IndexInParent();
        if (at.Offset() >= node->Data().size())
            ++index;
        else if (at.Offset() > 0)
            index = HtmlMutation::SplitText(node, at.Offset())->IndexInParent();
    } else {
        parent = node;
        index = at.Offset();
    }
    while (parent->IsElement() && index == parent->ChildNodes().size()) {
        const auto& element = static_cast<const HtmlElement&>(*parent);
        if (IsBlockTagName(element.TagName()) || !parent->Parent())
            break;
        index = parent->IndexInParent() + 1;
        parent = parent->Parent();
    }
    return true;
}

// Moves an end of the range into the elements beside it (forward first, else back) as long as
// its rendered offset stays: an end between two lines goes into the line's element. Forward
// the walk may leave elements on its way (the end of a quote inside a line, then the line)
// and stops in the deepest element it entered last.
void MoveIntoElements(HtmlTextRange& range, bool start)
{
    HtmlMarkupPointer& at = start ? range.Start() : range.End();
    const auto offsetOf = [&]() { return start ? range.StartOffset() : range.EndOffset(); };
    // Read before the end first moves (each walk starts from the place kept): an end in the
    // middle of a text never moves, and never asks.
    std::optional<long> offset;
    const auto moveOn = [&](bool right) {
        if (!offset)
            offset = offsetOf();
        right ? at.Right(true) : at.Left(true);
    };
    const HtmlMarkupPointerPtr kept = HtmlMarkupPointer::Create();
    kept->MoveToPointer(at);
    const HtmlMarkupPointerPtr found = HtmlMarkupPointer::Create();
    for (const bool right : {true, false}) {
        bool entered = false;
        bool any = false;
        for (;;) {
            // A look at the next step alone: one character of a text tells as much as all of it.
            const HtmlMarkupStep step = right ? at.Right(false, 1) : at.Left(false, 1);
            if (step.context == HtmlMarkupContext::Text) {
                // The source's line breaks between lines show nothing: the walk passes them.
                const HtmlNodePtr& node = at.Node();
                HtmlNodePtr text = node;
                if (node && node->Kind() != HtmlNodeKind::Text) {
                    const auto& children = node->ChildNodes();
                    const size_t index = right ? at.Offset() : at.Offset() - 1;
                    text = (right || at.Offset() > 0) && index < children.size() ? children[index] : nullptr;
                }
                if (text && IsBlankBetweenLines(text)) {
                    moveOn(right);
                    continue;
                }
            }
            const bool enter = step.context == HtmlMarkupContext::EnterScope;
            // Only forward may the walk leave elements: back it would leave the line it is in.
            if ((!enter && (!right || step.context != HtmlMarkupContext::ExitScope)) || !step.element ||
                step.element->IsVoid() || step.element->TagName() == u"BODY")
                break;
            moveOn(right);
            if (enter)
                entered = true;
            else if (entered)
                break;   // out of an element entered on the way: the place before is the deepest
            if (enter && offsetOf() == *offset) {
                found->MoveToPointer(at);
                any = true;
            }
        }
        if (any) {
            at.MoveToPointer(*found);
            return;
        }
        at.MoveToPointer(*kept);
    }
}

// Whether rendered inline content follows the element in its parent.
bool FollowedByText(const HtmlNode& node)
{
    const HtmlNodePtr parent = node.Parent();
    if (!parent)
        return false;
    const auto& siblings = parent->ChildNodes();
    const size_t next = node.IndexInParent() + 1;
    if (next >= siblings.size())
        return false;
    const HtmlNodePtr& sibling = siblings[next];
    if (sibling->IsElement())
        return !IsBlockTagName(static_cast<const HtmlElement&>(*sibling).TagName());
    return sibling->Kind() == HtmlNodeKind::Text &&
           sibling->Data().find_first_not_of(u" \t\r\n") != std::u16string::npos;
}

// Whether a horizontal rule lies wholly inside the range.
// False where the range's text cannot be one line break: within one text, without a CR or LF
// there (told without reading a long line's rendered text).
bool MayBeOneLineBreak(const HtmlTextRange& range)
{
    const HtmlNodePtr node = range.Start().Node();
    if (!node || node != range.End().Node() || node->Kind() != HtmlNodeKind::Text)
        return true;
    const std::u16string& data = node->Data();
    const size_t from = std::min(range.Start().Offset(), data.size());
    const size_t to = std::clamp(range.End().Offset(), from, data.size());
    return std::any_of(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(to),
                       [](char16_t c) { return c == u'\r' || c == u'\n'; });
}

bool HoldsRule(const HtmlTextRange& range)
{
    auto before = HtmlMarkupPointer::Create();
    auto after = HtmlMarkupPointer::Create();
    for (const HtmlElementPtr& rule : range.Document()->GetElementsByTagName(u"HR")) {
        if (before->MoveAdjacentToElement(rule, HtmlAdjacency::BeforeBegin) &&
            after->MoveAdjacentToElement(rule, HtmlAdjacency::AfterEnd) && range.Start().IsLeftOfOrEqualTo(*before) &&
            after->IsLeftOfOrEqualTo(range.End()))
            return true;
    }
    return false;
}

// Whether the nodes are the filler of an empty line: texts of no-break spaces, left-to-right
// marks and blanks, with at least one of the first two.
template <typename Nodes>
bool IsFillerOnly(const Nodes& nodes)
{
    bool filler = false;
    for (const HtmlNodePtr& node : nodes) {
        if (node->Kind() != HtmlNodeKind::Text)
            return false;
        for (const char16_t c : node->Data()) {
            if (c == u'\u00A0' || c == u'\u200E')
                filler = true;
            else if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                return false;
        }
    }
    return filler;
}

// Removes the emptied block and the blocks it leaves empty, never one that holds the kept block.
void RemoveEmptied(const HtmlElementPtr& block, const HtmlElementPtr& kept)
{
    HtmlElementPtr gone = block;
    while (gone && gone->ChildNodes().empty() && gone->TagName() != u"BODY" &&
           !IsInclusiveAncestor(gone.get(), kept.get())) {
        const HtmlElementPtr up = gone->ParentElement();
        HtmlMutation::Remove(gone);
        gone = up;
    }
}

// After a deletion from `at` to `end` across a line's edge: the text that follows `end` in its
// block (up to a nested block) moves to `at`, and the block, when that empties it, goes with
// the emptied blocks around it.
void JoinBlocks(const HtmlMarkupPointer& at, const HtmlMarkupPointer& end, const HtmlElementPtr& endBlock)
{
    const HtmlElementPtr startBlock = NearestBlockOf(at.Node());
    if (!startBlock || startBlock == endBlock || !IsJoinableBlock(startBlock) || !IsJoinableBlock(endBlock) ||
        !endBlock->OwnerDocument() || !end.Node())
        return;
    // The child of the end's block where the end lies.
    HtmlNodePtr child = end.Node();
    size_t first = 0;
    if (child == endBlock) {
        first = end.Offset();
    } else {
        while (child && child->Parent() != endBlock)
            child = child->Parent();
        if (!child)
            return;
        first = child->IndexInParent();
    }
    std::vector<HtmlNodePtr> run;
    const auto& children = endBlock->ChildNodes();
    for (size_t i = first; i < children.size(); ++i) {
        const HtmlNodePtr& node = children[i];
        if (node->IsElement() && IsBlockTagName(static_cast<const HtmlElement&>(*node).TagName()))
            break;
        if (IsInclusiveAncestor(node.get(), at.Node().get()))
            break;
        run.push_back(node);
    }
    // An empty line's filler goes with the line break: it is no character of the joined line.
    if (!run.empty() && run.size() == children.size() && IsFillerOnly(run)) {
        for (const HtmlNodePtr& node : run)
            HtmlMutation::Remove(node);
        run.clear();
    }
    if (!run.empty() && IsFillerOnly(startBlock->ChildNodes())) {
        // An empty line before goes instead, and the line after keeps its quotes and format.
        for (const HtmlNodePtr& node : std::vector<HtmlNodePtr>(startBlock->ChildNodes()))
            HtmlMutation::Remove(node);
        RemoveEmptied(startBlock, endBlock);
        return;
    }
    HtmlNodePtr parent;
    size_t index = 0;
    if (!run.empty()) {
        if (!InsertionPlace(at, parent, index))
            return;
        for (const HtmlNodePtr& node : run) {
            if (node->Parent() == parent && node->IndexInParent() < index)
                --index;   // moving a node from before the place shifts the place back
            HtmlMutation::Insert(parent, index, node);
            ++index;
        }
    }
    // The emptied end block goes, and so do the blocks it leaves empty, never one that holds
    // the joined line.
    if (endBlock->ChildNodes().empty()) {
        // Text after the block stays on a line of its own when the line that holds the block
        // holds the joined line too: text right after the block, or after a format around it
        // (a format holding a line ends that line where it ends).
        bool followed = false;
        HtmlElementPtr holder = endBlock->ParentElement();
        for (const HtmlNode* level = endBlock.get(); level;) {
            followed = followed || FollowedByText(*level);
            if (!holder || IsBlockTagName(holder->TagName()))
                break;
            level = holder.get();
            holder = holder->ParentElement();
        }
        if (followed && holder && IsInclusiveAncestor(holder.get(), startBlock.get()))
            HtmlMutation::Insert(endBlock->Parent(), endBlock->IndexInParent(), HtmlElement::Create(u"BR"));
    }
    RemoveEmptied(endBlock, startBlock);
}

// "<H1>" or "H1" to "H1"; "Normal" is a paragraph; only block formats.
std::u16string BlockTag(const std::u16string& value)
{
    std::u16string tag = value;
    if (tag.size() >= 2 && tag.front() == u'<' && tag.back() == u'>')
        tag = tag.substr(1, tag.size() - 2);
    for (auto& c : tag)
        c = UpperAscii(c);
    if (tag == u"NORMAL")
        return u"P";
    for (const char16_t* allowed : {u"P", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6", u"PRE", u"ADDRESS", u"DIV"}) {
        if (tag == allowed)
            return tag;
    }
    return {};
}

} // namespace

bool HtmlCommands::QuerySupported(const std::u16string& command) const
{
    return FindFormat(command) || FindFont(command) ||
           std::any_of(std::begin(kOtherCommands), std::end(kOtherCommands),
                       [&](const char16_t* name) { return IsCommand(command, name); });
}

bool HtmlCommands::QueryEnabled(const HtmlTextRange& range, const std::u16string& command) const
{
    if (!QuerySupported(command) || !SameDocument(document_, range))
        return false;
    if (IsCommand(command, u"Cut") || IsCommand(command, u"Copy"))
        return !range.IsEmpty();
    return true;
}

std::u16string HtmlCommands::PendingValue(const HtmlTextRange& range, const std::u16string& command,
                                          bool& has) const
{
    has = false;
    if (!pendingAt_ || !range.IsEmpty() || !pendingAt_->IsEqual(range))
        return {};
    for (const auto& [name, value] : pending_) {
        if (EqualsNoCaseW(name, command)) {
            has = true;
            return value;
        }
    }
    return {};
}

namespace {

// The nodes a range covers, kept until the document changes: the states and values of the
// formats read one after another over a long selection walk it once rather than once each.
class CoveredNodesCache : public HtmlTreeCache {
public:
    bool Holds(const HtmlTextRange& range) const
    {
        return range.Start().Node() == startNode_ && range.Start().Offset() == startOffset_ &&
               range.End().Node() == endNode_ && range.End().Offset() == endOffset_;
    }
    void Keep(const HtmlTextRange& range, std::shared_ptr<const std::vector<HtmlNodePtr>> nodes)
    {
        startNode_ = range.Start().Node();
        startOffset_ = range.Start().Offset();
        endNode_ = range.End().Node();
        endOffset_ = range.End().Offset();
        nodes_ = std::move(nodes);
    }
    const std::shared_ptr<const std::vector<HtmlNodePtr>>& Nodes() const { return nodes_; }

private:
    HtmlNodePtr startNode_;
    size_t startOffset_ = 0;
    HtmlNodePtr endNode_;
    size_t endOffset_ = 0;
    std::shared_ptr<const std::vector<HtmlNodePtr>> nodes_;
};

// Hands visit the nodes CoveredNodes gives without splitting, until it returns false (false
// then), from the kept ones while the document stays as it was. A walk to the end is kept for
// the next question; one that visit stopped (the first text without a format tells the state)
// is not.
template <class Visit>
bool VisitCoveredNodesKept(const HtmlTextRange& range, Visit visit)
{
    const HtmlDocumentPtr& document = range.Document();
    HtmlDocumentWatch* watch = document ? document->WatchIfAny() : nullptr;
    auto* cache = watch ? watch->FindCache<CoveredNodesCache>() : nullptr;
    if (cache != nullptr && cache->Holds(range)) {
        const auto kept = cache->Nodes();
        return std::all_of(kept->begin(), kept->end(), visit);
    }
    std::vector<HtmlNodePtr> nodes;
    if (!VisitCoveredNodes(range, [&](const HtmlNodePtr& node) {
            nodes.push_back(node);
            return visit(node);
        }))
        return false;
    if (watch == nullptr)
        return true;
    if (cache == nullptr) {
        auto made = std::make_unique<CoveredNodesCache>();
        cache = made.get();
        watch->KeepCache(std::move(made));
        if (watch->FindCache<CoveredNodesCache>() != cache)
            return true;   // the document is being rewritten: nothing is kept
    }
    cache->Keep(range, std::make_shared<const std::vector<HtmlNodePtr>>(std::move(nodes)));
    return true;
}

// Whether the range's body may hold an element of the tag (false when it surely holds none):
// then no text of the range lies inside one, told without a walk.
bool BodyMayHold(const HtmlTextRange& range, const char16_t* tag)
{
    const HtmlElementPtr body = range.Document() ? range.Document()->Body() : nullptr;
    return !body || MayHoldTag(*body, tag);
}

bool BodyMayHoldFormat(const HtmlTextRange& range, const FormatCommand& format)
{
    if (BodyMayHold(range, format.tag))
        return true;
    return std::any_of(std::begin(format.also), std::end(format.also),
                       [&](const char16_t* other) { return other != nullptr && BodyMayHold(range, other); });
}

} // namespace

bool HtmlCommands::QueryState(const HtmlTextRange& range, const std::u16string& command) const
{
    if (const ListCommand* list = FindList(command)) {
        return SameDocument(document_, range) && ListTagAt(range.Start()) == list->tag &&
               ListTagAt(range.End()) == list->tag;
    }
    const FormatCommand* format = FindFormat(command);
    if (!format || !SameDocument(document_, range))
        return false;
    bool has = false;
    const std::u16string pending = PendingValue(range, command, has);
    if (has)
        return pending == u"on";
    auto formatted = [&](const HtmlNodePtr& node) {
        return InlineAncestor(node, [&](const HtmlElement& e) { return HasFormat(*format, e.TagName()); }) != nullptr;
    };
    if (range.IsEmpty()) {
        HtmlNodePtr node = range.Start().Node();
        if (node && node->IsElement()) {
            const HtmlElementPtr scope = range.Start().CurrentScope();
            return scope && (HasFormat(*format, scope->TagName()) || formatted(scope));
        }
        return formatted(node);
    }
    // Every text has the format, and there is one: a body without the format's elements has none.
    if (!BodyMayHoldFormat(range, *format))
        return false;
    bool any = false;
    return VisitCoveredNodesKept(range, [&](const HtmlNodePtr& node) {
               if (node->Kind() != HtmlNodeKind::Text)
                   return true;
               any = true;
               return formatted(node);
           }) &&
           any;
}

std::u16string HtmlCommands::QueryValue(const HtmlTextRange& range, const std::u16string& command) const
{
    if (!SameDocument(document_, range))
        return {};
    if (IsCommand(command, u"FormatBlock")) {
        // The blocks of both ends and of every text between share one tag.
        const HtmlElementPtr first = NearestBlockOf(range.Start().Node());
        const HtmlElementPtr last = NearestBlockOf(range.End().Node());
        if (!first || !last || first->TagName() != last->TagName())
            return {};
        if (first != last) {
            for (const auto& node : CoveredNodes(const_cast<HtmlTextRange&>(range), false)) {
                const HtmlElementPtr block = NearestBlockOf(node);
                if (!block || block->TagName() != first->TagName())
                    return {};
            }
        }
        return first->TagName();
    }
    const FontCommand* font = FindFont(command);
    if (!font)
        return {};
    bool has = false;
    const std::u16string pending = PendingValue(range, command, has);
    if (has)
        return pending;
    auto valueAt = [&](const HtmlNodePtr& node) {
        const HtmlElementPtr element = InlineAncestor(node, [&](const HtmlElement& e) {
            return e.TagName() == u"FONT" && !FontValue(e, *font).empty();
        });
        return element ? FontValue(*element, *font) : std::u16string();
    };
    if (range.IsEmpty()) {
        HtmlNodePtr node = range.Start().Node();
        if (node && node->IsElement() && range.Start().CurrentScope()) {
            const HtmlElementPtr scope = range.Start().CurrentScope();
            if (scope->TagName() == u"FONT" && !FontValue(*scope, *font).empty())
                return FontValue(*scope, *font);
            return valueAt(scope);
        }
        return valueAt(node);
    }
    // The value every text shares: none in a body without FONT elements.
    if (!BodyMayHold(range, u"FONT"))
        return {};
    std::u16string shared;
    bool first = true;
    const bool same = VisitCoveredNodesKept(range, [&](const HtmlNodePtr& node) {
        if (node->Kind() != HtmlNodeKind::Text)
            return true;
        std::u16string value = valueAt(node);
        if (!first && value != shared)
            return false;
        shared = std::move(value);
        first = false;
        return true;
    });
    return same ? shared : std::u16string();
}

bool HtmlCommands::Exec(HtmlTextRange& range, const std::u16string& command, const std::u16string& value)
{
    if (!QueryEnabled(range, command))
        return false;
    const FormatCommand* format = FindFormat(command);
    const FontCommand* font = FindFont(command);
    if (font && value.empty())
        return false;
    if ((format || font) && range.IsEmpty()) {
        // A format given at a caret waits for the text typed there.
        if (!pendingAt_ || !pendingAt_->IsEqual(range)) {
            pending_.clear();
            pendingAt_ = range.Duplicate();
        }
        pending_[format ? format->name : font->name] =
            format ? (QueryState(range, command) ? u"off" : u"on") : value;
        return true;
    }
    HtmlChangeBatch batch(document_.get(), command);
    if (format) {
        const bool remove = QueryState(range, command);
        const auto nodes = CoveredNodes(range, true);
        HtmlElementPtr last;
        for (const auto& node : nodes) {
            if (IsBlankBetweenLines(node))
                continue;
            if (remove) {
                while (HtmlElementPtr ancestor = InlineAncestor(
                           node, [&](const HtmlElement& e) { return HasFormat(*format, e.TagName()); })) {
                    if (!Unwrap(node, ancestor))
                        break;
                }
            } else if (!InlineAncestor(node, [&](const HtmlElement& e) { return HasFormat(*format, e.TagName()); })) {
                Wrap(node, HtmlElement::Create(format->tag), last);
            }
        }
        return true;
    }
    if (font) {
        const auto nodes = CoveredNodes(range, true);
        HtmlElementPtr last;
        for (const auto& node : nodes) {
            if (IsBlankBetweenLines(node))
                continue;
            HtmlNodePtr parent = node->Parent();
            if (parent && parent->IsElement() && static_cast<HtmlElement&>(*parent).TagName() == u"FONT" &&
                parent->ChildNodes().size() == 1) {
                SetFontValue(static_cast<HtmlElement&>(*parent), *font, value);
                continue;
            }
            HtmlElementPtr made = HtmlElement::Create(u"FONT");
            if (last && last->Parent() == parent && node->IndexInParent() > 0 &&
                parent->ChildNodes()[node->IndexInParent() - 1] == last) {
                Wrap(node, made, last);
                continue;
            }
            SetFontValue(*made, *font, value);
            Wrap(node, made, last);
        }
        return true;
    }
    if (IsCommand(command, u"RemoveFormat")) {
        for (const auto& node : CoveredNodes(range, true)) {
            while (HtmlElementPtr ancestor =
                       InlineAncestor(node, [](const HtmlElement& e) { return IsInlineFormat(e.TagName()); })) {
                if (!Unwrap(node, ancestor))
                    break;
            }
        }
        return true;
    }
    if (IsCommand(command, u"Delete")) {
        // At a caret the whole character after it goes, as with the Delete key.
        if (range.IsEmpty() && !range.ExtendOverClusterToDelete(true))
            return false;
        return RemoveJoiningLines(range, RangeEndPlacement::IntoElements);
    }
    if (IsCommand(command, u"Paste"))
        return range.PasteHtml(value);
    if (IsCommand(command, u"InsertHorizontalRule"))
        return range.PasteHtml(u"<HR>");
    if (IsCommand(command, u"FormatBlock")) {
        const std::u16string tag = BlockTag(value);
        if (tag.empty())
            return false;
        std::vector<HtmlElementPtr> blocks;
        for (const auto& node : CoveredNodes(range, false)) {
            HtmlElementPtr block = NearestBlockOf(node);
            if (block && std::find(blocks.begin(), blocks.end(), block) == blocks.end())
                blocks.push_back(block);
        }
        if (blocks.empty()) {
            if (HtmlElementPtr block = NearestBlockOf(range.Start().Node()))
                blocks.push_back(block);
        }
        // The range keeps its text across the replaced blocks.
        const long startOffset = range.StartOffset();
        const long endOffset = range.EndOffset();
        for (const auto& block : blocks) {
            if (block->TagName() == tag)
                continue;
            HtmlElementPtr replacement = HtmlElement::Create(tag);
            HtmlNodePtr parent = block->Parent();
            HtmlMutation::Insert(parent, block->IndexInParent(), replacement);
            while (!block->ChildNodes().empty())
                HtmlMutation::Insert(replacement, replacement->ChildNodes().size(), block->ChildNodes().front());
            HtmlMutation::Remove(block);
        }
        range.Collapse(true);
        range.Move(HtmlTextUnit::TextEdit, -1);
        range.MoveEnd(HtmlTextUnit::Character, endOffset);
        range.MoveStart(HtmlTextUnit::Character, startOffset + 1);
        range.MoveStart(HtmlTextUnit::Character, -1);
        if (startOffset == endOffset)
            range.Collapse(true);
        return !blocks.empty();
    }
    return false;
}

namespace {

bool IsTablePart(const HtmlElementPtr& element)
{
    if (!element)
        return false;
    const std::u16string& tag = element->TagName();
    return tag == u"TABLE" || tag == u"TBODY" || tag == u"THEAD" || tag == u"TFOOT" || tag == u"TR";
}

// Into the cell just before the place (at its end), else the cell just after it (at its start),
// within the table the place stands in.
bool MoveIntoNearestCell(HtmlMarkupPointer& at)
{
    for (const bool left : {true, false}) {
        auto walk = HtmlMarkupPointer::Create();
        walk->MoveToPointer(at);
        for (int steps = 0; steps < 256; ++steps) {
            const HtmlMarkupStep step = left ? walk->Left(false) : walk->Right(false);
            if (step.context == HtmlMarkupContext::None)
                break;
            if (step.context == HtmlMarkupContext::ExitScope && step.element && step.element->TagName() == u"TABLE")
                break;
            left ? walk->Left(true) : walk->Right(true);
            if (step.context == HtmlMarkupContext::EnterScope && step.element &&
                (step.element->TagName() == u"TD" || step.element->TagName() == u"TH")) {
                at.MoveToPointer(*walk);
                return true;
            }
        }
    }
    return false;
}

// Content that stands directly in a table part (the table, a row group or a row) or in the parts
// inside it (text, or an element that is none of them and no cell), where a parser keeps none,
// goes before the table in its order, as a parser puts it: a part that goes with its cells leaves
// it.
void MoveStrayContentBefore(const HtmlElementPtr& part)
{
    const HtmlElementPtr table = part->TagName() == u"TABLE" ? part : part->Closest(u"TABLE");
    const HtmlNodePtr parent = table ? table->Parent() : nullptr;
    if (!parent)
        return;
    std::vector<HtmlNodePtr> stray;
    const std::function<void(const HtmlElementPtr&)> collect = [&](const HtmlElementPtr& inner) {
        for (const HtmlNodePtr& child : inner->ChildNodes()) {
            if (child->IsElement()) {
                const HtmlElementPtr element = std::static_pointer_cast<HtmlElement>(child);
                const std::u16string& tag = element->TagName();
                if (IsTablePart(element))
                    collect(element);
                else if (tag != u"TD" && tag != u"TH" && tag != u"CAPTION" && tag != u"COLGROUP" && tag != u"COL")
                    stray.push_back(child);
            } else if (child->Kind() == HtmlNodeKind::Text &&
                       child->Data().find_first_not_of(u" \t\r\n") != std::u16string::npos) {
                stray.push_back(child);
            }
        }
    };
    collect(part);
    for (const HtmlNodePtr& node : stray)
        HtmlMutation::Insert(parent, table->IndexInParent(), node);
}

} // namespace

void MoveOutOfTableParts(HtmlTextRange& range)
{
    const HtmlElementPtr scope = range.Start().CurrentScope();
    if (!range.IsEmpty() || !IsTablePart(scope))
        return;
    if (!MoveIntoNearestCell(range.Start())) {
        HtmlElementPtr table = scope->TagName() == u"TABLE" ? scope : scope->Closest(u"TABLE");
        if (!table || !range.Start().MoveAdjacentToElement(table, HtmlAdjacency::AfterEnd))
            return;
    }
    range.End().MoveToPointer(range.Start());
}

bool RemoveJoiningLines(HtmlTextRange& range, RangeEndPlacement placement)
{
    if (range.IsEmpty())
        return true;
    for (const bool start : {true, false}) {
        if (placement == RangeEndPlacement::IntoElements || !NearestBlockOf((start ? range.Start() : range.End()).Node()))
            MoveIntoElements(range, start);
    }
    // Ends of tags alone (no character between them) can pass each other on the way into the
    // elements, the end going back into a line the start stands after: the range holds nothing,
    // and is a caret where it starts. Removing the other way round would take the line apart.
    if (range.End().IsLeftOf(range.Start())) {
        range.End().MoveToPointer(range.Start());
        return true;
    }
    const HtmlElementPtr startBlock = NearestBlockOf(range.Start().Node());
    const HtmlElementPtr endBlock = NearestBlockOf(range.End().Node());
    // One line break over a line of a rule: the rule's line goes, the lines beside it stay.
    const bool overRule = MayBeOneLineBreak(range) && range.Text() == u"\r\n" && HoldsRule(range);
    // The rows and tables the range reaches into: one whose cells all go goes with them.
    std::vector<HtmlElementPtr> rows;
    std::vector<HtmlElementPtr> tables;
    for (const HtmlMarkupPointer* at : {&range.Start(), &range.End()}) {
        for (HtmlElementPtr up = at->CurrentScope(); up; up = up->ParentElement()) {
            if (up->TagName() == u"TR")
                rows.push_back(up);
            else if (up->TagName() == u"TABLE")
                tables.push_back(up);
        }
    }
    auto end = HtmlMarkupPointer::Create();
    end->MoveToPointer(range.End());
    end->SetGravity(HtmlGravity::Right);
    const bool removed = HtmlMarkupServices::Remove(range.Start(), range.End());
    range.Collapse(!overRule);
    // Across a line's edge the two lines become one.
    if (removed && !overRule && startBlock && endBlock && startBlock != endBlock)
        JoinBlocks(range.Start(), *end, endBlock);
    for (const HtmlElementPtr& row : rows) {
        if (removed && row->Parent() && row->GetElementsByTagName(u"TD").Items().empty() &&
            row->GetElementsByTagName(u"TH").Items().empty()) {
            MoveStrayContentBefore(row);
            HtmlMutation::Remove(row);
        }
    }
    for (const HtmlElementPtr& table : tables) {
        if (removed && table->Parent() && table->GetElementsByTagName(u"TD").Items().empty() &&
            table->GetElementsByTagName(u"TH").Items().empty() && table->GetElementsByTagName(u"CAPTION").Items().empty()) {
            MoveStrayContentBefore(table);
            HtmlMutation::Remove(table);
        }
    }
    if (!NearestBlockOf(range.Start().Node()))
        MoveIntoElements(range, true);   // an emptied line went: into the line after it
    range.End().MoveToPointer(range.Start());
    return removed;
}

bool HtmlCommands::InsertText(HtmlTextRange& range, const std::u16string& text)
{
    if (!SameDocument(document_, range) || text.empty())
        return false;
    std::map<std::u16string, std::u16string> formats;
    if (pendingAt_ && pendingAt_->IsEqual(range))
        formats = pending_;
    pending_.clear();
    pendingAt_.reset();
    HtmlChangeBatch batch(document_.get(), u"Typing");
    if (!RemoveJoiningLines(range, RangeEndPlacement::IntoLines))
        return false;
    // A caret between lines (in the body itself) types into the line beside it.
    if (!NearestBlockOf(range.Start().Node())) {
        MoveIntoElements(range, true);
        range.End().MoveToPointer(range.Start());
    }
    // One beside a table's rows or cells, where the parser keeps no text, types into the cell.
    MoveOutOfTableParts(range);
    // A deletion that took every line (a selection over the whole body) leaves no line to type
    // into: the text starts a line of its own rather than sitting in the body.
    if (const HtmlElementPtr body = document_->Body(); body && !NearestBlockOf(range.Start().Node()) && body->Children().Length() == 0) {
        const HtmlElementPtr line = HtmlElement::Create(u"DIV");
        auto at = HtmlMarkupPointer::Create();
        auto inside = HtmlMarkupPointer::Create();
        if (at->MoveToPointer(range.Start()) && HtmlMarkupServices::InsertElement(line, *at, *at) &&
            inside->MoveAdjacentToElement(line, HtmlAdjacency::AfterBegin))
            range.MoveToPointers(*inside, *inside);
    }
    range.Collapse(true);
    auto start = HtmlMarkupPointer::Create();
    start->MoveToPointer(range.Start());
    start->SetGravity(HtmlGravity::Left);
    range.End().SetGravity(HtmlGravity::Right);
    if (!HtmlMarkupServices::InsertText(text, range.End()))
        return false;
    range.Start().MoveToPointer(*start);
    if (!formats.empty()) {
        // The ends stand in the typed text itself, so that they go with it where a format
        // takes it out of an element (or into one): what is typed next follows it.
        for (HtmlMarkupPointer* end : {&range.Start(), &range.End()}) {
            const HtmlNodePtr parent = end->Node();
            if (!parent || parent->Kind() == HtmlNodeKind::Text)
                continue;
            const auto& children = parent->ChildNodes();
            const bool atStart = end == &range.Start();
            const size_t index = end->Offset() - (atStart ? 0 : 1);
            if ((atStart || end->Offset() > 0) && index < children.size() &&
                children[index]->Kind() == HtmlNodeKind::Text)
                end->MoveTo(children[index], atStart ? 0 : children[index]->Data().size());
        }
    }
    for (const auto& [name, value] : formats) {
        if (FindFormat(name)) {
            if ((value == u"on") != QueryState(range, name))
                Exec(range, name);
        } else {
            Exec(range, name, value);
        }
    }
    range.Collapse(false);
    if (!formats.empty()) {
        // The caret goes into the elements that now shape the typed text, so that what is typed
        // next there takes the same format until the caret moves.
        HtmlMarkupPointer& caret = range.End();
        while (caret.Left(false).context == HtmlMarkupContext::EnterScope)
            caret.Left(true);
        range.Start().MoveToPointer(caret);
    }
    return true;
}
