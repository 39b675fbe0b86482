#!/usr/bin/env bash
# A place the editor notes as a number and finds again after a change is noted in one unit, the
# UTF-16 units of TextOffsets (htmledit/editor_line_tools.h), and put back only through
# MoveRangeToTextOffsets: counted in one unit and replayed in another, a place moves one
# character on for every character beyond the BMP before it. This check fails where the editor's
# code notes or restores a selection through the int roads kept for outside callers
# (GetRangeOffsets, SelectCharacterRange), or counts characters from the document's edge.
set -euo pipefail
root=${1:?usage: noted_offsets_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

pattern='(GetRangeOffsets|SelectCharacterRange)[[:space:]]*\(|HtmlTextUnit::Character,[[:space:]]*-?[[:space:]]*(kToDocument[A-Za-z]*|LONG_MAX|INT_MAX|2147483647|0x7[fF]{7}|std::numeric_limits)'

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'htmledit/html_editor.h:void GetRangeOffsets(int& start'               # the int roads themselves,
  'htmledit/html_editor.h:void SelectCharacterRange(int start'           # for callers outside the editor
  'htmledit/editor_offsets.cpp:void HtmlEditor::GetRangeOffsets('
  'htmledit/editor_offsets.cpp:void HtmlEditor::SelectCharacterRange('
)

source "$checks/search_check.sh"
search_check -E "$pattern" "notes or restores a place outside TextOffsets (use NoteOffsets/SelectOffsets or NoteTextOffsets/MoveRangeToTextOffsets)"
