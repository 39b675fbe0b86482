#!/usr/bin/env bash
# The set-up is split by who needs what: scripts/install-deps.sh installs the packages that ./run
# and ./test both need and fetches nothing else; scripts/fetch-test-mail.sh fetches the test mail
# that only the tests read, and ./test runs it (./run does not: tests/scripts/run_stamp_test.sh).
# The real scripts run here against stubs of the package tools that note each call; every
# package counts as installed, and no fetch can succeed.
set -euo pipefail
root=${1:?usage: setup_scripts_test.sh SOURCE_ROOT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/calls
mkdir -p "$work/bin" "$work/home"
# Every package is installed.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
for p in "$@"; do case $p in -*) ;; *) echo "$p install ok installed" ;; esac; done
EOF
# Any other package tool is noted and gives nothing: no package version is known, no download
# leaves a file.
for tool in apt-get apt-cache npm dpkg-deb sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$log" >"$work/bin/$tool"
done
chmod +x "$work/bin/"*

failures=0
# Runs a script of the set-up; what it called of the package tools.
calls() { # script
  : >"$log"
  HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" PRVX_TEST_MAIL="$work/mail" PATH="$work/bin:$PATH" \
    bash "$root/$1" >/dev/null 2>&1 || true
  tr '\n' ';' <"$log"
}

got=$(calls scripts/install-deps.sh)
if [ -n "$got" ]; then
  echo "FAILED: scripts/install-deps.sh with every package installed called: $got"
  failures=$((failures + 1))
fi
got=$(calls scripts/fetch-test-mail.sh)
for source in python3-flufl.bounce eml-format@0.6.1; do
  if [[ $got != *"$source"* ]]; then
    echo "FAILED: scripts/fetch-test-mail.sh did not try to fetch $source: $got"
    failures=$((failures + 1))
  fi
done

# ./test runs both, the test mail after the packages; its builds and test runs are stubs here.
tree=$work/tree
mkdir -p "$tree/scripts"
cp "$root/test" "$tree/test"
for script in install-deps fetch-test-mail; do
  echo "echo $script >>'$log'" >"$tree/scripts/$script.sh"
done
cat >"$work/bin/cmake" <<EOF
#!/bin/sh
echo cmake >>'$log'
EOF
cat >"$work/bin/ctest" <<'EOF'
#!/bin/sh
echo "100% tests passed, 0 tests failed out of 1"
EOF
chmod +x "$work/bin/cmake" "$work/bin/ctest"
: >"$log"
PATH="$work/bin:$PATH" bash "$tree/test" >/dev/null 2>&1 || true
got=$(grep -v '^cmake$' "$log" | tr '\n' ' ')
if [ "$got" != "install-deps fetch-test-mail " ]; then
  echo "FAILED: ./test ran '$got', expected 'install-deps fetch-test-mail '"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "set-up scripts: each fetches what its command needs"
exit "$failures"
