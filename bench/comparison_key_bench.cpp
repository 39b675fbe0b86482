// Throughput of the comparison key under the default settings (all header lines named in the
// default list, attachments by name and content, both body texts) on generated messages,
// text-only and with two 48 KB attachments. Reports keys/s (items_per_second) and MB/s of
// message files (bytes_per_second). BM_KeyLargeHtml keys one message whose HTML body is 16 MB of
// "<br>" (far over the document's tag limit) beside an embedded image: its body is read in pieces
// from the file's image, never made into one UTF-16 text.
#include "generated_messages.h"

#include "engine/comparison_key.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void RunKeys(benchmark::State& state, bool withAttachments)
{
    GeneratedMessageFiles files(withAttachments);
    STR_KEY_SETTINGS settings;
    settings.m_HeaderNames = {u"From", u"Subject", u"To", u"Date", u"Message-Id"};
    settings.m_strTempFolder = files.PartsFolder();
    std::size_t bytes = 0;
    std::size_t keys = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < files.Paths().size(); ++i)
        {
            STR_FILE_ITEM item;
            item.FilePath = files.Paths()[i];
            if (!BuildComparisonKey(settings, item))
                state.SkipWithError("key failed");
            benchmark::DoNotOptimize(item.ComparisonKey);
            bytes += files.Bytes()[i];
            ++keys;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}

void BM_KeyTextOnly(benchmark::State& state)
{
    RunKeys(state, false);
}
BENCHMARK(BM_KeyTextOnly);

void BM_KeyWithAttachments(benchmark::State& state)
{
    RunKeys(state, true);
}
BENCHMARK(BM_KeyWithAttachments);

void BM_KeyLargeHtml(benchmark::State& state)
{
    ScratchFolder scratch;
    std::string message = "From: a@example.org\r\nSubject: Large\r\nMessage-ID: <large@example.org>\r\n"
                          "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n"
                          "--b\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                          "<img src=\"cid:i\">";
    for (int i = 0; i < (4 << 20); ++i)
        message += "<br>";
    message += "\r\n--b\r\nContent-Type: image/png; name=\"i.png\"\r\nContent-ID: <i>\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(300) + "--b--\r\n";
    const std::string path = scratch.Write("large.eml", message);
    std::filesystem::create_directories(scratch.Path() + "/parts");
    STR_KEY_SETTINGS settings;
    settings.m_HeaderNames = {u"From", u"Subject", u"To", u"Date", u"Message-Id"};
    settings.m_strTempFolder = NarrowToWide(scratch.Path() + "/parts", 65001, 65001);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        STR_FILE_ITEM item;
        item.FilePath = NarrowToWide(path, 65001, 65001);
        if (!BuildComparisonKey(settings, item))
            state.SkipWithError("key failed");
        benchmark::DoNotOptimize(item.ComparisonKey);
        bytes += message.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_KeyLargeHtml)->Unit(benchmark::kMillisecond);

} // namespace
