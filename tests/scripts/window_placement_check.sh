#!/usr/bin/env bash
# Every window opens at its stored or default place through PlaceOnWorkArea
# (controls/window_placement.h), which fits the window's frame into the work area of the screen it
# opens on. This check fails where other code takes a screen's work area to place or size a
# window by itself, or restores a geometry the toolkit saved: such a place ignores the frame, or
# the screen, or both.
set -euo pipefail
root=${1:?usage: window_placement_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

pattern='\bavailable(Virtual)?Geometry[[:space:]]*\(|\brestoreGeometry[[:space:]]*\('

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'controls/window_placement.cpp:availableGeometry'             # the helper itself
  'results/form_info_box.cpp:screen->availableGeometry().size()' # the box's size, less the helper's frame allowance
)

source "$checks/search_check.sh"
search_check -E "$pattern" "places a window by itself (use PlaceOnWorkArea of controls/window_placement.h)"
