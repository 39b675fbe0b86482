#pragma once
// The clipboard over QClipboard: text, rich text, HTML ("HTML Format" data keeps its header
// for this program and gives other programs the plain "text/html"), pictures and file lists.

#include "system/clipboard_formats.h"

#include <array>
#include <list>
#include <string>

// Index of a kind of clipboard content in the list of 16 flags.
enum ClipboardKind {
    ClipboardBitmap = 0,
    ClipboardDib = 1,
    ClipboardEnhancedMetafile = 3,
    ClipboardMetafilePicture = 4,
    ClipboardAnsiText = 5,
    ClipboardOemText = 6,
    ClipboardUnicodeText = 7,
    ClipboardRichText = 8,
    ClipboardHtml = 9,
};

// Puts the text on the clipboard (plain text).
void CopyTextToClipboard(const std::u16string& text);

// Puts bytes on the clipboard as rich text (kind 8), "HTML Format" data (kind 9) or UTF-8 text
// (kind 5); other kinds do nothing.
void PutClipboardBytes(const std::string& bytes, int kind);

// Clears the flags, then sets those of the kinds the clipboard holds (plain text sets 5, 6 and
// 7; a picture 0 and 1; HTML 9, with the format number of "HTML Format"). 1, or 0 when there
// is no clipboard.
int ListClipboardKinds(std::array<bool, 16>& flags, uint32_t& htmlFormat);

// The clipboard's text in the format: CF_UNICODETEXT, CF_TEXT and CF_OEMTEXT give the plain
// text, the "Rich Text Format" number the rich text; the number of "HTML Format" (when it is
// given as the HTML id) the HTML fragment named by the data's header. Empty when absent.
std::u16string GetClipboardText(uint32_t format, uint32_t htmlFormat);

// Saves the clipboard's picture as "ImageFromClipboard.bmp" (numbered when taken) in the folder
// and gives its size; the path, or empty when the clipboard holds no picture or it cannot be saved.
std::u16string SaveClipboardImage(const std::u16string& folder, unsigned short& width,
                                  unsigned short& height);

// Puts a list of paths, each followed by "|", on the clipboard as a file list.
bool CopyFileListToClipboard(const std::u16string& list);
// Appends the local files of the clipboard's file list; false only without a clipboard.
bool GetFileListFromClipboard(std::list<std::u16string>& list);
