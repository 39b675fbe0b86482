// The pieces of a scanned message's "store properties" step: reading the header file, the
// header dates, the locale texts of the record's dates and the UTF-8 widening.
#include <benchmark/benchmark.h>

#include "engine/store_dates.h"
#include "platform/storecom/storemessagefile.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/date_types.h"
#include "text/rfc822_date.h"
#include "tests/support/scratch_folder.h"

#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The zone is read once, as the program and the scan tool do at start (PRVX_BENCH_ZONE_UNREAD
// leaves TZ as it is, for the cost of a conversion that looks at the zone file every time).
const bool kZoneReadOnce = [] {
    if (std::getenv("PRVX_BENCH_ZONE_UNREAD") == nullptr)
        ReadLocalTimeZoneOnce();
    return true;
}();

void PinLocale()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
}

void BM_HeaderDatePlain(benchmark::State& state)
{
    const std::u16string text = u"Sat, 03 Apr 2010 17:39:04 +0000";
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTextToUnixTime(text, 1));
}
BENCHMARK(BM_HeaderDatePlain);

// A two-digit year: the general reader's way.
void BM_HeaderDateGeneral(benchmark::State& state)
{
    const std::u16string text = u"Sat, 03 Apr 10 17:39:04 +0000";
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTextToUnixTime(text, 1));
}
BENCHMARK(BM_HeaderDateGeneral);

void BM_StoreTimeToRecordDate(benchmark::State& state)
{
    PinLocale();
    uint64_t count = 129147839440000000ull; // 2010-04-03 17:39:04 UTC
    std::u16string text;
    int32_t minutes = 0;
    for (auto _ : state) {
        count += 37ull * 10000000ull; // a new time of day each round
        benchmark::DoNotOptimize(StoreTimeToRecordDate(CountToFileTime(count), text, minutes));
    }
}
BENCHMARK(BM_StoreTimeToRecordDate);

void BM_NarrowToWideAscii(benchmark::State& state)
{
    const std::string bytes(static_cast<std::size_t>(state.range(0)), 'm');
    for (auto _ : state)
        benchmark::DoNotOptimize(NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_NarrowToWideAscii)->ArgName("bytes")->Arg(40)->Arg(80)->Arg(64 << 10)->Arg(128 << 10);

void BM_ReadMessageFileProps(benchmark::State& state)
{
    const ScratchFolder folder;
    if (folder.Path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = folder.Write(
        "msg-000001FA.eml",
        "Received: from relay3.example.net (relay3.example.net [192.0.2.95])\r\n"
        "\tby mx.example.com with ESMTP id 30680;\r\n\tSat, 03 Apr 2010 17:39:04 +0000\r\n"
        "From: Alice Morgan <alice.morgan@example.com>\r\nTo: Demo User <demo.user@example.com>\r\n"
        "Subject: Flight itinerary\r\nDate: Sat, 03 Apr 2010 17:38:59 +0000\r\n"
        "Message-ID: <1270316339.4118443172@demo.example.com>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n" +
            std::string(4000, 'b') + "\r\n");
    STR_MESSAGE_FILE_PROPS props;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadMessageFileProps(path, props));
}
BENCHMARK(BM_ReadMessageFileProps);

} // namespace
