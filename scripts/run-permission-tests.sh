#!/usr/bin/env bash
# Runs again, without the superuser's rights to pass over file permissions, the tests of a build
# that skipped in its last ctest run because those rights let every file through (their reason
# says "file permissions do not hold"), so that the refusals they test (a file that cannot be
# read, a folder that cannot be written or listed) run where the tests run as the superuser, as
# in CI. ./test calls it after each ctest run. The rights are dropped by setpriv (the process stays
# the superuser, so the build tree stays its own), else by a user namespace that maps an ordinary
# user onto this one; where neither is allowed, it says so and the tests stay skipped, which alone
# fails nothing. A test that still skips is named with its reason.
# Usage: scripts/run-permission-tests.sh BUILD_DIR [ctest options...]
set -euo pipefail
build=$1
shift
log=$build/Testing/Temporary/LastTest.log
marker='file permissions do not hold'

if [ ! -f "$log" ]; then
  echo "No test log in $build: no test is run again without the superuser's rights."
  exit 0
fi
# The name of each test whose output carries the marker.
mapfile -t names < <(awk -v marker="$marker" '
  /^[0-9]+\/[0-9]+ Test: / { name = $3 }
  index($0, marker) && name != "" { print name; name = "" }' "$log" | sort -u)
if [ "${#names[@]}" -eq 0 ]; then
  echo "No test skipped for the superuser's rights over file permissions."
  exit 0
fi

# Names the tests as skipped still, and why; that alone fails nothing.
left_skipped() { # why
  echo "${#names[@]} tests skipped for the superuser's rights over file permissions, and $1:"
  printf '  still skipped: %s\n' "${names[@]}"
  exit 0
}

rights=-dac_override,-dac_read_search,-fowner
if setpriv --inh-caps="$rights" --bounding-set="$rights" -- true 2>/dev/null; then
  without=(setpriv --inh-caps="$rights" --bounding-set="$rights" --)
  how="the superuser's CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER dropped (setpriv)"
elif unshare --user --map-user=1000 --map-group=1000 -- true 2>/dev/null; then
  without=(unshare --user --map-user=1000 --map-group=1000 --)
  how="as user 1000 of a user namespace of their own (unshare)"
else
  left_skipped "this machine lets neither setpriv drop those rights (it needs CAP_SETPCAP) nor unshare make a user namespace"
fi

# Without those rights the build folder must still be writable (the tests and ctest write there):
# not so where it belongs to another user.
if ! "${without[@]}" test -w "$build" -a -w "$build/Testing/Temporary"; then
  left_skipped "without those rights the build folder $build cannot be written (it belongs to another user)"
fi

echo "${#names[@]} tests that skipped for the superuser's rights over file permissions run again, $how:"
printf '  %s\n' "${names[@]}"
pattern=$(printf '%s\n' "${names[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd '|')
status=0
"${without[@]}" ctest --test-dir "$build" -R "^($pattern)\$" "$@" || status=1
# The reason of each test that skipped again.
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = "" }
  skipped_line { reason = $0; skipped_line = 0 }
  / Skipped$/ { skipped_line = 1 }
  /^\[  SKIPPED \] / && name != "" && reason != "" { print "  still skipped: " name ": " reason; name = "" }' \
  "$log"
exit $status
