#!/usr/bin/env bash
# Text from outside the program (a message's sender, subject and recipients, file and folder
# names and paths, what a failure says about a file) reaches a widget only through the helpers of
# text/shown_text.h (ShownText, ShownTextInLine, ShownMenuText), which show every character,
# keep it one line and apart from the program's words, and keep "&" from becoming a mnemonic.
# This check fails where such a text goes into a widget's text, title, menu, list or a box, or
# is joined to the program's words for one, without them: a search of the window folders for
# the fields that hold outside text on the lines that hand text on, less the short list of
# places below, each with its reason.
set -euo pipefail
root=${1:?usage: shown_text_check.sh SOURCE_ROOT}
cd "$root"

# Fields and names that hold outside text.
outside='(\.|->)(From|Subject|To|FolderName|FilePath|FullPath|Name|strPath|strFailure|Description)\b|\bnode->text\b|\b(target|error|name|path|m_strUnwritableLog)\b|filename\(\)'
# Where text is handed to a widget, or joined to the program's words for one.
sink='setText\(|SetText\(|setWindowTitle\(|addAction\(|addMenu\(|setTitle\(|addItem\(|setItemText\(|setToolTip\(|setPlainText\(|SetPaneText(ById)?\(|SetStatus\(|showMessage\(|ShowWarning\(|AskCompareQuestion\(|\.([Tt]ext|[Cc]aption|[Dd]etails)[[:space:]]*\+?=[^=]|u"[^"]*"[[:space:]]*\+[[:space:]]*[A-Za-z_]'
helper='Shown(Text|TextInLine|MenuText)\('

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'results/browser_host.cpp:clipboard->setText('          # the clipboard, not a widget
  'system/gui/clipboard.cpp:data->setText('               # the clipboard, not a widget
  'controls/rich_edit.cpp:setPlainText(ToQ(ToBoxText(text)))' # the box's own setter; its callers escape
  'controls/status_bar.cpp:void CStatusBarEx::SetPaneText' # the setter itself
  'controls/status_bar.cpp:SetPaneText(CommandToIndex(id), text)'
  'compare/form_compare_manually.cpp:void FormCompareManually::SetStatus'
  'compare/form_compare_manually.cpp:m_statusBar->SetPaneTextById(kStatusPaneId, text)'
  'app/main_dialog_questions.cpp:box.Text = question.text'       # the question's text, escaped where it is made
  'results/form_results.cpp:addMenu(Q(entry.text))'              # the program's own menu table
  'results/form_prompt.cpp:BuildComparedHeadersText(m_Item.FilePath' # the builder shows each line with ShownText
  'results/message_preview.cpp:(error ? std::u16string()'        # a file size, no text of the file
  'results/message_preview.cpp:EscapeHtmlText(path)'              # a line of the preview's page, escaped as markup
  'settings/form_settings.cpp:m_list->item(m_nCategory)->text()' # the program's own page names
  'system/gui/menu_walks.cpp:action->menu()->title()'             # copies of the program's own menus
  'system/gui/menu_walks.cpp:target->addAction(MenuText(action))'
  'settings/settings_pages.cpp:key(account->FullPath)'           # the path finds the folder's children, shown nowhere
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
