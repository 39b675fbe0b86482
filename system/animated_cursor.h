// The frames of an animated cursor file (a RIFF "ACON" form), read without the windowing
// toolkit: what a cursor loader hands to its picture reader.
#pragma once

#include <string_view>

// The first frame of an animated cursor (a RIFF "ACON" form whose "LIST" "fram" holds the frames
// as "icon" chunks, each a cursor or icon file); the bytes unchanged when they are no animated
// cursor; empty when they are one without a readable frame, or malformed in any way (sizes past
// the end, a last chunk of odd size without its pad byte). The result lies within the bytes.
std::string_view FirstCursorFrame(std::string_view bytes);
