#!/usr/bin/env bash
# The instructions each user action of bench/editor_lines_bench runs, at 1,000 to 8,000 marked-up
# lines, and each key in the middle of one line of 64K and 2M characters, counted by callgrind:
# unlike processor time they do not move with the machine's load or its caches, so they show
# what grows with the document's (or the line's) length. Each action runs once and three times
# on a fresh document; the difference, halved, is one round without the first round's warming up.
#   tools/editor_instructions.sh [BUILD_DIR] [ACTION_REGEX]
# With EDITOR_MAX_GROWTH set (2.2, say), a row that grows more than that from one size to the
# next is marked "over", and the script ends with status 1 after the table.
set -euo pipefail
build=${1:-build/release}
only=${2:-.}
bench=$build/bench/editor_lines_bench
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
[ -x "$bench" ] || { echo "no $bench: build the target editor_lines_bench first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

count() {   # benchmark action size-name size rounds
  EDITOR_BENCH_ROUNDS=$5 valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/$1.$2.$4.$5" "$bench" --benchmark_filter="^$1/$2/$3:$4/" >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$out/$1.$2.$4.$5"
}
export -f count
export out bench

# The actions of a benchmark: its names at the first size.
actions_of() {   # benchmark size-name first-size
  "$bench" --benchmark_list_tests | sed -n "s#^$1/\\([^/]*\\)/$2:$3/.*#\\1#p" | grep -E "$only" || true
}
line_actions=$(actions_of BM_UserAction lines 1000)
key_actions=$(actions_of BM_KeyInLongLine chars 65536)
jobs=()
for action in $line_actions; do
  for size in 1000 2000 4000 8000; do
    jobs+=("BM_UserAction $action lines $size 1" "BM_UserAction $action lines $size 3")
  done
done
for action in $key_actions; do
  for size in 65536 2097152; do
    jobs+=("BM_KeyInLongLine $action chars $size 1" "BM_KeyInLongLine $action chars $size 3")
  done
done
[ ${#jobs[@]} -gt 0 ] || { echo "no action matches $only" >&2; exit 1; }
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -L1 bash -c 'echo "$0 $1 $3 $4 $(count "$0" "$1" "$2" "$3" "$4")"' > "$out/counts"

# One round of the action at each size, in thousands, and the growth from size to size.
table() {   # benchmark "actions" sizes...
  local benchmark=$1 actions=$2
  shift 2
  local sizes="$*"
  for action in $actions; do
    awk -v b="$benchmark" -v a="$action" -v sizes="$sizes" '
      $1 == b && $2 == a { n[$3 " " $4] = $5 }
      END {
        count = split(sizes, size, " ")
        line = sprintf("%-32s", a)
        for (i = 1; i <= count; ++i) {
          k[i] = (n[size[i] " 3"] - n[size[i] " 1"]) / 2 / 1000
          line = line sprintf(" %12.1f", k[i])
        }
        line = line "  "
        over = 0
        for (i = 2; i <= count; ++i) {
          line = line sprintf(" %.2f", k[i] / k[i - 1])
          if (max > 0 && b == "BM_UserAction" && k[i] / k[i - 1] > max)
            over = 1
        }
        print line (over ? "  over" : "")
      }' max="${EDITOR_MAX_GROWTH:-0}" "$out/counts"
  done
}
if [ -n "$line_actions" ]; then
  printf '%-32s %12s %12s %12s %12s   %s\n' action 1000 2000 4000 8000 "per doubling"
  table BM_UserAction "$line_actions" 1000 2000 4000 8000
fi
if [ -n "$key_actions" ]; then
  printf '%-32s %12s %12s   %s\n' "key in one long line" 65536 2097152 "2M / 64K"
  table BM_KeyInLongLine "$key_actions" 65536 2097152
fi
echo "(thousands of instructions for one round)"
if [ -n "${EDITOR_MAX_GROWTH:-}" ] && [ -n "$line_actions" ] &&
   table BM_UserAction "$line_actions" 1000 2000 4000 8000 | grep -q ' over$'; then
  echo "a row grows more than $EDITOR_MAX_GROWTH times per doubling" >&2
  exit 1
fi
