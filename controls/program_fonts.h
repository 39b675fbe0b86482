// The fonts of the program's windows. "Tahoma" comes from the wine fonts package, which
// installs it outside the folders fontconfig searches, so the program loads it itself;
// "Courier New" is served by the metric-compatible Liberation Mono.
#pragma once

#include <QFont>
#include <QString>

// Makes "Tahoma" and "Courier New" known to the application when the font configuration does
// not list them. Safe to call more than once; needs a QGuiApplication.
void LoadProgramFonts();

// A font described the way the windows describe theirs: a positive height is the height of
// the character cell (ascent and descent), a negative one the height of the characters
// themselves; 0 takes the default size. Weight 700 or more is bold. The face falls back to a
// sans-serif family when it is missing. Loads the program's fonts first.
QFont MakeProgramFont(int height, int weight, bool italic, bool underline, bool strikeOut, const QString& face);
