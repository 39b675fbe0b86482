// Resources read as text, the two texts of a menu command, file-dialog filters, mnemonics and
// a fixed code table.
#pragma once

#include "platform/resource_module.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The resource converted from the ANSI code page into the text; its size in bytes, 0 (text
// untouched) when it does not exist. A null module means the current resource module.
size_t LoadResourceText(uint16_t id, const std::u16string& type, std::u16string& text,
                        const CResourceModule* module = nullptr);

// The HTML resource of the current module as text: UTF-16 after a byte-order mark, UTF-16 when
// it begins with "<html" in 16-bit units (any case), else UTF-8 up to its first NUL. Empty when
// missing.
std::u16string LoadHtmlResource(uint16_t id);

// The texts that a menu command's text gives for tooltips and toolbar labels. With the clear
// flag both outputs are emptied first; an output that holds text stays as it is. The label with
// shortcut is the text without "&", each tab made " [" and "]" appended, trailing dots removed;
// the label is the text without "&" cut before its tab (or " [" when it has none), trailing dots
// removed.
void MenuTextToLabels(const std::u16string& menuText, std::u16string& label, std::u16string& labelWithShortcut,
                      bool clear);

std::u16string GetPictureFileFilter();
// The applications filter, or with the flag the scripts filter.
std::u16string GetProgramFileFilter(bool scripts);

// The character after the first "&" (0 when the "&" ends the label), the first character when
// there is none, "Y" for an empty label.
char16_t GetMnemonicChar(const std::u16string& label);

// 1→4, 2→2, 3→6, 4→1, 5→5, 6→3, 7→7, anything else → 0.
uint16_t RemapCode(uint16_t code);
