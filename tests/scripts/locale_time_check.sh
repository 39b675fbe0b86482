#!/usr/bin/env bash
# Every time of day the program shows is written by TimeOfDayText (text/date_time.h): the
# locale's time with seconds and no zone, as ICU writes it. A time built from the toolkit's locale
# formats instead (its long format less the zone field) leaves the zone's brackets or comma in
# some locales. This check fails where code takes a time format from the toolkit's locale.
set -euo pipefail
root=${1:?usage: locale_time_check.sh SOURCE_ROOT}
cd "$root"

folders=()
for folder in text platform system store engine htmledit mailclient controls app results settings compare tools; do
  [ -d "$folder" ] && folders+=("$folder")
done
hits=$(grep -rnE --include='*.cpp' --include='*.h' '\btimeFormat[[:space:]]*\(|\bdateTimeFormat[[:space:]]*\(|QLocale::LongFormat[^;]*QTime|toString[[:space:]]*\([[:space:]]*QTime' \
  "${folders[@]}" || true)
if [ -n "$hits" ]; then
  echo "a time of day made from the toolkit's locale formats; use TimeOfDayText:"
  echo "$hits"
  exit 1
fi
echo "no time of day made from the toolkit's locale formats"
