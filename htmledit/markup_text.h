// Finding, cutting, removing and counting tags in markup held as text, without a document. The
// markup is read by the shared markup reader (platform/mshtml/markup_tokens.h): a tag is one
// whose whole name is the given one, without regard to case ("<B" is no "<BR"), and a "<" or ">"
// inside a quoted attribute value, a comment or a script is no tag's edge. Pieces that a cut
// joins into a tag are read as that tag, as if every search started again at the beginning.
#pragma once

#include "platform/mshtml/html_records.h"

#include <string>
#include <vector>

// The trimmed text starts with "<" + tag + " " (without case) and ends with ">".
bool StartsWithTag(std::u16string html, const std::u16string& tag);
// Trims the text; when it starts with "<" + tag and lacks the end tag at its end, appends it.
bool CloseTagIfOpen(std::u16string& html, const std::u16string& tag);
// The trimmed text without its leading start tag of the name and its trailing end tag.
std::u16string StripOuterTag(const std::u16string& html, const std::u16string& tag);
std::u16string StripOuterTagRepeatedly(const std::u16string& html, const std::u16string& tag);
// The text between the first ">" and the last "<".
std::u16string GetMarkupContent(const std::u16string& markup);
// True when the text holds an end tag or a self-closed tag (the pair tests only answer early).
bool LooksLikeHtmlText(const std::u16string& text, const bool& withXHtml);
// The range of a block's own content in its inner markup (see the block record).
void LocateBlockBoundaries(const STR_HTML_BLOCK& block, int& contentStart, int& contentEnd);

void RemoveTagsCollectStartTags(std::u16string& html, const std::u16string& tag, std::vector<std::u16string>& startTags);
int RemoveBareTags(std::u16string& html, const std::u16string& tag, const bool& endTag);
// The start tags whose name begins with the text ("emoji:" counts every "<emoji:...>").
int CountTagOccurrences(const std::u16string& html, const std::u16string& tag);
int RemoveStartTags(std::u16string& html, const std::u16string& tag);
int RemoveEndTags(std::u16string& html, const std::u16string& tag);
// Removes each span from the first start tag through the first end tag that follows it; stops
// when an end tag comes before the first start tag that is left (the text from there on stays).
void RemoveElementsByTag(std::u16string& html, const std::u16string& tag);
bool ExtractElementHtml(const std::u16string& html, const std::u16string& tag, std::u16string& element);
bool ExtractStartTag(std::u16string& html, const std::u16string& tag, std::u16string& startTag, const bool& remove,
                     const bool& cutAtLastEndTag);
