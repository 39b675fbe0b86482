# Sourced by the checks of the readers of kept files: sets "present" to those of the files named
# that are there below the current folder, and ends the check when none is.
present=()
for file in "$@"; do
  [ -f "$file" ] && present+=("$file")
done
[ ${#present[@]} -gt 0 ] || { echo "no reader of a kept file here"; exit 1; }
