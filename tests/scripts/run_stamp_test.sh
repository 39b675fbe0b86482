#!/usr/bin/env bash
# ./run checks the packages and configures the build only when something they depend on changed
# since the last time: the package list, a CMake file, or a build folder that is not configured;
# it never fetches the test mail.
# The run script is tried in a small tree of its own, with the package set-up, cmake and the
# program replaced by stubs that note each call.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
log=$work/calls
mkdir -p "$tree/scripts" "$tree/cmake" "$tree/tools" "$tree/build/release/tools" "$work/bin"
cp "$script" "$tree/run"
echo "echo install >>'$log'" >"$tree/scripts/install-deps.sh"
# The test mail is the tests' alone: ./run never fetches it.
echo "echo test-mail >>'$log'" >"$tree/scripts/fetch-test-mail.sh"
echo 'project(stub)' >"$tree/CMakeLists.txt"
echo '# tools' >"$tree/tools/CMakeLists.txt"
echo '# dependencies' >"$tree/cmake/Dependencies.cmake"
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
if [ "\$1" = --build ]; then echo build >>'$log'; exit 0; fi
echo configure >>'$log'
touch '$tree/build/release/build.ninja'
EOF
printf '#!/bin/sh\necho "\\"Store Root\\"=x"\n' >"$tree/build/release/tools/prvx-reg"
echo "#!/bin/sh
echo start >>'$log'" >"$tree/build/release/prvx"
chmod +x "$work/bin/cmake" "$tree/build/release/tools/prvx-reg" "$tree/build/release/prvx"

failures=0
# Runs ./run and compares the calls it made with the expected ones.
expect() {
  local what=$1 want=$2
  : >"$log"
  PATH="$work/bin:$PATH" bash "$tree/run" >/dev/null
  local got
  got=$(tr '\n' ' ' <"$log")
  if [ "$got" != "$want " ]; then
    echo "FAILED: $what: calls '$got', expected '$want '"
    failures=$((failures + 1))
  fi
}

expect "first run" "install configure build start"
expect "nothing changed" "build start"
expect "nothing changed again" "build start"
echo '# another package' >>"$tree/scripts/install-deps.sh"
expect "package list changed" "install configure build start"
expect "after the change" "build start"
echo '# another tool' >>"$tree/tools/CMakeLists.txt"
expect "a CMakeLists.txt changed" "install configure build start"
echo '# another library' >>"$tree/cmake/Dependencies.cmake"
expect "a CMake module changed" "install configure build start"
rm "$tree/build/release/build.ninja"
expect "build folder not configured" "install configure build start"
expect "configured again" "build start"

[ "$failures" -eq 0 ] && echo "run stamp: all cases hold"
exit "$failures"
