#!/usr/bin/env bash
# Every program this one starts is started by platform/launcher.cpp, which hands the child its
# standard input, output and error and closes every other descriptor in it (the web engine opens
# its files and sockets without close-on-exec; a child that kept them would keep the engine's
# helpers alive). This check fails where code starts a process any other way: a search of the
# sources for the calls that start one, less the launcher itself.
set -euo pipefail
root=${1:?usage: child_process_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

# A new process or program: fork, the exec family, posix_spawn, popen and system, or the
# toolkit's ways of starting one (its process class and its opener of addresses).
pattern='(?<![A-Za-z_0-9])(v?fork|exec(v|vp|ve|vpe|l|lp|le)|fexecve|posix_spawnp?|popen)\s*\(|(?<![A-Za-z_0-9:.>])(std::)?system\s*\(|\bQProcess\b|\bQDesktopServices\b'

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'platform/launcher.cpp:posix_spawnp(&pid'  # the launcher itself
)

source "$checks/search_check.sh"
search_check -P "$pattern" "starts a process by itself (start it through platform/launcher.h)"
