// The texts of the scan summary pane and of the session information: pure functions of a scan
// record (or of the session counters), so that the pane, its tests and the paging share them.
#pragma once

#include "engine/records.h"
#include "text/date_time.h"

#include <cstddef>
#include <string>

// "Scan Summary (n/m)": the number on display and the number of stored summaries.
std::u16string ScanSummaryCaption(int32_t shown, size_t stored);
// The summary's lines: times, completion, method, actions, duplicates, originals, messages and
// folders (dates and times in the user's locale).
std::u16string ScanSummaryText(const STR_SCAN_ITEM& scan);

struct STR_SESSION_COUNTERS {
    COleDateTime started;
    int32_t scans = 0;
    int32_t scanned = 0;
    double scannedBytes = 0.0;
    int32_t duplicates = 0;
    double duplicateBytes = 0.0;
};
std::u16string SessionInformationText(const STR_SESSION_COUNTERS& session);
