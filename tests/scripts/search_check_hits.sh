# Shared by the search checks of the sources (sourced): a hit of `grep -rn` split into its file
# and its code (the text before a line comment, which names calls without making them), and
# whether the check's list `allowed` ("file:text on the line") names it.
split_hit() {
  hit_file=${1%%:*}
  local rest=${1#*:}
  local text=${rest#*:}
  hit_code=${text%%//*}
}

allowed_hit() {
  local entry
  for entry in "${allowed[@]}"; do
    [[ $hit_file == "${entry%%:*}" && $hit_code == *"${entry#*:}"* ]] && return 0
  done
  return 1
}
