#!/usr/bin/env bash
# Markup held as text is read by one reader, platform/mshtml/markup_tokens.h, which reads a tag as a
# browser does: a ">" or "<" inside a quoted attribute value, a comment or a script is no edge of
# a tag. A search of markup text for "<" or ">" (or for "<" + a tag's name) by hand cuts a tag at
# a ">" inside a value and finds tags inside values. This check fails where the HTML engine, the
# document layer's helpers or the results windows search markup that way. The document layer's
# own parser, serialiser and nesting guard read and write markup character by character, and the
# tag-name helpers stop at a tag's name, before any value: they are not searched.
set -euo pipefail
root=${1:?usage: markup_scan_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

pattern="((\.(find|rfind|find_first_of|find_last_of)|FindChar|FindUnit)[[:space:]]*\([[:space:]]*u?'[<>]'"
pattern+="|(\]|\.back\(\)|\.front\(\))[[:space:]]*[!=]=[[:space:]]*u?'[<>]'"
pattern+="|(FindNoCaseW?|ReverseFindNoCase|ContainsNoCase|\.r?find)[[:space:]]*\([^;]*u\"</?[A-Za-z])"

# file:text on the line: allowed, with the reason after "#".
allowed=(
  "platform/mshtml/html_commands.cpp:tag.front() == u'<' && tag.back() == u'>'"   # a command's argument "<H1>", no markup
)

source "$checks/search_check.sh"
folders=()
for folder in htmledit platform/mshtml results/inert_controls.cpp; do
  [ -e "$folder" ] || continue
  while IFS= read -r file; do
    case $file in
      platform/mshtml/markup_tokens.cpp | platform/mshtml/html_parser.cpp | platform/mshtml/html_serializer.cpp | \
        platform/mshtml/html_nesting_guard.cpp | platform/mshtml/html_tags.cpp) ;;
      *) folders+=("$file") ;;
    esac
  done < <(find "$folder" \( -name '*.cpp' -o -name '*.h' \) | sort)
done
search_check -E "$pattern" "markup searched for a tag by hand; read it with MarkupReader (platform/mshtml/markup_tokens.h)"
echo "no markup is searched for a tag by hand"
