#include "htmledit/body_operations.h"

#include "htmledit/ancestry_styles.h"
#include "htmledit/element_access.h"
#include "htmledit/fillers.h"
#include "htmledit/font_info.h"
#include "htmledit/font_sizes.h"
#include "htmledit/image_references.h"
#include "htmledit/inline_style.h"
#include "htmledit/link_markup.h"
#include "htmledit/paragraph_format.h"
#include "htmledit/markup_text.h"
#include "htmledit/scratch_html.h"
#include "htmledit/style_text.h"
#include "platform/mshtml/element_ancestry.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/markup_tokens.h"
#include "system/file_tests.h"
#include "system/sysinfo.h"
#include "system/text_size.h"
#include "text/codepage.h"
#include "text/escaping.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// While operation 1 runs, a U+0192 of the message's own text or attribute values is held as
// this escape unit followed by "f" (and the escape unit itself as two of them), so that only the
// markers the operation writes are markers; each is written back as a character reference. In
// a comment, where no reference is read, they are held as the escape unit and "c" (and "e"),
// and go back as the characters themselves once the lines are made.
constexpr char16_t kEscape = u'\uE192';
constexpr char16_t kEscapedMarker = u'f';
constexpr char16_t kEscapedEscape = kEscape;
constexpr char16_t kCommentMarker = u'c';
constexpr char16_t kCommentEscape = u'e';

// The name a RUBY element of the message's own goes by while the editor's lines are made.
constexpr char16_t kMessageRubyName[] = u"PRVX-RUBY";

bool HasAncestor(const STR_HTML_NODE& node, HtmlTagCode code)
{
    STR_HTML_ELEMENT found;
    return FindElementByCode(node.ancestry, code, found);
}

HtmlElementPtr NearestAncestor(const STR_HTML_NODE& node, HtmlTagCode code)
{
    STR_HTML_ELEMENT found;
    return FindElementByCode(node.ancestry, code, found) ? found.element : nullptr;
}

// Runs the change over the text of the markup only: tags, comments and what they hold (a quoted
// attribute value among them) stay as they are.
template <class Change>
void ChangeMarkupText(std::u16string& html, Change change)
{
    std::u16string out;
    out.reserve(html.size());
    MarkupReader reader(html);
    MarkupToken token;
    while (reader.Next(token)) {
        if (token.kind == MarkupTokenKind::Text)
            change(token.Text(html), out);
        else
            out += token.Text(html);
    }
    html = std::move(out);
}

// The start and end tags of one name given another; text and attribute values stay.
void RenameTags(std::u16string& html, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    out.reserve(html.size());
    MarkupReader reader(html);
    MarkupToken token;
    while (reader.Next(token)) {
        if (token.Is(MarkupTokenKind::StartTag, html, from) || token.Is(MarkupTokenKind::EndTag, html, from)) {
            out.append(html, token.begin, token.nameBegin - token.begin);
            out += to;
            out.append(html, token.nameEnd, token.end - token.nameEnd);
        } else {
            out += token.Text(html);
        }
    }
    html = std::move(out);
}

// Whether the markup holds a tag of the kind and name (with attributes, when asked).
bool HoldsTag(std::u16string_view html, MarkupTokenKind kind, std::u16string_view name, bool withAttributes = false)
{
    MarkupReader reader(html);
    MarkupToken token;
    while (reader.Next(token)) {
        if (token.Is(kind, html, name) && (!withAttributes || (token.closed && token.end > token.nameEnd + 1)))
            return true;
    }
    return false;
}

// Every occurrence of the part in the text of the markup taken out.
void RemoveFromMarkupText(std::u16string& html, std::u16string_view part)
{
    if (html.find(part) == std::u16string::npos)
        return;
    ChangeMarkupText(html, [part](std::u16string_view text, std::u16string& out) {
        for (size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part)) {
            out += text.substr(0, at);
            text.remove_prefix(at + part.size());
        }
        out += text;
    });
}

// The line breaks (CR LF, CR or LF) of preformatted markup's text as BR elements (those inside
// a tag stay); one at the very end ends the last line and makes none of its own.
std::u16string PreLineBreaksToBr(const std::u16string& html)
{
    std::u16string out;
    MarkupReader reader(html);
    MarkupToken token;
    while (reader.Next(token)) {
        if (token.kind != MarkupTokenKind::Text) {
            out += token.Text(html);
            continue;
        }
        for (size_t i = token.begin; i < token.end; ++i) {
            const char16_t c = html[i];
            if (c != u'\r' && c != u'\n') {
                out += c;
                continue;
            }
            if (c == u'\r' && i + 1 < token.end && html[i + 1] == u'\n')
                ++i;
            if (i + 1 < html.size())
                out += u"<BR>";
        }
    }
    return out;
}

// A part of a line's markup whose text lies at one quote depth.
struct QuotePiece {
    std::u16string html;
    std::vector<std::u16string> opensBeforeText;   // quote start tags before the text
    int closesBeforeText = 0;
    int opens = 0;
    int closes = 0;
    bool hasText = false;
};

// Cuts the markup of one line where its text changes quote depth: before a quote that starts
// after text, and after a quote's end that text follows. The text of a RUBY (the depth of a
// line break) is no text of the line; an image is.
std::vector<QuotePiece> SplitAtQuoteEdges(const std::u16string& html)
{
    enum class Kind { Text, Open, Close, RubyStart, RubyEnd, OtherTag };
    struct Segment {
        Kind kind;
        std::u16string text;
        bool content = false;
    };
    std::vector<Segment> segments;
    bool inRuby = false;
    MarkupReader reader(html);
    MarkupToken token;
    while (reader.Next(token)) {
        const std::u16string text(token.Text(html));
        if (token.kind != MarkupTokenKind::Text) {
            Kind kind = Kind::OtherTag;
            if (token.Is(MarkupTokenKind::StartTag, html, u"BLOCKQUOTE"))
                kind = Kind::Open;
            else if (token.Is(MarkupTokenKind::EndTag, html, u"BLOCKQUOTE"))
                kind = Kind::Close;
            else if (token.Is(MarkupTokenKind::StartTag, html, u"RUBY"))
                kind = Kind::RubyStart;
            else if (token.Is(MarkupTokenKind::EndTag, html, u"RUBY"))
                kind = Kind::RubyEnd;
            inRuby = kind == Kind::RubyStart ? true : (kind == Kind::RubyEnd ? false : inRuby);
            // An image is something the line shows, as text is.
            segments.push_back({kind, text, token.Is(MarkupTokenKind::StartTag, html, u"IMG")});
            continue;
        }
        const bool content = !inRuby && text.find_first_not_of(u" \t\r\n") != std::u16string::npos;
        segments.push_back({Kind::Text, text, content});
    }
    std::vector<bool> contentAfter(segments.size() + 1, false);
    for (size_t i = segments.size(); i-- > 0;)
        contentAfter[i] = contentAfter[i + 1] || segments[i].content;

    std::vector<QuotePiece> pieces(1);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        if (segment.kind == Kind::Open && pieces.back().hasText)
            pieces.emplace_back();
        QuotePiece& piece = pieces.back();
        piece.html += segment.text;
        if (segment.kind == Kind::Open) {
            ++piece.opens;
            if (!piece.hasText)
                piece.opensBeforeText.push_back(segment.text);
        } else if (segment.kind == Kind::Close) {
            ++piece.closes;
            if (!piece.hasText)
                ++piece.closesBeforeText;
            else if (contentAfter[i + 1])
                pieces.emplace_back();
        } else if (segment.content) {
            piece.hasText = true;
        }
    }
    return pieces;
}

// An attribute name that markup can carry as it stands: letters, digits, "-", "_" and ":".
bool IsPlainAttributeName(const std::u16string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_' || c == u':';
    });
}

std::u16string Marker()
{
    return std::u16string(1, kHtmlBlockMarker);
}

// Replaces the node's element by the text; stores the text as the node's outer HTML first.
bool Replace(STR_HTML_NODE& node, const std::u16string& html)
{
    node.outerHtml = html;
    return node.element && node.element->PutOuterHtml(html);
}

// Puts the element into a new DIV with a block marker in front, keeping the element itself
// (and so the elements inside it, which later passes still hold) in the document.
bool WrapOuterInDiv(STR_HTML_NODE& node)
{
    auto before = HtmlMarkupServices::CreateMarkupPointer();
    auto after = HtmlMarkupServices::CreateMarkupPointer();
    HtmlElementPtr div = HtmlElement::Create(u"DIV");
    if (!node.element || !before->MoveAdjacentToElement(node.element, HtmlAdjacency::BeforeBegin) ||
        !after->MoveAdjacentToElement(node.element, HtmlAdjacency::AfterEnd) ||
        !HtmlMarkupServices::InsertElement(div, *before, *after) ||
        !before->MoveAdjacentToElement(div, HtmlAdjacency::BeforeBegin) ||
        !HtmlMarkupServices::InsertText(std::u16string(1, kHtmlBlockMarker), *before))
        return false;
    node.outerHtml = std::u16string(1, kHtmlBlockMarker) + GetElementOuterHtml(div);
    return true;
}

// The local file an image names: for a "file:" source the decoded path (a path without a
// drive letter is taken from the root), else the image's file path as read.
std::u16string LocalPathOf(const STR_HTML_IMAGE& image)
{
    std::u16string source;
    if (!image.element || !image.element->GetAttribute(u"src", source) || !BeginsWithNoCaseW(source, u"file:"))
        return image.filePath;
    std::u16string path = source.substr(5);
    DecodeUrlText(path);
    const size_t first = path.find_first_not_of(u'/');
    path.erase(0, first == std::u16string::npos ? path.size() : first);
    if (path.size() < 2 || path[1] != u':')
        path.insert(0, 1, u'/');
    return path;
}

// An element that encloses collected elements, as it stood when they were collected. One link
// per enclosing element is shared by everything inside it, so the links of a document take
// memory linear in its size, and each link knows its nearest DIV, TABLE and BLOCKQUOTE (itself
// included) without a walk up the chain.
struct EnclosingLink {
    HtmlTagCode code = HtmlTagOther;
    HtmlElementPtr element;
    std::shared_ptr<const EnclosingLink> up;
    const EnclosingLink* div = nullptr;
    const EnclosingLink* table = nullptr;
    const EnclosingLink* quote = nullptr;
};
using EnclosingLinkPtr = std::shared_ptr<const EnclosingLink>;

// The collected elements of one tag code in document order, each with the link of its parent
// (null at the top: BODY, or no parent). Their texts and ancestor lists are filled one at a
// time, just before each is simplified.
struct CollectedNodes {
    std::vector<STR_HTML_NODE> nodes;
    std::vector<EnclosingLinkPtr> parents;
};

EnclosingLinkPtr LinkOf(const HtmlElementPtr& element, std::unordered_map<const HtmlElement*, EnclosingLinkPtr>& links)
{
    // The chain of elements not linked yet, innermost first, up to BODY or a linked one.
    std::vector<HtmlElementPtr> pending;
    EnclosingLinkPtr known;
    for (HtmlElementPtr current = element; current; current = current->ParentElement()) {
        if (auto found = links.find(current.get()); found != links.end()) {
            known = found->second;
            break;
        }
        if (TagNameToCode(GetElementTagName(current)) == HtmlTagBody)
            break;
        pending.push_back(current);
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        auto link = std::make_shared<EnclosingLink>();
        link->code = TagNameToCode(GetElementTagName(*it));
        link->element = *it;
        link->up = known;
        link->div = link->code == HtmlTagDiv ? link.get() : known ? known->div : nullptr;
        link->table = link->code == HtmlTagTable ? link.get() : known ? known->table : nullptr;
        link->quote = link->code == HtmlTagBlockquote ? link.get() : known ? known->quote : nullptr;
        links.emplace(it->get(), link);
        known = std::move(link);
    }
    return known;
}

void CollectNodes(const HtmlDocumentPtr& document, HtmlTagCode code, CollectedNodes& list)
{
    const std::u16string name = TagCodeToName(code);
    std::unordered_map<const HtmlElement*, EnclosingLinkPtr> links;
    for (const HtmlElementPtr& element : document->GetElementsByTagName(name)) {
        STR_HTML_NODE node;
        node.code = code;
        node.tagName = name;
        node.element = element;
        list.nodes.push_back(std::move(node));
        HtmlElementPtr parent = element->ParentElement();
        list.parents.push_back(parent ? LinkOf(parent, links) : nullptr);
    }
}

void AddRecord(std::vector<STR_HTML_ELEMENT>& list, const EnclosingLink* link)
{
    STR_HTML_ELEMENT record;
    record.code = link->code;
    record.element = link->element;
    list.push_back(std::move(record));
}

// Whether every child of the element is text (no element or comment inside).
bool HoldsTextOnly(const HtmlElement& element)
{
    return std::ranges::all_of(element.ChildNodes(),
                               [](const HtmlNodePtr& child) { return child->Kind() == HtmlNodeKind::Text; });
}

// Fills the node's texts and the part of its ancestor list that its simplification reads: the
// nearest TABLE, the DIVs (all of them for a DIV or P, whose styles inherit from every one,
// else the nearest) and the BLOCKQUOTEs (all of them for a BR, which counts them, else the
// nearest), each kind innermost first. A DIV's inner markup is only read when it holds text
// alone: with an element or comment inside it is never blank.
void FillNode(STR_HTML_NODE& node, const EnclosingLink* parent)
{
    const HtmlElementPtr& element = node.element;
    if (node.code != HtmlTagDiv) {
        node.outerHtml = GetElementOuterHtml(element);
        node.innerHtml = GetElementInnerHtml(element, 0);
    } else if (HoldsTextOnly(*element)) {
        node.innerHtml = GetElementInnerHtml(element, 0);
    }
    if (parent == nullptr)
        return;
    const bool allDivs = node.code == HtmlTagDiv || node.code == HtmlTagP;
    for (const EnclosingLink* div = parent->div; div != nullptr; div = div->up ? div->up->div : nullptr) {
        AddRecord(node.ancestry, div);
        if (!allDivs)
            break;
    }
    if (parent->table != nullptr)
        AddRecord(node.ancestry, parent->table);
    for (const EnclosingLink* quote = parent->quote; quote != nullptr; quote = quote->up ? quote->up->quote : nullptr) {
        AddRecord(node.ancestry, quote);
        if (node.code != HtmlTagBr)
            break;
    }
}

// Drops what FillNode filled.
void EmptyNode(STR_HTML_NODE& node)
{
    node.outerHtml.clear();
    node.outerHtml.shrink_to_fit();
    node.innerHtml.clear();
    node.innerHtml.shrink_to_fit();
    ReleaseElementList(node.ancestry);
}

bool HoldsMarkerOrEscape(std::u16string_view text)
{
    return text.find_first_of(u"\u0192\uE192") != std::u16string_view::npos;
}

// The text with every block marker and escape unit escaped: as two units, the escape and the
// one given for each.
std::u16string EscapeMarkers(std::u16string_view text, char16_t marker, char16_t escape)
{
    std::u16string escaped;
    escaped.reserve(text.size() + 8);
    for (char16_t c : text) {
        if (c == kEscape)
            escaped += {kEscape, escape};
        else if (c == kHtmlBlockMarker)
            escaped += {kEscape, marker};
        else
            escaped += c;
    }
    return escaped;
}

// Every place of the tree below the node where the message can hold a block marker or the
// escape unit: texts, comments and attribute values are escaped; an attribute whose name holds
// one goes, and so does the tag of an element whose name holds one (its content stays).
void EscapeMessageMarkers(const HtmlNodePtr& root)
{
    std::vector<HtmlNodePtr> pending{root};
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        const std::vector<HtmlNodePtr> children = node->ChildNodes();
        if (node->Kind() == HtmlNodeKind::Text && HoldsMarkerOrEscape(node->Data())) {
            node->SetData(EscapeMarkers(node->Data(), kEscapedMarker, kEscapedEscape));
        } else if (node->Kind() == HtmlNodeKind::Comment && HoldsMarkerOrEscape(node->Data())) {
            node->SetData(EscapeMarkers(node->Data(), kCommentMarker, kCommentEscape));
        } else if (node->IsElement()) {
            const auto element = std::static_pointer_cast<HtmlElement>(node);
            std::vector<HtmlAttribute> attributes = element->Attributes();
            for (const HtmlAttribute& attribute : attributes) {
                if (HoldsMarkerOrEscape(attribute.name))
                    element->RemoveAttribute(attribute.name);
                else if (HoldsMarkerOrEscape(attribute.value))
                    element->SetAttribute(attribute.name,
                                          EscapeMarkers(attribute.value, kEscapedMarker, kEscapedEscape));
            }
            if (HoldsMarkerOrEscape(element->TagName()) && element->Parent()) {
                const HtmlNodePtr parent = element->Parent();
                const size_t index = element->IndexInParent();
                element->RemoveAllChildren();
                parent->RemoveChild(element);
                parent->InsertChildren(index, children);
            }
        }
        for (const HtmlNodePtr& child : children)
            pending.push_back(child);
    }
}

// The serialised markup of operation 1 with the escapes of texts and attribute values written
// back as character references; those of comments stay for after the lines are made.
std::u16string WriteEscapesAsReferences(const std::u16string& text)
{
    std::u16string written;
    written.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape || i + 1 >= text.size()) {
            written += text[i];
            continue;
        }
        const char16_t next = text[++i];
        if (next == kEscapedMarker)
            written += u"&#402;";
        else if (next == kEscapedEscape)
            written += u"&#57746;";
        else
            written += {kEscape, next};   // a comment's, written back later
    }
    return written;
}

// The escapes left in comments, as the characters they stand for.
void WriteCommentEscapesBack(std::u16string& text)
{
    if (text.find(kEscape) == std::u16string::npos)
        return;
    std::u16string written;
    written.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == kCommentMarker) {
            written += kHtmlBlockMarker;
            ++i;
        } else if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == kCommentEscape) {
            written += kEscape;
            ++i;
        } else {
            written += text[i];
        }
    }
    text = std::move(written);
}

std::string BracketedId(const std::u16string& contentId)
{
    return "<" + WideToNarrow(contentId, kCodePageUtf8, kCodePageUtf8) + ">";
}

// Whether the path names a file inside the folder (compared without case, either slash).
bool IsInsideFolder(const std::u16string& path, const std::u16string& folder)
{
    if (folder.empty() || path.empty())
        return false;
    auto norm = [](std::u16string text) {
        for (char16_t& c : text) {
            if (c == u'\\')
                c = u'/';
        }
        return text;
    };
    std::u16string base = norm(folder);
    if (base.back() != u'/')
        base += u'/';
    const std::u16string file = norm(path);
    if (file.size() <= base.size() || !BeginsWithNoCaseW(file, base))
        return false;
    // No way back out of the folder.
    const std::u16string rest = u"/" + file.substr(base.size()) + u"/";
    return rest.find(u"/../") == std::u16string::npos && rest.find(u"/./") == std::u16string::npos;
}

} // namespace

int CHtmlBodyOperations::RunOperation(const int& operation, const int& outputForm)
{
    if (!m_body.m_loaded)
        return -1;
    if (!m_body.m_document)
        return 0;
    int result = 0;
    switch (operation) {
    case RemoveActiveContent:
        for (HtmlTagCode code : {HtmlTagScript, HtmlTagIframe, HtmlTagApplet, HtmlTagInput, HtmlTagMap,
                                 HtmlTagObject, HtmlTagForm, HtmlTagEmbed})
            result += SimplifyElementsByCode(code);
        break;
    case SimplifyForEditor: {
        EscapeMessageMarkers(m_body.m_document);
        result += SimplifyElementsByCode(HtmlTagTable);
        DivPass();
        for (HtmlTagCode code : {HtmlTagP, HtmlTagPre, HtmlTagCodeElement, HtmlTagBlockquote, HtmlTagDl, HtmlTagOl,
                                 HtmlTagUl, HtmlTagHr, HtmlTagBr, HtmlTagFont, HtmlTagStrong, HtmlTagEm, HtmlTagSpan})
            result += SimplifyElementsByCode(code);
        break;
    }
    case NormalizeFontElements:
        for (HtmlTagCode code : {HtmlTagFont, HtmlTagStrong, HtmlTagEm})
            result += SimplifyElementsByCode(code);
        break;
    case FlattenSpans:
        result += SimplifyElementsByCode(HtmlTagSpan);
        break;
    case Reserialize:
    case SummarizeDivs:
    case CollectImagesOnly:
        return m_body.RunOperation(operation, outputForm) < 0 ? -1 : 0;
    default:
        RunImageOperation(operation);
        break;
    }
    m_body.RunOperation(Reserialize, outputForm);
    if (operation == SimplifyForEditor)
        m_body.m_htmlText = WriteEscapesAsReferences(m_body.m_htmlText);
    return result;
}

int CHtmlBodyOperations::SimplifyElementsByCode(const HtmlTagCode& code)
{
    CollectedNodes list;
    CollectNodes(m_body.m_document, code, list);
    int result = 0;
    for (size_t i = 0; i < list.nodes.size(); ++i) {
        STR_HTML_NODE& node = list.nodes[i];
        FillNode(node, list.parents[i].get());
        result += SimplifyElement(node, code);
        EmptyNode(node);
    }
    ReleaseNodeList(list.nodes);
    return result;
}

void CHtmlBodyOperations::DivPass()
{
    CollectedNodes list;
    CollectNodes(m_body.m_document, HtmlTagDiv, list);
    auto before = HtmlMarkupServices::CreateMarkupPointer();
    auto after = HtmlMarkupServices::CreateMarkupPointer();
    for (size_t i = 0; i < list.nodes.size(); ++i) {
        STR_HTML_NODE& node = list.nodes[i];
        // The texts are read before the marker goes in: it stands outside the DIV.
        FillNode(node, list.parents[i].get());
        if (before->MoveAdjacentToElement(node.element, HtmlAdjacency::BeforeBegin) &&
            after->MoveAdjacentToElement(node.element, HtmlAdjacency::AfterEnd))
            HtmlMarkupServices::InsertText(Marker(), *before);
        SimplifyElement(node, HtmlTagDiv);
        EmptyNode(node);
    }
    ReleaseNodeList(list.nodes);
}

int CHtmlBodyOperations::SimplifyElement(STR_HTML_NODE& node, const HtmlTagCode& code)
{
    const HtmlElementPtr& element = node.element;
    if (!element)
        return 0;
    const std::u16string& inner = node.innerHtml;
    switch (code) {
    case HtmlTagDiv: {
        std::u16string style = GetElementStyleText(element);
        InheritAncestorStyles(node.ancestry, HtmlTagDiv, element, style);
        if (!style.empty())
            SetElementStyleText(element, style);
        // With an element or comment inside, the inner markup is never blank (and was not read).
        const bool textOnly = HoldsTextOnly(*element);
        std::u16string content = inner;
        if (textOnly && FillBlankContent(content, u"&nbsp;"))
            element->PutInnerHtml(content);
        std::u16string lang;
        if (element->GetAttribute(u"lang", lang) && !lang.empty())
            element->RemoveAttribute(u"lang");
        const int align = GetElementTextAlignCode(element, true);
        if (align != 0)
            SetElementAlign(element, align);
        return 0;
    }
    case HtmlTagP: {
        if (HasAncestor(node, HtmlTagTable))
            return 0;
        std::u16string style = GetElementStyleText(element);
        InheritAncestorStyles(node.ancestry, HtmlTagDiv, element, style);
        // The style text goes through the attribute quoting: its values may hold double quotes.
        // The paragraph's other attributes (a title, class, id, direction) go to the line as
        // they were; a DIV's language is dropped in the DIV pass, and so is the paragraph's.
        std::u16string start = Marker() + u"<DIV";
        if (!style.empty())
            start += u" style=" + QuoteAttributeValue(style);
        for (const HtmlAttribute& attribute : element->Attributes()) {
            if (IsPlainAttributeName(attribute.name) && !EqualsNoCaseW(attribute.name, u"style") &&
                !EqualsNoCaseW(attribute.name, u"lang"))
                start += u" " + attribute.name + u"=" + QuoteAttributeValue(attribute.value);
        }
        start += u">";
        return Replace(node, WrapInEndTag(inner, start)) ? 1 : 0;
    }
    case HtmlTagBlockquote: {
        int result = 0;
        if (!HasAncestor(node, HtmlTagDiv) && !HasAncestor(node, HtmlTagBlockquote) && WrapOuterInDiv(node))
            ++result;
        std::u16string type;
        if (element->ClassName().empty() && element->GetAttribute(u"type", type) && EqualsNoCaseW(type, u"cite")) {
            element->SetAttribute(u"class", u"cite");
            ++result;
        }
        return result;
    }
    case HtmlTagPre:
        // The text's line breaks become BR elements, which the BR pass turns into lines of
        // their own; the line rebuilding drops raw line breaks.
        Replace(node, WrapInEndTag(PreLineBreaksToBr(inner), Marker() + u"<DIV class=pre>"));
        return 0;
    case HtmlTagCodeElement:
        Replace(node, WrapInEndTag(inner, Marker() + u"<DIV class=code>"));
        return 0;
    case HtmlTagTable:
        if (!HoldsTag(inner, MarkupTokenKind::EndTag, u"TR"))
            return Replace(node, inner) ? 1 : 0;
        if (HasAncestor(node, HtmlTagDiv))
            return 0;
        return WrapOuterInDiv(node) ? 1 : 0;
    case HtmlTagOl:
    case HtmlTagUl:
    case HtmlTagDl:
    case HtmlTagHr:
        if (!HasAncestor(node, HtmlTagDiv))
            WrapOuterInDiv(node);
        return 0;
    case HtmlTagDd: {
        const std::u16string& outer = node.outerHtml;
        if (outer.size() < 5 || !EqualsNoCaseW(outer.substr(outer.size() - 5), u"</DD>"))
            Replace(node, outer + u"</DD>");
        return 0;
    }
    case HtmlTagBr: {
        if (HasAncestor(node, HtmlTagTable))
            return 0;
        std::u16string style;
        FindElementStyleByCode(node.ancestry, HtmlTagDiv, style);
        const std::u16string ruby = style.empty() ? u"<RUBY>" : u"<RUBY style=" + QuoteAttributeValue(style) + u">";
        const int depth = CountElementsByCode(node.ancestry, HtmlTagBlockquote);
        return Replace(node, Marker() + u"<BR>" + ruby + IntToText(depth) + u"</RUBY>") ? 1 : 0;
    }
    case HtmlTagSpan: {
        if (HtmlElementPtr div = NearestAncestor(node, HtmlTagDiv))
            CopyElementFontStyle(element, div);
        Replace(node, inner.empty() ? u"&nbsp;" : inner);
        return 0;
    }
    case HtmlTagScript:
    case HtmlTagIframe:
    case HtmlTagApplet:
    case HtmlTagInput:
    case HtmlTagMap:
    case HtmlTagObject:
    case HtmlTagEmbed:
        Replace(node, u"");
        return 0;
    case HtmlTagForm:
        Replace(node, inner);
        return 0;
    case HtmlTagFont:
    case HtmlTagStrong:
    case HtmlTagEm: {
        if (inner.empty()) {
            Replace(node, u"");
            return 0;
        }
        if (code != HtmlTagFont)
            return 0;
        const std::u16string size = GetElementAttribute(element, u"SIZE");
        if (size.empty())
            return 0;
        if (m_body.m_pointSizes.empty())
            InitFontSizePoints(m_body.m_pointSizes);
        const int number = FontSizeAttributeToNumber(size, false);
        const int points = GetFontSizeForLevel(number, m_body.m_pointSizes);
        element->RemoveAttribute(u"SIZE");
        SetElementFontSizeValue(element, points, 1);
        return 0;
    }
    default:
        return 0;
    }
}

void CHtmlBodyOperations::NewContentId(std::u16string& id)
{
    if (!m_body.m_contentIdSuffix.empty()) {
        id = IntToText(GetRandomNumber(true)) + u"." + m_body.m_contentIdSuffix;
        return;
    }
    std::random_device device;
    std::uniform_int_distribution<int> number(0, 0x7FFFFFFF);
    id = IntToText(number(device)) + u"-" + IntToText(number(device) & 0xFFFF) + u"-" +
         IntToText(number(device) & 0xFFFF) + u"-" + IntToText(number(device)) + u"@localhost";
}

void CHtmlBodyOperations::RunImageOperation(int operation)
{
    // The body document collects the images and keeps them (operation 13).
    m_body.RunOperation(CollectImagesOnly, BodyInnerHtml);
    std::vector<STR_HTML_IMAGE>& images = m_body.m_images;
    auto setSource = [](STR_HTML_IMAGE& image, const std::u16string& source) {
        if (image.element)
            image.element->SetAttribute(u"src", source);
    };
    auto currentSource = [](const STR_HTML_IMAGE& image) {
        std::u16string source;
        if (image.element)
            image.element->GetAttribute(u"src", source);
        return source;
    };
    switch (operation) {
    case CidToFile: {
        // The parts by their content ids, read as UTF-8 and compared without case (the first
        // part of an id stands for it): one look-up an image, however many there are.
        std::unordered_map<std::u16string, const STR_FILE_INFO*> partsById;
        partsById.reserve(m_parts.size());
        for (const STR_FILE_INFO& part : m_parts)
            partsById.try_emplace(ToLowerW(NarrowToWide(part.contentId, kCodePageUtf8, kCodePageUtf8)), &part);
        for (STR_HTML_IMAGE& image : images) {
            if (!image.contentId.empty()) {
                const auto found = partsById.find(ToLowerW(image.contentId));
                if (found != partsById.end())
                    image.filePath = found->second->path;
            }
            if (image.filePath.empty())
                continue;
            if (BeginsWithNoCaseW(image.source, u"file:"))
                image.filePath = LocalPathOf(image);
            std::u16string source;
            for (char16_t c : image.filePath) {
                source += c;
                if (c == u'\\')
                    source += c;
            }
            setSource(image, source);
        }
        break;
    }
    case FileToCid:
        for (STR_HTML_IMAGE& image : images) {
            const std::u16string path = LocalPathOf(image);
            if (image.contentId.empty())
                NewContentId(image.contentId);
            setSource(image, u"cid:" + image.contentId);
            for (STR_FILE_INFO& part : m_parts) {
                if (!path.empty() && EqualsNoCaseW(part.path, path)) {
                    part.contentId = BracketedId(image.contentId);
                    break;
                }
            }
        }
        break;
    case AddLocalImageParts:
        // A file the message's markup names is taken only from the message's own folder: a
        // received message must not make a file of this machine part of an outgoing one.
        for (const STR_HTML_IMAGE& image : images) {
            const std::u16string path = LocalPathOf(image);
            if (IsValidLocalPath(path) && IsInsideFolder(path, m_partsFolder)) {
                STR_FILE_INFO part;
                part.path = path;
                part.external = 1;
                m_parts.push_back(std::move(part));
            }
        }
        break;
    case CollectRemoteImageUrls: {
        m_body.m_remoteImageUrls.clear();
        const ImageSourceBase base(m_body.m_document);
        const auto list = [&](const std::u16string& source) {
            STR_URL_PARTS parts;
            if (base.IsRemote(source) && ParseUrl(base.LoadedUrl(source), parts) && parts.schemeCode != 4)
                m_body.m_remoteImageUrls.push_back(std::move(parts));
        };
        for (const STR_HTML_IMAGE& image : images)
            list(currentSource(image));
        std::u16string text;
        for (const ImageSourcePlace& place : FindImageSourcePlaces(*m_body.m_document)) {
            if (!ReadImageSourcePlace(place, text))
                continue;
            for (const ImageUrlSpan& url : ImageUrlsIn(text, place.form)) {
                list(url.url);
                // What a data: style sheet imports from another machine.
                for (const std::u16string& imported : RemoteUrlsOfDataSheet(url.url))
                    list(imported);
            }
        }
        break;
    }
    case BlockRemoteImages: {
        const ImageSourceBase base(m_body.m_document);
        const auto blocks = [&](const std::u16string& source) {
            return base.IsRemote(source) && !UrlMatchesPrefixList(base.LoadedUrl(source), m_body.m_allowedUrlPrefixes);
        };
        for (STR_HTML_IMAGE& image : images) {
            if (blocks(currentSource(image)))
                RestoreDataUrlPrefix(image.element);
        }
        BlockRemoteImagePlaces(*m_body.m_document, base, blocks);
        break;
    }
    case UnblockRemoteImages: {
        // Only what blocking made is undone: a genuine data: image keeps its source.
        const ImageSourceBase base(m_body.m_document);
        for (STR_HTML_IMAGE& image : images) {
            if (base.IsBlocked(currentSource(image)))
                StripDataUrlPrefix(image.element);
        }
        EditImageUrls(*m_body.m_document, [&](std::u16string& text, const ImageUrlSpan& url) {
            // The "data:" that blocking wrote stands first in the URL's own text.
            size_t first = url.start;
            while (first < url.end && text[first] <= u' ')
                ++first;
            if (!base.IsBlocked(url.url) || !EqualsNoCaseW(std::u16string_view(text).substr(first, 5), u"data:"))
                return false;
            text.erase(first, 5);
            return true;
        }, ImageUrlWalk{&base, false});
        break;
    }
    case MapOriginalLocations:
        for (STR_HTML_IMAGE& image : images) {
            const std::u16string source = currentSource(image);
            if (!BeginsWithNoCaseW(source, u"file://"))
                continue;
            for (const STR_FILE_INFO& part : m_parts) {
                if (!part.originalLocation.empty() && EqualsNoCaseW(part.originalLocation, source)) {
                    setSource(image, u"file://" + part.path);
                    break;
                }
            }
        }
        break;
    case SetPartContentIds:
        for (size_t i = 0; i < images.size() && i < m_parts.size(); ++i) {
            if (!images[i].contentId.empty())
                m_parts[i].contentId = BracketedId(images[i].contentId);
        }
        break;
    case MarkInlineParts:
        for (const STR_HTML_IMAGE& image : images) {
            if (image.contentId.empty())
                continue;
            const std::string id = BracketedId(image.contentId);
            for (STR_FILE_INFO& part : m_parts) {
                if (CompareNoCaseA(part.contentId, id) == 0) {
                    part.contentDisposition = "inline";
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
    ReleaseImageList(images);
}

namespace {

// The first element with the tag name of a markup text parsed on its own.
HtmlElementPtr ParseFirstElement(const std::u16string& html, HtmlDocumentPtr& holder)
{
    holder = HtmlMarkupServices::ParseString(html);
    if (!holder)
        return nullptr;
    return holder->GetElementsByTagName(GetFirstTagName(html)).Item(0);
}

} // namespace

void CHtmlBodyOperations::ParseLineFormat(const std::u16string& html, LineFormat& format)
{
    format.tagName = GetFirstTagName(html);
    // A start tag without attributes has nothing more to give.
    MarkupReader reader(html);
    MarkupToken first;
    while (reader.Next(first) && first.kind != MarkupTokenKind::StartTag) {
    }
    if (first.kind != MarkupTokenKind::StartTag || !first.closed || first.end == first.nameEnd + 1)
        return;
    HtmlDocumentPtr holder;
    HtmlElementPtr element = ParseFirstElement(html, holder);
    if (!element)
        return;
    HtmlStyle style(element, HtmlStyleKind::Inline);
    auto read = [&style](const std::u16string& property, std::u16string& field) {
        style.GetText(property, field);
        for (char16_t& c : field) {
            if (c == u'"')
                c = u'\'';
        }
    };
    read(u"font", format.font);
    read(u"text-align", format.textAlign);
    read(u"color", format.color);
    read(u"background", format.background);
    read(u"font-size", format.fontSize);
    read(u"font-style", format.fontStyle);
    read(u"font-weight", format.fontWeight);
    read(u"font-family", format.fontFamily);
    style.GetCssText(format.style);
    for (char16_t& c : format.style) {
        if (c == u'"')
            c = u'\'';
    }
    format.className = element->ClassName();
    format.id = element->Id();
    format.href = GetElementHref(element);
    element->GetAttribute(u"title", format.title);
}

int CHtmlBodyOperations::BuildFontStyle(std::u16string& style, const LineFormat& format)
{
    int count = 0;
    auto set = [&](const std::u16string& name, const std::u16string& value) {
        if (value.empty())
            return;
        SetStyleDeclaration(style, name, value);
        ++count;
    };
    set(u"font", format.font);
    set(u"font-family", format.fontFamily);
    set(u"font-style", format.fontStyle);
    if (!format.fontSize.empty() && format.fontSize[0] != u'0')
        set(u"font-size", format.fontSize);
    set(u"font-weight", format.fontWeight);
    style.erase(0, std::min(style.find_first_not_of(u';'), style.size()));
    return count;
}

void CHtmlBodyOperations::ReadLineTexts(STR_HTML_BLOCK& record)
{
    if (!m_body.m_loaded)
        return;
    HtmlDocumentPtr holder;
    if (HtmlElementPtr element = ParseFirstElement(record.outerHtml, holder)) {
        record.innerText = GetElementInnerText(element);
        record.outerText = GetElementOuterText(element);
    }
}

void CHtmlBodyOperations::SetMarkupAttribute(std::u16string& html, const int& what, const std::u16string& value)
{
    if (!HoldsMarkupTag(html))
        return;
    HtmlDocumentPtr holder;
    HtmlElementPtr element = ParseFirstElement(html, holder);
    if (!element)
        return;
    if (what == 1)
        SetElementClassName(element, value);
    else if (what == 2)
        SetElementId(element, value);
    else if (what == 3)
        SetElementStyleText(element, value);
    html = GetElementOuterHtml(element);
}

namespace {

// A formatting element open where the text has come to.
struct OpenFormat {
    std::u16string name;
    std::u16string startTag;
};

// Whether a token is something a line shows: text that is not blank (the depth a RUBY carries
// is none) or an image.
bool ShowsSomething(const MarkupToken& token, std::u16string_view html, bool inRuby)
{
    if (token.kind == MarkupTokenKind::Text)
        return !inRuby && token.Text(html).find_first_not_of(u" \t\r\n") != std::u16string_view::npos;
    return token.Is(MarkupTokenKind::StartTag, html, u"IMG");
}

// Cuts the markup between two block markers after each DIV's end that something shown follows
// in the same piece: that text is a line of its own, as a browser shows it, and it gets the
// start tag of the DIV around it. The DIV start tags open where the text has come to are kept
// across the pieces of the whole body.
std::vector<std::u16string> SplitAfterBlockEnds(const std::u16string& html, std::vector<std::u16string>& openDivs)
{
    std::vector<MarkupToken> tokens;
    {
        MarkupReader reader(html);
        MarkupToken token;
        while (reader.Next(token))
            tokens.push_back(token);
    }
    // Whether something is shown after each token and before the next DIV's end in the piece:
    // only then does a DIV's end start a line.
    std::vector<bool> shownAfter(tokens.size() + 1, false);
    {
        bool inRuby = false;
        std::vector<bool> shown(tokens.size(), false);
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].Is(MarkupTokenKind::StartTag, html, u"RUBY"))
                inRuby = true;
            else if (tokens[i].Is(MarkupTokenKind::EndTag, html, u"RUBY"))
                inRuby = false;
            shown[i] = ShowsSomething(tokens[i], html, inRuby);
        }
        for (size_t i = tokens.size(); i-- > 0;) {
            const bool divEnd = tokens[i].Is(MarkupTokenKind::EndTag, html, u"DIV");
            shownAfter[i] = !divEnd && (shownAfter[i + 1] || shown[i]);
        }
    }
    std::vector<std::u16string> pieces(1);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const MarkupToken& token = tokens[i];
        pieces.back() += token.Text(html);
        if (token.Is(MarkupTokenKind::StartTag, html, u"DIV")) {
            openDivs.emplace_back(token.Text(html));
        } else if (token.Is(MarkupTokenKind::EndTag, html, u"DIV")) {
            if (!openDivs.empty())
                openDivs.pop_back();
            if (shownAfter[i + 1])
                pieces.push_back(openDivs.empty() ? std::u16string() : openDivs.back());
        }
    }
    return pieces;
}

// The elements that format text within a line: one open where a line ends goes on over the
// lines that follow.
bool FormatsText(const MarkupToken& token, std::u16string_view html)
{
    static constexpr std::u16string_view kNames[] = {u"FONT", u"A", u"B", u"I", u"U", u"S", u"STRIKE", u"EM",
                                                     u"STRONG", u"SUB", u"SUP", u"SMALL", u"BIG", u"TT"};
    for (std::u16string_view name : kNames) {
        if (token.Is(MarkupTokenKind::StartTag, html, name) || token.Is(MarkupTokenKind::EndTag, html, name))
            return true;
    }
    return false;
}

// Gives each line complete elements of the formats its text had (the colours of FONT runs, a
// link, bold): those still open where the line starts are opened again in front of it, an end
// tag closes the innermost open one of its name (one with none open is dropped), and what is
// left open at its end is closed there and carried on to the next line.
void BalanceFormats(std::u16string& line, std::vector<OpenFormat>& open)
{
    std::u16string out;
    for (const OpenFormat& format : open)
        out += format.startTag;
    bool shows = false;
    MarkupReader reader(line);
    MarkupToken token;
    while (reader.Next(token)) {
        if (FormatsText(token, line)) {
            const std::u16string name(token.Name(line));
            if (token.kind == MarkupTokenKind::StartTag) {
                if (!token.closed)
                    continue;
                open.push_back({name, std::u16string(token.Text(line))});
            } else {
                const auto match = std::find_if(open.rbegin(), open.rend(), [&](const OpenFormat& format) {
                    return EqualsNoCaseW(format.name, name);
                });
                if (match == open.rend())
                    continue;
                // Whatever opened inside it closes with it.
                for (auto inner = open.rbegin(); inner != match; ++inner)
                    out += MakeEndTag(inner->name);
                open.erase(std::next(match).base(), open.end());
            }
        }
        shows = true;
        out += token.Text(line);
    }
    if (!shows) {
        line.clear();
        return;
    }
    for (auto format = open.rbegin(); format != open.rend(); ++format)
        out += MakeEndTag(format->name);
    line = std::move(out);
}

} // namespace

bool CHtmlBodyOperations::RebuildLines()
{
    const std::u16string copy = std::move(m_body.m_htmlText);
    m_body.m_htmlText.clear();
    // Each line carries its quotes: deep quotes around many lines would make far more markup
    // than the body had. Once it would pass what a document takes, the body is refused.
    HtmlMarkupLimitCount made;
    std::vector<OpenFormat> openFormats;     // formats open where the text has come to
    std::vector<std::u16string> openDivs;    // DIV start tags likewise
    const std::u16string& quoteTag = m_body.m_quoteStartTag;
    const int added = std::max(0, m_body.m_addedQuoteLevels);
    int depth = 0;   // quotes open where the text has come to
    size_t from = 0;
    while (from <= copy.size()) {
        size_t marker = copy.find(kHtmlBlockMarker, from);
        if (marker == std::u16string::npos)
            marker = copy.size();
        std::u16string token = copy.substr(from, marker - from);
        from = marker + 1;
        RemoveFromMarkupText(token, u"\r\n");
        if (token.empty())
            continue;
        std::vector<QuotePiece> pieces;
        for (const std::u16string& block : SplitAfterBlockEnds(token, openDivs)) {
            std::vector<QuotePiece> more = SplitAtQuoteEdges(block);
            pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        for (QuotePiece& piece : pieces) {
            std::u16string& line = piece.html;
            const int depthBefore = depth;
            depth = std::max(0, depth + piece.opens - piece.closes);
            // A quote opening with nothing in it yet makes no line; its lines follow (in the
            // colour or link that opens there too). A DIV of the message's that starts there
            // with attributes of its own makes its line, as a DIV that only wraps blocks does.
            if (!piece.hasText && piece.opens > 0 && piece.closes == 0 &&
                !HoldsTag(line, MarkupTokenKind::EndTag, u"DIV") && !HoldsTag(line, MarkupTokenKind::StartTag, u"RUBY") &&
                !HoldsTag(line, MarkupTokenKind::StartTag, u"DIV", true)) {
                BalanceFormats(line, openFormats);
                continue;
            }

            LineFormat format;
            std::u16string startTag;
            if (ExtractStartTag(line, u"DIV", startTag, true, false)) {
                ParseLineFormat(startTag + u"BOGUS</DIV>", format);
            } else {
                startTag = u"<DIV>";
                format.tagName = u"DIV";
            }
            RemoveBareTags(line, u"DIV", true);

            std::vector<std::u16string> quotes;
            RemoveTagsCollectStartTags(line, u"BLOCKQUOTE", quotes);
            std::u16string ruby;
            if (ExtractElementHtml(line, u"RUBY", ruby)) {
                RemoveBareTags(line, u"BR", false);
                LineFormat rubyFormat;
                ParseLineFormat(ruby, rubyFormat);
                std::u16string style = format.style;
                if (BuildFontStyle(style, rubyFormat) > 0) {
                    format.style = style;
                    startTag = BuildStartTag(format);
                }
                const int levels = std::max(0, TextToInt(StripOuterTag(ruby, u"RUBY")));
                quotes.assign(static_cast<size_t>(levels), quoteTag);
                depth = std::max(0, levels + piece.opens - piece.closes);
                RemoveElementsByTag(line, u"RUBY");
                // The depth comes from the RUBY: end tags of quotes opened on earlier lines would
                // leave the line's markup unbalanced.
                RemoveEndTags(line, u"BLOCKQUOTE");
            } else {
                RemoveEndTags(line, u"BLOCKQUOTE");
                // The quotes opened on earlier lines and still open at the text, then its own.
                quotes.assign(static_cast<size_t>(std::max(0, depthBefore - piece.closesBeforeText)), quoteTag);
                quotes.insert(quotes.end(), piece.opensBeforeText.begin(), piece.opensBeforeText.end());
            }
            RemoveStartTags(line, u"SPAN");
            RemoveEndTags(line, u"SPAN");
            BalanceFormats(line, openFormats);

            if (!HoldsTag(line, MarkupTokenKind::EndTag, u"PRE") && !HoldsTag(line, MarkupTokenKind::EndTag, u"CODE")) {
                ChangeMarkupText(line, [](std::u16string_view text, std::u16string& out) {
                    for (char16_t c : text) {
                        if (c == u'\t')
                            out += u"&nbsp;&nbsp;&nbsp;&nbsp;";
                        else if (c != u'\r' && c != u'\n')
                            out += c;
                    }
                });
            }
            RemoveFromMarkupText(line, u"&#13;");
            RemoveFromMarkupText(line, u"&#10;");
            for (const char16_t* tag : {u"o:p", u"x-html"}) {
                RemoveStartTags(line, tag);
                RemoveEndTags(line, tag);
            }
            if (added > 0)
                SetLrmIfEmpty(line);
            else
                FillBlankContent(line, u"&nbsp;");
            if (m_body.m_quoteMode == 1)
                quotes.clear();

            std::u16string out = startTag;
            for (int i = 0; i < added; ++i)
                out += quoteTag;
            for (const std::u16string& quote : quotes)
                out += quote;
            out += line;
            for (size_t i = 0; i < quotes.size() + static_cast<size_t>(added); ++i)
                out += u"</BLOCKQUOTE>";
            out += u"</DIV>\r\n";
            made.Add(out);
            if (made.Over()) {
                m_body.m_htmlText.clear();
                m_body.m_htmlText.shrink_to_fit();
                m_body.m_lines.clear();
                return false;
            }
            m_body.m_htmlText += out;

            if (m_body.m_collectLines) {
                STR_HTML_BLOCK record;
                record.innerHtml = line;
                for (const std::u16string& quote : quotes)
                    record.quotedBlocks.push_back({HtmlTagBlockquote, nullptr, quote, 0, 0});
                for (int i = 0; i < added; ++i)
                    record.quotedBlocks.push_back({HtmlTagBlockquote, nullptr, quoteTag, 0, 0});
                record.outerHtml = startTag + line + u"</DIV>";
                ReadLineTexts(record);
                m_body.m_lines.push_back(std::move(record));
            }
        }
    }
    return true;
}

bool CHtmlBodyOperations::ConvertToEditorHtml(const int& outputForm)
{
    // The line breaks carry their quote depth in RUBY elements that the rebuilding reads and
    // removes; a RUBY of the message's own (a reading written over its text) goes by another
    // name meanwhile, so that it is neither taken for a depth nor dropped with its text.
    std::vector<std::pair<HtmlElementPtr, HtmlElementPtr>> renamed;   // each element and the one in its place
    const auto swap = [](const HtmlElementPtr& from, const HtmlElementPtr& to) {
        const HtmlNodePtr parent = from->Parent();
        const size_t index = from->IndexInParent();
        const std::vector<HtmlNodePtr> children = from->ChildNodes();
        from->RemoveAllChildren();
        to->InsertChildren(0, children);
        parent->RemoveChild(from);
        parent->InsertChild(index, to);
    };
    if (m_body.m_loaded && m_body.m_document) {
        for (const HtmlElementPtr& ruby : m_body.m_document->GetElementsByTagName(u"RUBY")) {
            if (!ruby->Parent())
                continue;
            HtmlElementPtr standIn = HtmlElement::Create(kMessageRubyName);
            for (const HtmlAttribute& attribute : ruby->Attributes())
                standIn->SetAttribute(attribute.name, attribute.value);
            swap(ruby, standIn);
            renamed.emplace_back(ruby, std::move(standIn));
        }
    }
    if (RunOperation(SimplifyForEditor, BodyInnerHtml) < 0) {
        // Nothing was made: the message's own elements are given back as they were.
        for (auto at = renamed.rbegin(); at != renamed.rend(); ++at)
            swap(at->second, at->first);
        return false;
    }
    if (!RebuildLines())
        return false;
    WriteCommentEscapesBack(m_body.m_htmlText);
    for (STR_HTML_BLOCK& line : m_body.m_lines) {
        WriteCommentEscapesBack(line.innerHtml);
        WriteCommentEscapesBack(line.outerHtml);
    }
    RenameTags(m_body.m_htmlText, kMessageRubyName, u"RUBY");
    if (outputForm == BodyOuterHtml || outputForm == HeadAndBody || outputForm == WholeDocument)
        m_body.m_htmlText = m_body.m_bodyStartTag + m_body.m_htmlText + u"</BODY>";
    if (outputForm == HeadAndBody || outputForm == WholeDocument) {
        m_body.UpdateHeadMetaLine();
        m_body.m_htmlText = u"<HEAD>" + m_body.m_headMetaLine + u"</HEAD>\r\n" + m_body.m_htmlText;
        if (outputForm == WholeDocument)
            m_body.m_htmlText = u"<HTML>" + m_body.m_htmlText + u"</HTML>";
    }
    return true;
}
