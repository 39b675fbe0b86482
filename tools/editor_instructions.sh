#!/usr/bin/env bash
# The instructions each user action of bench/editor_lines_bench runs, at 1,000 to 8,000 marked-up
# lines, counted by callgrind: unlike processor time they do not move with the machine's load or
# its caches, so they show what grows with the document's length. Each action runs once and
# three times on a fresh document; the difference, halved, is one round without the first
# round's warming up.
#   tools/editor_instructions.sh [BUILD_DIR] [ACTION_REGEX]
set -euo pipefail
build=${1:-build/release}
only=${2:-.}
bench=$build/bench/editor_lines_bench
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
[ -x "$bench" ] || { echo "no $bench: build the target editor_lines_bench first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

count() {   # action lines rounds
  EDITOR_BENCH_ROUNDS=$3 valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$1.$2.$3" \
    "$bench" --benchmark_filter="^BM_UserAction/$1/lines:$2/" >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$out/$1.$2.$3"
}
export -f count
export out bench

actions=$("$bench" --benchmark_list_tests | sed -n 's#^BM_UserAction/\([^/]*\)/lines:1000/.*#\1#p' | grep -E "$only")
jobs=()
for action in $actions; do
  for lines in 1000 2000 4000 8000; do
    jobs+=("$action $lines 1" "$action $lines 3")
  done
done
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -L1 bash -c 'echo "$0 $1 $2 $(count "$0" "$1" "$2")"' > "$out/counts"

printf '%-32s %12s %12s %12s %12s   %s\n' action 1000 2000 4000 8000 "per doubling"
for action in $actions; do
  awk -v a="$action" '
    $1 == a { n[$2 " " $3] = $4 }
    END {
      split("1000 2000 4000 8000", sizes, " ")
      for (i = 1; i <= 4; ++i) k[i] = (n[sizes[i] " 3"] - n[sizes[i] " 1"]) / 2 / 1000
      printf "%-32s %12.1f %12.1f %12.1f %12.1f   %.2f %.2f %.2f\n", a, k[1], k[2], k[3], k[4], k[2] / k[1], k[3] / k[2], k[4] / k[3]
    }' "$out/counts"
done
echo "(thousands of instructions for one round)"
