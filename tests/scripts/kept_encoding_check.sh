#!/usr/bin/env bash
# The files the program keeps and reads back (the settings hive, the INI files, the name lists,
# the XML lists) are read in the encoding their writer used, told by one shared detection
# (TextFileToUtf8 and DetectTextFileForm in text/codepage.h: a byte-order mark, UTF-16's NULs).
# This check fails where one of their readers looks for a byte-order mark by itself again, which
# is how a reader came to know one form and not the others.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=${1:?usage: kept_encoding_check.sh SOURCE_ROOT}
cd "$root"

readers=(platform/registryhive.cpp platform/inidocument.cpp platform/journalfile.cpp platform/storecom/storestate.cpp
         system/text_files.cpp system/xml_document.cpp system/key_value_file.cpp)
source "$here/kept_readers.sh" "${readers[@]}"
# A mark's bytes compared with the text (a writer that writes a mark is no reader), or a first
# byte compared with a mark's.
mark='\\x(FF|ff)\\x(FE|fe)|\\x(FE|fe)\\x(FF|ff)|\\x(EF|ef)\\x(BB|bb)\\x(BF|bf)'
hits=$( { grep -HnE "$mark" "${present[@]}" | grep -E '==|!=|starts_with|compare|find|substr' || true;
          grep -HnE '(==|!=)[[:space:]]*0x(FF|ff|FE|fe|EF|ef)\b|0x(FEFF|feff)' "${present[@]}" || true; } |
        grep -v '^[^:]*:[0-9]*:[[:space:]]*//' | sort -u || true)
if [ -n "$hits" ]; then
  echo "a reader of a kept file looks for a byte-order mark by itself; use TextFileToUtf8 (text/codepage.h):"
  echo "$hits"
  exit 1
fi
echo "every reader of a kept file tells its encoding through the shared detection"
