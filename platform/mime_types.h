#pragma once
// Content types registered for file extensions, in place of the "Content Type" values of
// HKEY_CLASSES_ROOT: the system's MIME types database (/etc/mime.types).

#include <string>

// The type registered for an extension given without its dot, in lower case; empty when
// none. The database is read once; the first line that names an extension wins.
std::string LookupContentType(const std::string& extension);

// Reads the database from another file from now on (tests); empty restores /etc/mime.types.
void SetMimeTypesFile(const std::string& path);
