#!/usr/bin/env bash
# Every date and time the program shows is written in text/locale_dates.cpp (through
# TimeOfDayText, LocalDateText and the other texts of text/date_time.h): in the locale of the
# user's time settings, as ICU writes it. A time built from the toolkit's locale formats (its long
# format less the zone field) leaves the zone's brackets or comma in some locales; a date from the
# toolkit's own locale, or from a formatter of ICU's made elsewhere, follows other settings than
# the times beside it. This check fails where code takes a date or time format from the toolkit's
# locale or makes a date formatter of its own, and where a window uses the toolkit's time picker
# (the settings pages' pickers show and read their times as TimeOfDayText writes them).
set -euo pipefail
root=${1:?usage: locale_time_check.sh SOURCE_ROOT}
cd "$root"

folders=()
for folder in text platform system store engine htmledit mailclient controls app results settings compare tools; do
  [ -d "$folder" ] && folders+=("$folder")
done
status=0
# Names the lines of the sources that match the pattern (less those that FILTER's grep -v takes
# out) under the heading.
check() {
  local heading=$1 pattern=$2 filter=${3:-}
  local hits
  hits=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" "${folders[@]}" || true)
  [ -n "$filter" ] && hits=$(grep -vE "$filter" <<<"$hits" || true)
  if [ -n "$hits" ]; then
    echo "$heading"
    echo "$hits"
    status=1
  fi
}
check "a time of day made from the toolkit's locale formats; use TimeOfDayText:" \
  '\btimeFormat[[:space:]]*\(|\bdateTimeFormat[[:space:]]*\(|QLocale::LongFormat[^;]*QTime|toString[[:space:]]*\([[:space:]]*QTime'
# The toolkit's default locale follows its own reading of the environment, not the time settings.
check "a date in the toolkit's default locale; use LocalDateText or the texts of text/date_time.h:" \
  'QLocale[[:space:]]*\([[:space:]]*\)|QLocale::system[[:space:]]*\(|QLocale[[:space:]]+[A-Za-z_]+[[:space:]]*;|toString[[:space:]]*\([[:space:]]*QDate|\.toString[[:space:]]*\([^;]*QLocale::(Short|Long|Narrow)Format'
check "a date or time formatter made outside text/locale_dates.cpp:" \
  '\bDateFormat::create|\bSimpleDateFormat\b|\bDateTimePatternGenerator\b|\budat_open\b|\bstrftime[[:space:]]*\([^;]*%[cxXaAbBp]' \
  '^text/locale_dates\.cpp:'
# The toolkit's time picker writes and reads times in a format of its own, in Latin digits.
check "a time picker of the toolkit; use CTimePicker (controls/time_picker.h), which writes times as TimeOfDayText:" \
  '\bQTimeEdit\b'
[ "$status" -eq 0 ] && echo "no date or time made from the toolkit's locale formats or outside the one place"
exit "$status"
