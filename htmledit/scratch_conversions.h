// Conversions of HTML held as text through a scratch document that no window shows: entity
// decoding, the charset, a style sheet, link URLs, the formatting state at the text's start,
// a block record's texts and pasting text into an empty editor document. When the markup
// cannot be written (over the document layer's limits) every output keeps the value it had.
// The COM flags have no effect here.
#pragma once

#include "platform/mshtml/html_records.h"

#include <string>
#include <vector>

// Only when the text holds "&": the text becomes the body's text (entities decoded, tags gone).
void DecodeHtmlEntities(std::u16string& html, const bool& initCom);
// The body's inner markup with its line breaks; documents of this layer hold UTF-16 text, so
// the charset changes nothing in the markup.
std::u16string ConvertHtmlCharset(const std::u16string& html, const std::u16string& charset, const bool& initCom);
// Puts the CSS into the document's first style sheet (a new one when there is none) and makes
// html the trimmed outer markup of the HTML element; false (html unchanged) when that fails.
bool ApplyStyleSheetToHtml(std::u16string& html, const std::u16string& css, bool initCom);
// Appends the URL of every A element, in document order, that reduces to a URL (lower case;
// repeats kept).
void CollectLinkUrlsFromHtml(const std::u16string& html, std::vector<std::u16string>& urls, bool initCom);
// The formatting at the start of the text: font name (empty when none is set), font size
// (-1 when none is set as a number) and 1 or 0 for bold, italic, underline, strike-through,
// subscript and superscript.
void QueryHtmlFormatState(const std::u16string& html, std::u16string& fontName, int& fontSize, int& bold,
                          int& italic, int& underline, int& strikeThrough, int& subscript, int& superscript,
                          const bool& initCom);
// The block's inner and outer text from its inner and outer markup; an empty outer text
// becomes the inner text.
void FillBlockTexts(STR_HTML_BLOCK& block, bool initCom);
// Pastes the text into an empty editor document (one empty DIV) and reads back the body's text
// and the trimmed outer markup of the HTML element. An empty text pastes nothing.
void PasteIntoScratchDocument(std::u16string& text, std::u16string& html, const bool& initCom);
