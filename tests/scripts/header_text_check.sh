#!/usr/bin/env bash
# The readers of a message's fields keep every character of a value: a NUL is a character, and a
# byte that does not decode stays a unit of its own (text/codepage.h NarrowToWideKeepingBytes;
# WideToUtf8KeepingUnits where a text passes through a C string). NarrowToWide and WideToNarrow end
# a text at its first NUL and make every such byte one replacement character, so that two values
# that differ read alike and a window shows a part of a name for the whole. This check fails where
# the decoding of header values, the store's reading of a message's fields, or the comparison
# key's reading of fields and part ids converts that way: a search of those files, less the places
# listed below with their reason.
set -euo pipefail
root=${1:?usage: header_text_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

pattern='(?<![A-Za-z_0-9])(NarrowToWide|WideToNarrow|DecodeCodePage)\s*\('

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'store/mime_header_access.cpp:WideToNarrow(value, 65001, 65001)'         # a text the program sets, not one read
  'platform/storecom/storemessagefile.cpp:return NarrowToWide(text, 65001, 65001);' # a date or a priority, read as such
  'engine/comparison_key.cpp:NarrowToWide(exception.what(), 65001, 65001)' # the program's own message
  'store/mime_part_body.cpp:DecodeCodePage(kCodePageUtf8, source.substr(at), url)' # an id that does not decode is refused
)

source "$checks/search_check.sh"
folders=()
for file in text/encoded_words.cpp store/mime_header_access.cpp store/mime_syntax.cpp \
            platform/storecom/storemessagefile.cpp store/mime_part_body.cpp engine/comparison_key.cpp \
            engine/key_fields.cpp; do
  [ -f "$file" ] && folders+=("$file")
done
search_check -P "$pattern" "reads a field's value with a conversion that loses characters"
