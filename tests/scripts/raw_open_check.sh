#!/usr/bin/env bash
# Every file the program reads, writes or replaces is opened through the helpers of
# text/block_file_reader.h and platform/replacement_file.h, which never wait on what they open,
# refuse what is not a regular file and bound the files that are small by nature. This check
# fails when code outside them opens a file by itself: a search of the sources for the raw
# calls, less the short list of places below, each with its reason.
set -euo pipefail
root=${1:?usage: raw_open_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
  'platform/taken_file.cpp:RENAME_NOREPLACE'
  'platform/taken_file.cpp:::rename(from.c_str(), to.c_str())'      # where NOREPLACE is missing, once nothing is there
  'system/com_helpers.cpp:fs::rename(source, target, ec)'            # moves into a folder, never over a file
  'mailclient/io_file.cpp:::rename(ToNativePath(from)'               # a move, which refuses a device or pipe
  'system/gui/toolkit_settings.cpp:QSettings'                        # points the toolkit's own into the private folder
  'system/procquery.cpp:O_CREAT | O_EXCL | O_NOFOLLOW'               # a new lock file, never one that is there
)

pass_over='O_DIRECTORY' # a folder cannot be a pipe or a device: opening one never waits
source "$checks/search_check.sh"
search_check -E "$pattern" "opens a file by itself (use text/block_file_reader.h or platform/replacement_file.h)"
