// Tag codes of the HTML document layer: a small integer per tag that the element helpers and
// the HTML body document use instead of tag text, and the tag properties the parser and the
// serialiser need (void elements, raw-text elements).
#pragma once

#include <cstdint>
#include <string>

// Tag code of an element; 32 is not assigned, 35 stands for every other tag.
enum HtmlTagCode : std::int32_t {
    HtmlTagBody = 0,
    HtmlTagDiv = 1,
    HtmlTagP = 2,
    HtmlTagBlockquote = 3,
    HtmlTagPre = 4,
    HtmlTagCodeElement = 5,
    HtmlTagTable = 6,
    HtmlTagTbody = 7,
    HtmlTagTr = 8,
    HtmlTagTh = 9,
    HtmlTagTd = 10,
    HtmlTagOl = 11,
    HtmlTagUl = 12,
    HtmlTagLi = 13,
    HtmlTagDl = 14,
    HtmlTagDt = 15,
    HtmlTagDd = 16,
    HtmlTagBr = 17,
    HtmlTagHr = 18,
    HtmlTagA = 19,
    HtmlTagSpan = 20,
    HtmlTagScript = 21,
    HtmlTagIframe = 22,
    HtmlTagApplet = 23,
    HtmlTagInput = 24,
    HtmlTagMap = 25,
    HtmlTagObject = 26,
    HtmlTagForm = 27,
    HtmlTagEmbed = 28,
    HtmlTagFont = 29,
    HtmlTagStrong = 30,
    HtmlTagEm = 31,
    HtmlTagUnassigned = 32,
    HtmlTagMeta = 33,
    HtmlTagStyle = 34,
    HtmlTagOther = 35,
};

// The code of a tag name compared without case; 35 for an empty or unknown name.
HtmlTagCode TagNameToCode(const std::u16string& name);

// The tag name of a code ("li", "dt" and "dd" in lower case; "Unknown" for 0, 32, 35 and others).
std::u16string TagCodeToName(const HtmlTagCode& code);

// The element tag identifier of a code; 40 (generic element) for 0, 32, 35 and any other value.
int TagCodeToElementTagId(const HtmlTagCode& code);

// P, BLOCKQUOTE, PRE and CODE (codes 2 to 5).
bool IsParagraphTagCode(const int& code);
// Codes 1 to 16.
bool IsBlockTagCode(const HtmlTagCode& code);
// Codes 1 to 16, 20 to 31 and 33.
bool IsContainerTagCode(const HtmlTagCode& code);

// The tag name of the first tag of a piece of markup (see the text helpers of the editor).
std::u16string GetTagNameOfMarkup(const std::u16string& markup);
// "</" + tag + ">".
std::u16string MakeEndTag(const std::u16string& tag);
// The first tag of a text, brackets included; a text without tags comes back whole.
std::u16string GetFirstTag(const std::u16string& html);
// The name of the first tag of a text, without brackets and attributes.
std::u16string GetFirstTagName(const std::u16string& html);

// Tag properties of the document layer; names are upper-case ASCII as the layer stores them.
bool IsVoidTagName(const std::u16string& upperName);
bool IsRawTextTagName(const std::u16string& upperName);
// Elements that start a new line in the text of an element (innerText).
bool IsBlockTagName(const std::u16string& upperName);
// Copy with the ASCII letters a to z made upper case (the form in which the layer keeps names).
std::u16string UpperTagName(std::u16string name);
