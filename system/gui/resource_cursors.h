// Cursors from the program's "ANICURSORS" resources and icons read from files. The program's
// own resources hold no such cursors; a cursor resource in a picture format the windowing
// system reads (cursor, icon or image files) loads, and an animated cursor (RIFF "ACON") loads
// as its first frame, still: the windowing toolkit has no animated cursors.
#pragma once

#include <QCursor>
#include <QIcon>

#include <cstdint>
#include <optional>
#include <string>

std::optional<QCursor> LoadAnimatedCursor(uint16_t resourceId);
// The same through a temporary copy of the resource in the private temporary folder, removed
// afterwards.
std::optional<QCursor> LoadAnimatedCursorViaFile(uint16_t resourceId);

// The picture at the index of an icon or image file, or the icon at the index among a Windows
// program's icons (its picture closest to the size), scaled to size × size; false when the
// file cannot be read or has no such picture.
bool ExtractIconFromFile(const std::u16string& path, int index, int size, QIcon& icon);
