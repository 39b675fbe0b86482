// X windows of the default visual on the screen's default colormap, read without Qt's headers,
// whose names X11's macros would break.
#pragma once

// Gives WINDOW the default colormap of its screen when it uses the screen's default visual;
// false when it uses another visual (an ARGB window keeps its own colormap) or cannot be read.
bool UseDefaultColormap(void* display, unsigned long window);

// Gives WINDOW, of another visual than the screen's default one, a colormap of its own for its
// visual; the colormap made, or 0 for a window of the default visual or one that cannot be read.
// The caller frees it with FreeColormap once the window is gone.
unsigned long UseOwnColormap(void* display, unsigned long window);
void FreeColormap(void* display, unsigned long colormap);

// Whether WINDOW uses the default colormap of its screen.
bool HasDefaultColormap(void* display, unsigned long window);

// Whether WINDOW uses the default visual of its screen (an OpenGL or ARGB window may not).
bool HasDefaultVisual(void* display, unsigned long window);
