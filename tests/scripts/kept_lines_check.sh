#!/usr/bin/env bash
# The files the program keeps and reads back (the settings hive and its journal, the INI files, the
# store's record of marks, the download cache's index, the kept copies' notes, the lists in the
# data folder) are read line by line through text/kept_lines.h, where CR LF, LF and a lone CR each
# end a line. This check fails where their readers split lines at LF alone again.
set -euo pipefail
root=${1:?usage: kept_lines_check.sh SOURCE_ROOT}
cd "$root"

readers=(platform/registryhive.cpp platform/journalfile.cpp platform/inidocument.cpp platform/storecom/storestate.cpp
         platform/url_cache.cpp platform/kept_copies.cpp system/text_files.cpp)
present=()
for file in "${readers[@]}"; do
  [ -f "$file" ] && present+=("$file")
done
[ ${#present[@]} -gt 0 ] || { echo "no reader of a kept file here"; exit 1; }
hits=$(grep -HnE "find[[:space:]]*\([[:space:]]*u?'\\\\n'|find[[:space:]]*\([[:space:]]*u?\"\\\\n\"|getline[[:space:]]*\(" \
  "${present[@]}" | grep -v '^[^:]*:[0-9]*:[[:space:]]*//' || true)
if [ -n "$hits" ]; then
  echo "a reader of a kept file splits lines at LF alone; use text/kept_lines.h:"
  echo "$hits"
  exit 1
fi
echo "every reader of a kept file ends a line at CR LF, LF or a lone CR"
