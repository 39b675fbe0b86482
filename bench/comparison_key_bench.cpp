// Throughput of the comparison key under the default settings (all header lines named in the
// default list, attachments by name and content, both body texts) on generated messages,
// text-only and with two 48 KB attachments. Reports keys/s (items_per_second) and MB/s of
// message files (bytes_per_second). BM_KeyLargeHtml keys one message whose HTML body is 16 MB of
// "<br>" (far over the document's tag limit) beside an embedded image: its body is read in pieces
// from the file's image, never made into one UTF-16 text. BM_KeyMemoryLongImageSources keys a
// 60 MB message whose HTML body is one long image source (arg 0) or 30 sources of 2 MB (arg 1)
// in a child process, reports its peak resident memory and fails when that is over four times
// the message's size and 50 MB.
#include "generated_messages.h"

#include "engine/comparison_key.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A multipart/related message of about 60 MB: its HTML body holds one IMG whose "cid:" source
// runs over the whole body, or 30 IMGs with sources of 2 MB each; beside it the image part.
std::string LongImageSourceMessage(bool many)
{
    std::string message = "From: a@example.org\r\nSubject: Sources\r\nMessage-ID: <sources@example.org>\r\n"
                          "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n"
                          "--b\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                          "<html><body>";
    const std::string line = std::string(76, 'c') + "\r\n";
    const int images = many ? 30 : 1;
    const std::size_t linesEach = (60u << 20) / line.size() / static_cast<std::size_t>(images);
    message.reserve((61u << 20));
    for (int i = 0; i < images; ++i)
    {
        message += "<img src=\"cid:i" + std::to_string(i);
        for (std::size_t n = 0; n < linesEach; ++n)
            message += line;
        message += "\">";
    }
    message += "<p>after</p></body></html>\r\n--b\r\nContent-Type: image/png; name=\"i.png\"\r\nContent-ID: <i0>\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(300) + "--b--\r\n";
    return message;
}

void BM_KeyMemoryLongImageSources(benchmark::State& state)
{
    ScratchFolder scratch;
    std::size_t size = 0;
    std::string path;
    {
        const std::string message = LongImageSourceMessage(state.range(0) != 0);
        size = message.size();
        path = scratch.Write("sources.eml", message);
    }
    std::filesystem::create_directories(scratch.Path() + "/parts");
    const double boundMB = 4.0 * static_cast<double>(size) / (1 << 20) + 50;
    double peakMB = 0;
    for (auto _ : state)
    {
        // The key is built in a child of this small process: its peak is the key's.
        const pid_t child = ::fork();
        if (child == 0)
        {
            STR_KEY_SETTINGS settings;
            settings.m_HeaderNames = {u"From", u"Subject", u"To", u"Date", u"Message-Id"};
            settings.m_strTempFolder = NarrowToWide(scratch.Path() + "/parts", 65001, 65001);
            STR_FILE_ITEM item;
            item.FilePath = NarrowToWide(path, 65001, 65001);
            ::_exit(BuildComparisonKey(settings, item) ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("key failed");
            break;
        }
        peakMB = std::max(peakMB, static_cast<double>(usage.ru_maxrss) / 1024);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["bound_MB"] = boundMB;
    if (peakMB > boundMB)
        state.SkipWithError("peak memory over 4 x message size + 50 MB");
}
BENCHMARK(BM_KeyMemoryLongImageSources)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
