#!/usr/bin/env bash
# The files the program keeps and reads back (the settings hive and its journal, the INI files, the
# store's record of marks, the download cache's index, the kept copies' notes, the lists in the
# data folder) are read line by line through text/kept_lines.h, where CR LF, LF and a lone CR each
# end a line. This check fails where their readers split lines at LF alone again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=${1:?usage: kept_lines_check.sh SOURCE_ROOT}
cd "$root"

readers=(platform/registryhive.cpp platform/journalfile.cpp platform/inidocument.cpp platform/storecom/storestate.cpp
         platform/url_cache.cpp platform/kept_copies.cpp system/text_files.cpp)
source "$here/kept_readers.sh" "${readers[@]}"
hits=$(grep -HnE "find[[:space:]]*\([[:space:]]*u?'\\\\n'|find[[:space:]]*\([[:space:]]*u?\"\\\\n\"|getline[[:space:]]*\(" \
  "${present[@]}" | grep -v '^[^:]*:[0-9]*:[[:space:]]*//' || true)
if [ -n "$hits" ]; then
  echo "a reader of a kept file splits lines at LF alone; use text/kept_lines.h:"
  echo "$hits"
  exit 1
fi
echo "every reader of a kept file ends a line at CR LF, LF or a lone CR"
