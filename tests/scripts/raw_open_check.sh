#!/usr/bin/env bash
# Every file the program reads, writes or replaces is opened through the helpers of
# text/block_file_reader.h and platform/replacement_file.h, which never wait on what they open,
# refuse what is not a regular file and bound the files that are small by nature. This check
# fails when code outside them opens a file by itself: a search of the sources for the raw
# calls, less the short list of places below, each with its reason.
set -euo pipefail
root=${1:?usage: raw_open_check.sh SOURCE_ROOT}
cd "$root"

# The raw ways of opening a file by its name, and of putting a file in another's place.
pattern='std::(i|o)?fstream[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*[({]|(^|[^.>A-Za-z_0-9])(std::|::)?(f|free)?open(at2?)?[[:space:]]*\(|\.open[[:space:]]*\(|\bcreat[[:space:]]*\(|\bQ(Save|Temporary)?File[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*\(|\bQSettings\b|\brename(at2?)?[[:space:]]*\('

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'text/block_file_reader.cpp:::openat(folder, name.c_str()'         # the helpers themselves
  'text/block_file_reader.cpp:::open(nativePath.c_str(), O_PATH'     # names only, never opens
  'text/block_file_reader.cpp:stream.open("/proc/self/fd/'           # the very file the helpers opened
  'platform/fd_io.cpp:::open("/dev/null"'                            # fills closed standard descriptors
  'system/network_state.cpp:O_WRONLY | O_NONBLOCK | O_NOFOLLOW'      # a pipe on purpose, never waited on
  'system/file_unlock.cpp:O_CLOEXEC | O_NONBLOCK'                    # the message-file opener, which checks the type
  'system/gui/image_files.cpp:file.open(fd'                          # a QFile on a descriptor of the helpers
  'results/browser_host.cpp:buffer->open(QIODevice'                  # a buffer in memory
  'mailclient/io_file.cpp:hooks.open(native'                         # the hook, OpenRegularFile unless a test's
  'platform/replacement_file.cpp:rename(m_path.c_str()'              # the replacing writer itself
  'platform/replacement_file.cpp:rename(source.c_str(), final.c_str()'
  'platform/file_operations.cpp:RENAME_NOREPLACE'                    # never over anything
  'platform/trash.cpp:RENAME_NOREPLACE'
  'platform/trash.cpp:::rename(from.c_str(), to.c_str())'           # into the trash, where NOREPLACE is missing
  'system/com_helpers.cpp:fs::rename(source, target, ec)'            # moves into a folder, never over a file
  'mailclient/io_file.cpp:::rename(ToNativePath(from)'               # a move, which refuses a device or pipe
)

folders=()
for folder in text platform system store engine htmledit mailclient controls app results settings compare tools; do
  [ -d "$folder" ] && folders+=("$folder")
done
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  text=${rest#*:}
  code=${text%%//*} # a comment names the calls without making them
  grep -Eq "$pattern" <<<"$code" || continue
  # A folder cannot be a pipe or a device: opening one never waits.
  grep -q 'O_DIRECTORY' <<<"$code" && continue
  ok=0
  for entry in "${allowed[@]}"; do
    [[ $file == "${entry%%:*}" && $code == *"${entry#*:}"* ]] && { ok=1; break; }
  done
  [ $ok -eq 1 ] && continue
  echo "opens a file by itself (use text/block_file_reader.h or platform/replacement_file.h): $hit"
  status=1
done < <(grep -rnE "$pattern" --include='*.cpp' --include='*.h' "${folders[@]}" || true)
exit $status
