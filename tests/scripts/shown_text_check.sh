#!/usr/bin/env bash
# Text from outside the program (a message's sender, subject, recipients and date, file and folder
# names and paths, what the system says about a file) reaches a widget only through the helpers of
# text/shown_text.h (ShownText, ShownTextInLine, ShownListInLine, ShownMenuText), which show every
# character, keep it one line and apart from the program's words, and keep "&" from becoming a
# mnemonic. The records and windows hold such text as an OutsideText (text/outside_text.h), which
# the compiler keeps from every widget and from the program's words; its one way out as plain text
# is Raw(), for data. This check fails where a line that hands text to a widget, or joins it to the
# program's words for one, takes a text out with Raw() other than to hand it to the helpers, or
# hands on one of the texts from outside that no record holds (a path a dialog or a move gave, what
# the system said of a file), less the short list of places below, each with its reason.
set -euo pipefail
root=${1:?usage: shown_text_check.sh SOURCE_ROOT}
cd "$root"

# Outside text on the line: any taken out of its type, and those held by no record, by the names
# the window code gives them.
outside='(\.|->)Raw\(\)|\b(target|error|name|path)\b|filename\(\)'
# Where text is handed to a widget, or joined to the program's words for one.
sink='setText\(|SetText\(|setWindowTitle\(|addAction\(|addMenu\(|setTitle\(|addItem\(|setItemText\(|setToolTip\(|setPlainText\(|SetPaneText(ById)?\(|SetStatus\(|showMessage\(|ShowWarning\(|AskCompareQuestion\(|\.([Tt]ext|[Cc]aption|[Dd]etails)[[:space:]]*\+?=[^=]|u"[^"]*"[[:space:]]*\+[[:space:]]*[A-Za-z_]'
helper='Shown(Text|TextInLine|ListInLine|MenuText)\('

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'results/message_preview.cpp:(error ? std::u16string()'        # a file size, no text of the file
  'results/message_preview.cpp:EscapeHtmlText(path)'              # a line of the preview's page, escaped as markup
  'system/gui/menu_walks.cpp:action->menu()->title()'             # copies of the program's own menus
  'system/gui/menu_walks.cpp:target->addAction(MenuText(action))'
)

folders=()
for folder in controls app results settings compare system/gui; do
  [ -d "$folder" ] && folders+=("$folder")
done
status=0
while IFS= read -r hit; do
  hit_file=${hit%%:*}
  rest=${hit#*:}
  text=${rest#*:}
  hit_code=${text%%//*} # a comment names the fields without handing them on
  grep -Eq "$sink" <<<"$hit_code" || continue
  # What is given: the right of an assignment to a box's text, without the program's words and
  # without what the helpers are handed (up to three levels of brackets).
  given=$(sed -E 's/^.*\.([Tt]ext|[Cc]aption|[Dd]etails)[[:space:]]*\+?=([^=])/\2/; s/u?"([^"\\]|\\.)*"/""/g' <<<"$hit_code" |
          sed -E "s/$helper([^()]|\(([^()]|\([^()]*\))*\))*\)/SHOWN/g")
  grep -Eq "$outside" <<<"$given" || continue
  ok=0
  for entry in "${allowed[@]}"; do
    [[ $hit_file == "${entry%%:*}" && $hit_code == *"${entry#*:}"* ]] && { ok=1; break; }
  done
  [ $ok -eq 1 ] && continue
  echo "outside text reaches a widget as it stands (use text/shown_text.h): $hit"
  status=1
done < <(grep -rnE "$sink" --include='*.cpp' --include='*.h' "${folders[@]}" | grep -E "$outside" || true)
exit $status
