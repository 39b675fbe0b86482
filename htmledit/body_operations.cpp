#include "htmledit/body_operations.h"

#include "htmledit/ancestry_styles.h"
#include "htmledit/element_access.h"
#include "htmledit/fillers.h"
#include "htmledit/font_info.h"
#include "htmledit/font_sizes.h"
#include "htmledit/inline_style.h"
#include "htmledit/paragraph_format.h"
#include "htmledit/scratch_html.h"
#include "platform/mshtml/element_ancestry.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_markup.h"
#include "system/file_tests.h"
#include "system/sysinfo.h"
#include "system/text_size.h"
#include "text/codepage.h"
#include "text/escaping.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <cstdlib>
#include <random>

namespace {

// While operation 1 runs, a U+0192 of the message's own text is held as this escape unit
// followed by "f" (and the escape unit itself as two of them), so that only the markers the
// operation writes are markers; it is written back as a character reference.
constexpr char16_t kEscape = u'\uE192';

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

void CollectNodes(const HtmlDocumentPtr& document, HtmlTagCode code, std::vector<STR_HTML_NODE>& list)
{
    const std::u16string name = TagCodeToName(code);
    for (const HtmlElementPtr& element : document->GetElementsByTagName(name)) {
        STR_HTML_NODE node;
        node.code = code;
        node.tagName = name;
        node.outerHtml = GetElementOuterHtml(element);
        node.innerHtml = GetElementInnerHtml(element, 0);
        node.element = element;
        if (HtmlElementPtr parent = element->ParentElement())
            CollectElementAncestry(parent, node.ancestry);
        list.push_back(std::move(node));
    }
}

// Texts of the tree below the node, each changed by the function.
template <class Change>
void ChangeTexts(const HtmlNodePtr& root, Change change)
{
    std::vector<HtmlNodePtr> pending{root};
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node->Kind() == HtmlNodeKind::Text) {
            std::u16string data = node->Data();
            if (change(data))
                node->SetData(std::move(data));
        }
        for (const HtmlNodePtr& child : node->ChildNodes())
            pending.push_back(child);
    }
}

std::string BracketedId(const std::u16string& contentId)
{
    return "<" + WideToNarrow(contentId, kCodePageUtf8, kCodePageUtf8) + ">";
}

// A source that loads from another machine: a URL other than file:, or a protocol-relative
// ("//server/...") or UNC ("\\server\...") path, which a browser fetches as well.
bool IsRemoteSource(const std::u16string& source)
{
    // Files, and the message's own parts and data.
    for (const char16_t* local : {u"file://", u"cid:", u"mid:", u"data:"}) {
        if (BeginsWithNoCaseW(source, local))
            return false;
    }
    if (source.size() > 2 && ((source[0] == u'/' && source[1] == u'/') || (source[0] == u'\\' && source[1] == u'\\')))
        return true;
    return PathIsUrl(source);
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
        ChangeTexts(m_body.m_document, [](std::u16string& text) {
            if (text.find_first_of(u"\u0192\uE192") == std::u16string::npos)
                return false;
            std::u16string escaped;
            for (char16_t c : text) {
                if (c == kEscape)
                    escaped += {kEscape, kEscape};
                else if (c == kHtmlBlockMarker)
                    escaped += {kEscape, u'f'};
                else
                    escaped += c;
            }
            text = std::move(escaped);
            return true;
        });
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
    if (operation == SimplifyForEditor) {
        const std::u16string& text = m_body.m_htmlText;
        std::u16string written;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != kEscape || i + 1 >= text.size()) {
                written += text[i];
                continue;
            }
            ++i;
            if (text[i] == u'f')
                written += u"&#402;";
            else
                written += text[i];
        }
        m_body.m_htmlText = std::move(written);
    }
    return result;
}

int CHtmlBodyOperations::SimplifyElementsByCode(const HtmlTagCode& code)
{
    std::vector<STR_HTML_NODE> nodes;
    CollectNodes(m_body.m_document, code, nodes);
    int result = 0;
    for (STR_HTML_NODE& node : nodes)
        result += SimplifyElement(node, code);
    ReleaseNodeList(nodes);
    return result;
}

void CHtmlBodyOperations::DivPass()
{
    std::vector<STR_HTML_NODE> nodes;
    CollectNodes(m_body.m_document, HtmlTagDiv, nodes);
    auto before = HtmlMarkupServices::CreateMarkupPointer();
    auto after = HtmlMarkupServices::CreateMarkupPointer();
    for (STR_HTML_NODE& node : nodes) {
        if (before->MoveAdjacentToElement(node.element, HtmlAdjacency::BeforeBegin) &&
            after->MoveAdjacentToElement(node.element, HtmlAdjacency::AfterEnd))
            HtmlMarkupServices::InsertText(Marker(), *before);
        SimplifyElement(node, HtmlTagDiv);
    }
    ReleaseNodeList(nodes);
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
        std::u16string content = inner;
        if (FillBlankContent(content, u"&nbsp;"))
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
        const std::u16string start = style.empty() ? Marker() + u"<DIV>" : Marker() + u"<DIV style=\"" + style + u"\">";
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
        Replace(node, WrapInEndTag(inner, Marker() + u"<DIV class=pre>"));
        return 0;
    case HtmlTagCodeElement:
        Replace(node, WrapInEndTag(inner, Marker() + u"<DIV class=code>"));
        return 0;
    case HtmlTagTable:
        if (FindNoCase(inner, u"</TR>", 0) < 0)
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
        const std::u16string ruby = style.empty() ? u"<RUBY>" : u"<RUBY style=\"" + style + u"\">";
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
    case CidToFile:
        for (STR_HTML_IMAGE& image : images) {
            if (!image.contentId.empty()) {
                for (const STR_FILE_INFO& part : m_parts) {
                    if (CompareWithEncodedText(image.contentId, part.contentId, kCodePageUtf8, false) == 0) {
                        image.filePath = part.path;
                        break;
                    }
                }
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
    case CollectRemoteImageUrls:
        m_body.m_remoteImageUrls.clear();
        for (const STR_HTML_IMAGE& image : images) {
            const std::u16string source = currentSource(image);
            STR_URL_PARTS parts;
            if (IsRemoteSource(source) && ParseUrl(source, parts) && parts.schemeCode != 4)
                m_body.m_remoteImageUrls.push_back(std::move(parts));
        }
        break;
    case BlockRemoteImages:
        for (STR_HTML_IMAGE& image : images) {
            const std::u16string source = currentSource(image);
            if (IsRemoteSource(source) && !UrlMatchesPrefixList(source, m_body.m_allowedUrlPrefixes))
                RestoreDataUrlPrefix(image.element);
        }
        break;
    case UnblockRemoteImages:
        for (STR_HTML_IMAGE& image : images) {
            if (!BeginsWithNoCaseW(currentSource(image), u"file://"))
                StripDataUrlPrefix(image.element);
        }
        break;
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
