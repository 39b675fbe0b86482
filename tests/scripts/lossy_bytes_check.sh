#!/usr/bin/env bash
# The windows that show what a message's key compares (the compare window's panels, the
# prompt's compared headers) turn those bytes into text without loss: a byte that is no UTF-8
# stays a unit of its own and a NUL stays with what follows it (NarrowToWideKeepingBytes).
# NarrowToWide puts one replacement character in place of every such byte and ends at a NUL,
# so that two lines the key tells apart would look and mark alike. This check fails where that
# code uses it.
set -euo pipefail
root=${1:?usage: lossy_bytes_check.sh SOURCE_ROOT}
cd "$root"

places=()
[ -d compare ] && places+=(compare)
for file in results/prompt_model.cpp results/prompt_model.h; do
  [ -f "$file" ] && places+=("$file")
done
hits=$(grep -rnE --include='*.cpp' --include='*.h' '\bNarrowToWide[[:space:]]*\(' "${places[@]}" || true)
if [ -n "$hits" ]; then
  echo "compared bytes turned into text with loss; use NarrowToWideKeepingBytes (text/codepage.h):"
  echo "$hits"
  exit 1
fi
echo "no compared bytes turned into text with loss"
