#!/usr/bin/env bash
# The user's home and XDG base folders are found in one place, platform/user_folders.cpp, by the
# XDG base directory rules (a relative value ignored, the home folder from the user database when
# HOME names none), so that no part of the program puts a folder at the file system's root or in
# the current folder when the environment is thin. This check fails where code reads those
# variables, or asks the toolkit for the home folder, anywhere else.
set -euo pipefail
root=${1:?usage: user_folders_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

# The variables by name, and the toolkit's own home and standard folders.
pattern='"(HOME|XDG_[A-Z_]+)"|\bQDir::homePath\b|\bQDir::home\b|\bQStandardPaths\b'

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'platform/user_folders.cpp:"'   # the one place that reads them
)

source "$checks/search_check.sh"
search_check -P "$pattern" "finds a user folder by itself (ask platform/user_folders.h)"
