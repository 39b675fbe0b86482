// X windows of the default visual on the screen's default colormap, read without Qt's headers,
// whose names X11's macros would break.
#pragma once

// Gives WINDOW the default colormap of its screen when it uses the screen's default visual;
// false when it uses another visual (an ARGB window keeps its own colormap) or cannot be read.
bool UseDefaultColormap(void* display, unsigned long window);

// Whether WINDOW uses the default colormap of its screen.
bool HasDefaultColormap(void* display, unsigned long window);

// Whether WINDOW uses the default visual of its screen (an OpenGL or ARGB window may not).
bool HasDefaultVisual(void* display, unsigned long window);
