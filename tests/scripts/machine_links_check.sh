#!/usr/bin/env bash
# The tests run as the superuser on the machine that builds them: a link a test makes to the
# machine's own files (its /dev/zero, /dev/null, anything named from "/") lets a writer under
# test replace that file for everyone. Tests make the devices and files they link to in their
# scratch folder (ScratchFolder::EndlessDevice, NullDevice, Link). This check fails when a test
# source links to a path named from the root: a search of the tests' sources (their data
# folders hold fixtures, not tests).
set -euo pipefail
root=${1:?usage: machine_links_check.sh SOURCE_ROOT}
cd "$root"

# A link made to a literal path from the root, in C++ or in a shell line.
pattern='(^|[^_A-Za-z])(symlink|create_symlink|create_directory_symlink)[[:space:]]*\([[:space:]]*(u8)?"/|\bln[[:space:]]+(-[a-zA-Z]+[[:space:]]+)*-[a-zA-Z]*s[a-zA-Z]*[[:space:]]+(-[a-zA-Z]+[[:space:]]+)*/'

status=0
while IFS= read -r hit; do
  echo "links to a file of the machine (make it in the scratch folder instead): $hit"
  status=1
done < <(grep -rnE "$pattern" --include='*.cpp' --include='*.h' --include='*.sh' --include='*.py' --exclude-dir=data tests || true)
exit $status
