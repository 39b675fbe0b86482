#!/usr/bin/env bash
# scripts/run-permission-tests.sh over a test log and stubs of ctest, setpriv and unshare: it runs
# again exactly the tests whose reason says file permissions do not hold, through setpriv where
# setpriv may drop the rights, else through a user namespace; else, or where the build folder
# cannot be written without them, it names them as still skipped and fails nothing; it names a
# test that skips again with its reason, and fails when the run fails.
set -euo pipefail
root=${1:?usage: permission_tests_check.sh SOURCE_ROOT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# One test's block of a ctest log.
block() { # name output-lines...
  local name=$1
  shift
  printf '%s\n' "1/3 Testing: $name" "1/3 Test: $name" "Command: \"test_x\" \"--gtest_filter=$name\"" \
    "Output:" "----------------------------------------------------------" "[ RUN      ] $name" "$@" \
    "<end of output>" "Test time =   0.01 sec"
}
skipped() { # name reason
  block "$1" "x_test.cpp:9: Skipped" "$2" "[  SKIPPED ] $1 (0 ms)" "" "[  SKIPPED ] 1 test, listed below:" \
    "[  SKIPPED ] $1"
}
held='file permissions do not hold for this process (a file of no rights opens for reading)'
first_log() {
  {
    skipped Files.ANamed.Test "$held"
    skipped 'Kinds/Param.Case/3' "a part was not tried: $held"
    skipped Screen.Test "no screen here"
    block Files.ANamed.TestToo "[       OK ] Files.ANamed.TestToo (0 ms)"
  } >"$work/build/Testing/Temporary/LastTest.log"
}

mkdir -p "$work/bin" "$work/build/Testing/Temporary"
calls=$work/calls
# ctest notes how it was started (through which stub) and with what, and leaves a log of its run:
# one test passed, one skipped again.
cat >"$work/bin/ctest" <<EOF
#!/usr/bin/env bash
echo "ctest \${VIA:-directly} \$*" >>'$calls'
{
  $(declare -f block skipped)
  block Files.ANamed.Test "[       OK ] Files.ANamed.Test (0 ms)"
  skipped 'Kinds/Param.Case/3' "still no rights here"
} >'$work/build/Testing/Temporary/LastTest.log'
exit \${CTEST_STATUS:-0}
EOF
# setpriv and unshare: allowed or refused as the case says; the command after -- runs.
for tool in setpriv unshare; do
  cat >"$work/bin/$tool" <<EOF
#!/usr/bin/env bash
[ "\${REFUSE_$tool:-}" = 1 ] && exit 1
while [ "\$1" != -- ]; do shift; done
shift
[ "\${UNWRITABLE:-}" = 1 ] && [ "\$1" = test ] && exit 1
VIA=$tool exec "\$@"
EOF
done
chmod +x "$work/bin/"*

run() { # variables...
  : >"$calls"
  first_log
  env PATH="$work/bin:$PATH" "$@" bash "$root/scripts/run-permission-tests.sh" "$work/build" -j 2 >"$work/out" 2>&1
}

# Only the tests whose reason says so, through setpriv, and with the options given.
status=0
run || status=$?
[ "$status" -eq 0 ] || fail "the run through setpriv ended with $status"
ran=$(cat "$calls")
pattern=$(sed -E 's/.* -R (.*) -j 2$/\1/' <<<"$ran")
[[ $ran == "ctest setpriv --test-dir $work/build -R "*" -j 2" ]] || fail "setpriv: ctest ran as '$ran'"
for name in Files.ANamed.Test 'Kinds/Param.Case/3'; do
  grep -Eq "$pattern" <<<"$name" || fail "the pattern '$pattern' leaves out $name"
done
for name in Screen.Test Files.ANamed.TestToo FilesXANamed.Test 'Kinds/Param.Case/30'; do
  grep -Eq "$pattern" <<<"$name" && fail "the pattern '$pattern' takes $name"
done
grep -q "CAP_DAC_OVERRIDE" "$work/out" || fail "the log does not say which rights were dropped: $(cat "$work/out")"
grep -qx "  still skipped: Kinds/Param.Case/3: still no rights here" "$work/out" ||
  fail "the test skipped again is not named with its reason: $(cat "$work/out")"
grep -q "still skipped: Files.ANamed.Test" "$work/out" && fail "a test that ran is named as skipped"

# setpriv refused: a user namespace.
run REFUSE_setpriv=1 || fail "the run through unshare failed"
[[ $(cat "$calls") == "ctest unshare "* ]] || fail "unshare: ctest ran as '$(cat "$calls")'"

# Neither: the tests are named as still skipped, nothing runs, nothing fails.
run REFUSE_setpriv=1 REFUSE_unshare=1 || fail "with no way to drop the rights the script failed"
[ -s "$calls" ] && fail "with no way to drop the rights ctest ran: $(cat "$calls")"
grep -qx "  still skipped: Files.ANamed.Test" "$work/out" || fail "the tests left skipped are not named: $(cat "$work/out")"
grep -q "Screen.Test" "$work/out" && fail "a test skipped for another reason is named"

# A build folder that cannot be written without the rights: named, nothing runs, nothing fails.
run UNWRITABLE=1 || fail "with a build folder that cannot be written the script failed"
[ -s "$calls" ] && fail "with a build folder that cannot be written ctest ran: $(cat "$calls")"
grep -q "cannot be written" "$work/out" || fail "the unwritable build folder is not told: $(cat "$work/out")"
grep -qx "  still skipped: Files.ANamed.Test" "$work/out" || fail "the tests left skipped are not named: $(cat "$work/out")"

# A failure in the second run fails the script.
run CTEST_STATUS=8 && fail "a failed second run was not told"

# A log without such a test: nothing runs.
first_log
sed -i "s/$held/no screen here/" "$work/build/Testing/Temporary/LastTest.log"
: >"$calls"
PATH="$work/bin:$PATH" bash "$root/scripts/run-permission-tests.sh" "$work/build" >"$work/out" 2>&1 ||
  fail "a log without such a test failed the script"
[ -s "$calls" ] && fail "ctest ran for a log without such a test"

[ "$failures" -eq 0 ] && echo "permission tests: run again exactly where permissions did not hold"
exit "$failures"
