# The search behind the source checks (sourced by them): every line of the sources that the
# pattern finds, less what a comment holds, the lines that the pass-over pattern finds and the
# allowed places, is printed after the message, and the check fails.
#
# Sourced in the source tree's root; the folders searched are those of the program's sources
# there. Set before calling: allowed (entries "file:text on the line"), and optionally pass_over
# (an extended pattern of lines that are fine).
# search_check GREP_FLAG PATTERN MESSAGE: GREP_FLAG is -E or -P, for the pattern's syntax.
folders=()
for folder in text platform system store engine htmledit mailclient controls app results settings compare tools; do
  [ -d "$folder" ] && folders+=("$folder")
done

search_check() {
  local flag=$1 pattern=$2 message=$3 status=0 hit file rest text code ok entry
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    text=${rest#*:}
    code=${text%%//*} # a comment names the calls without making them
    grep "$flag" -q "$pattern" <<<"$code" || continue
    [ -n "${pass_over:-}" ] && grep -Eq "$pass_over" <<<"$code" && continue
    ok=0
    for entry in "${allowed[@]}"; do
      [[ $file == "${entry%%:*}" && $code == *"${entry#*:}"* ]] && { ok=1; break; }
    done
    [ $ok -eq 1 ] && continue
    echo "$message: $hit"
    status=1
  done < <(grep -rHn "$flag" "$pattern" --include='*.cpp' --include='*.h' "${folders[@]}" || true)
  return $status
}
