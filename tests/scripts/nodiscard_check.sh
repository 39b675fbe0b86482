#!/usr/bin/env bash
# A function that tells whether a file operation or a text conversion worked is [[nodiscard]]:
# code that ignores such a failure does not compile, so no failure passes as success unseen.
# This check searches the headers of the file, settings and conversion helpers (text, platform,
# system) for functions that answer a bool and whose name says they read, write, convert or
# change a file, and fails for each one declared without [[nodiscard]], less the short list of
# names below, each with its reason.
set -euo pipefail
root=${1:?usage: nodiscard_check.sh SOURCE_ROOT}
cd "$root"

# A declaration answering a bool, named for reading, writing, converting or changing a file.
pattern='^[[:space:]]*((static|virtual|inline|friend)[[:space:]]+)*bool[[:space:]]+(Read|Write|Save|Load|Append|Replace|Copy|Move|Encode|Decode|Convert|Truncate|Create|Commit|Compact|Keep|Remove|Delete|Open|Rename|Flush|Store)[A-Za-z0-9_]*[[:space:]]*\('

# file:name: allowed, with the reason after "#".
allowed=(
  'text/codepage.h:ReadsAsciiAsItself'           # a property of a code page, no operation
  'text/block_file_reader.h:OpenRegularFileStream' # the stream it opens tells the failure too
  'system/settings_keys.h:ReadSettingBool'       # the setting's value, not a status
  'platform/storecom/storestate.h:ForgetDeleted' # whether there was a record, not a status
  'platform/single_instance.h:Create'             # a lock: IsAlreadyRunning tells the caller
  # The settings store's own writes: its values report no failure to their callers (a value that
  # is not written reads as its default); the status is there for a caller that looks.
  'system/setting_access.h:WriteSettingString'
  'system/setting_access.h:WriteSettingInt'
  'system/setting_access.h:WriteSettingSection'
  'system/setting_access.h:DeleteSettingSection'
  'system/gui/image_files.h:CopyBitmapToClipboard' # the clipboard, not a file
  'system/gui/clipboard.h:CopyFileListToClipboard' # the clipboard, not a file
)

# The document model of platform/mshtml moves pointers and nodes in memory: no file is involved.
folders=()
for folder in text platform system; do
  [ -d "$folder" ] && folders+=("$folder")
done
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  grep -q '\[\[nodiscard\]\]' <<<"$text" && continue
  [ "$line" -gt 1 ] && sed -n "$((line - 1))p" "$file" | grep -q '\[\[nodiscard\]\][[:space:]]*$' && continue
  name=$(sed -E 's/^.*bool[[:space:]]+([A-Za-z0-9_]+).*$/\1/' <<<"$text")
  ok=0
  for entry in "${allowed[@]}"; do
    [[ $file == "${entry%%:*}" && $name == "${entry#*:}" ]] && { ok=1; break; }
  done
  [ $ok -eq 1 ] && continue
  echo "a status that can be dropped (declare it [[nodiscard]]): $hit"
  status=1
done < <(grep -rnE "$pattern" --include='*.h' --exclude-dir=mshtml "${folders[@]}" || true)
exit $status
