#!/usr/bin/env bash
# Every date and time the program shows is written in text/locale_dates.cpp (through
# TimeOfDayText, LocalDateText and the other texts of text/date_time.h): in the locale of the
# user's time settings, as ICU writes it. A time built from the toolkit's locale formats (its long
# format less the zone field) leaves the zone's brackets or comma in some locales; a date from the
# toolkit's own locale, or from a formatter of ICU's made elsewhere, follows other settings than
# the times beside it. This check fails where code takes a date or time format from the toolkit's
# locale or makes a date formatter of its own.
set -euo pipefail
root=${1:?usage: locale_time_check.sh SOURCE_ROOT}
cd "$root"

folders=()
for folder in text platform system store engine htmledit mailclient controls app results settings compare tools; do
  [ -d "$folder" ] && folders+=("$folder")
done
status=0
hits=$(grep -rnE --include='*.cpp' --include='*.h' '\btimeFormat[[:space:]]*\(|\bdateTimeFormat[[:space:]]*\(|QLocale::LongFormat[^;]*QTime|toString[[:space:]]*\([[:space:]]*QTime' \
  "${folders[@]}" || true)
if [ -n "$hits" ]; then
  echo "a time of day made from the toolkit's locale formats; use TimeOfDayText:"
  echo "$hits"
  status=1
fi
# The toolkit's default locale follows its own reading of the environment, not the time settings.
hits=$(grep -rnE --include='*.cpp' --include='*.h' 'QLocale[[:space:]]*\([[:space:]]*\)|QLocale::system[[:space:]]*\(|QLocale[[:space:]]+[A-Za-z_]+[[:space:]]*;|toString[[:space:]]*\([[:space:]]*QDate|\.toString[[:space:]]*\([^;]*QLocale::(Short|Long|Narrow)Format' \
  "${folders[@]}" || true)
if [ -n "$hits" ]; then
  echo "a date in the toolkit's default locale; use LocalDateText or the texts of text/date_time.h:"
  echo "$hits"
  status=1
fi
hits=$(grep -rnE --include='*.cpp' --include='*.h' '\bDateFormat::create|\bSimpleDateFormat\b|\bDateTimePatternGenerator\b|\budat_open\b|\bstrftime[[:space:]]*\([^;]*%[cxXaAbBp]' \
  "${folders[@]}" | grep -v '^text/locale_dates\.cpp:' || true)
if [ -n "$hits" ]; then
  echo "a date or time formatter made outside text/locale_dates.cpp:"
  echo "$hits"
  status=1
fi
[ "$status" -eq 0 ] && echo "no date or time made from the toolkit's locale formats or outside the one place"
exit "$status"
