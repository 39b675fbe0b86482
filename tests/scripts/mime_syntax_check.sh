#!/usr/bin/env bash
# The message reader and the code that reads its parts take the syntax of a MIME field's value
# (main value, parameters, comments, RFC 2231) from store/mime_syntax.h, the mail library's
# reading. The text library's own helpers of one header line (GetHeaderMainValue,
# GetHeaderParameter) read a value as one simple rule does: a comment, white space before the
# value or a continued parameter reads otherwise there. This check fails where that code reads a
# MIME field with them.
set -euo pipefail
root=${1:?usage: mime_syntax_check.sh SOURCE_ROOT}
cd "$root"

folders=()
for folder in store engine results compare app tools; do
  [ -d "$folder" ] && folders+=("$folder")
done
hits=$(grep -rnE --include='*.cpp' --include='*.h' '\bGetHeader(MainValue|Parameter)A?[[:space:]]*\(' \
  "${folders[@]}" || true)
if [ -n "$hits" ]; then
  echo "a MIME field read by the one-line helpers; use ReadMimeFieldValue (store/mime_syntax.h):"
  echo "$hits"
  exit 1
fi
echo "no MIME field read by the one-line helpers"
