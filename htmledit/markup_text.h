// Finding, cutting, removing and counting tags in markup held as text, without a document.
// Tag patterns are "<" + name (so "<B" also matches "<BR"), found without regard to case; the
// closing ">" is found from where the pattern was found. Every search for a pattern starts at
// the beginning of the current text, also after the text was changed.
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
int CountTagOccurrences(const std::u16string& html, const std::u16string& tag);
int RemoveStartTags(std::u16string& html, const std::u16string& tag);
int RemoveEndTags(std::u16string& html, const std::u16string& tag);
// Removes each span from the first start tag through the first end tag that follows it; stops
// when an end tag comes before the first start tag that is left (the text from there on stays).
void RemoveElementsByTag(std::u16string& html, const std::u16string& tag);
bool ExtractElementHtml(const std::u16string& html, const std::u16string& tag, std::u16string& element);
bool ExtractStartTag(std::u16string& html, const std::u16string& tag, std::u16string& startTag, const bool& remove,
                     const bool& cutAtLastEndTag);
