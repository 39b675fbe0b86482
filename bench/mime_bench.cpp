// Throughput of the MIME reader on generated messages: the duplicate search's full load
// (mode 12) and its header-only load (mode 14), on text-only messages and on messages with
// Base64 attachments. Reports MB/s (bytes_per_second) and messages/s (items_per_second).
#include "generated_messages.h"

#include "store/mime_message.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void RunLoads(benchmark::State& state, const GeneratedMessageFiles& files, MimeLoadMode mode)
{
    std::size_t bytes = 0;
    std::size_t messages = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < files.Paths().size(); ++i)
        {
            CMimeMessage message;
            if (!message.LoadFromFile(files.Paths()[i], files.PartsFolder(), 0, 0, mode))
                state.SkipWithError("load failed");
            for (const auto& file : message.attachments)
                ::unlink(WideToNarrow(file.path, 65001, 65001).c_str());
            benchmark::DoNotOptimize(message.plainText.data());
            bytes += files.Bytes()[i];
            ++messages;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
}

void BM_LoadTextOnly(benchmark::State& state)
{
    GeneratedMessageFiles files(false);
    RunLoads(state, files, static_cast<MimeLoadMode>(state.range(0)));
}
BENCHMARK(BM_LoadTextOnly)->Arg(MimeLoadScan)->Arg(MimeLoadHeaders);

void BM_LoadWithAttachments(benchmark::State& state)
{
    GeneratedMessageFiles files(true);
    RunLoads(state, files, static_cast<MimeLoadMode>(state.range(0)));
}
BENCHMARK(BM_LoadWithAttachments)->Arg(MimeLoadScan)->Arg(MimeLoadHeaders);

// One message written to a file of a folder of its own, both removed afterwards.
struct CBenchMessageFile
{
    CBenchMessageFile(const std::string& name, const std::string& text)
        : folder("/tmp/prvx-mime-bench-" + name + "-" + std::to_string(::getpid())), path(folder + "/" + name + ".eml")
    {
        ::mkdir(folder.c_str(), 0700);
        std::ofstream(path, std::ios::binary) << text;
    }
    ~CBenchMessageFile()
    {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    CBenchMessageFile(const CBenchMessageFile&) = delete;
    CBenchMessageFile& operator=(const CBenchMessageFile&) = delete;
    std::u16string Path() const { return NarrowToWide(path, 65001, 65001); }
    std::u16string Folder() const { return NarrowToWide(folder, 65001, 65001); }

    std::string folder;
    std::string path;
};

// One message of n parts that all have the same name, half of them message/rfc822 parts: the
// load saves every part under a name of its own, with the engine's read options. Time per
// load should grow linearly with n.
void BM_LoadManySameNamedParts(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::string text = "From: a@b.c\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    for (int i = 0; i < count; ++i)
    {
        if (i % 2 == 0)
            text += "--B\r\nContent-Type: application/octet-stream; name=\"a.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "eDEyMzQ=\r\n";
        else
            text += "--B\r\nContent-Type: message/rfc822\r\n\r\nSubject: m\r\n\r\nbody\r\n";
    }
    text += "--B--\r\n";
    const std::string folder = "/tmp/prvx-mime-bench-many-" + std::to_string(::getpid());
    const std::string parts = folder + "/parts";
    ::mkdir(folder.c_str(), 0700);
    ::mkdir(parts.c_str(), 0700);
    const std::string path = folder + "/many.eml";
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state)
    {
        CMimeMessage message;
        if (!message.LoadFromFile(NarrowToWide(path, 65001, 65001), NarrowToWide(parts, 65001, 65001), 0, 0, MimeLoadScan,
                                  kMimeReadPlainRecords | kMimeReadKeepSavedContents))
            state.SkipWithError("load failed");
        for (const auto& file : message.attachments)
            ::unlink(WideToNarrow(file.path, 65001, 65001).c_str());
    }
    ::unlink(path.c_str());
    ::rmdir(parts.c_str());
    ::rmdir(folder.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(count);
}
BENCHMARK(BM_LoadManySameNamedParts)->ArgName("parts")->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// One message of n header fields whose names agree in every byte the field map's hash samples
// (every third of 20), so that all of them share one bucket: time per load should grow linearly
// with n, as for any other n fields.
void BM_LoadManyCollidingFieldNames(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        std::string name(20, '_');
        for (int p = 1, v = i; v > 0; ++p)
        {
            if (p % 3 != 0)
            {
                name[static_cast<std::size_t>(p)] = static_cast<char>('a' + v % 26);
                v /= 26;
            }
        }
        text += "X" + name.substr(1) + ": v\r\n";
    }
    text += "Subject: s\r\n\r\nbody\r\n";
    const CBenchMessageFile file("fields", text);
    for (auto _ : state)
    {
        CMimeMessage message;
        if (!message.LoadFromFile(file.Path(), file.Folder(), 0, 0, MimeLoadScan,
                                  kMimeReadPlainRecords | kMimeReadPartsInMemory))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(message.headerMap.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(count);
}
BENCHMARK(BM_LoadManyCollidingFieldNames)->ArgName("fields")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

// One HTML message of n inline pictures (parts), each referred to once by "cid:" (every other one with
// %-escapes), loaded as the preview loads it, its post-parse steps pointing each reference at its
// saved part: time per load should grow linearly with n.
void BM_LoadForDisplayManyCidImages(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::string html = "<html><body>";
    std::string parts;
    for (int i = 0; i < count; ++i)
    {
        const std::string id = "img" + std::to_string(i) + "@example.com";
        html += i % 2 == 0 ? "<img src=\"cid:" + id + "\">" : "<img src=\"cid:img" + std::to_string(i) + "%40example.com\">";
        parts += "--R\r\nContent-Type: image/png; name=\"p" + std::to_string(i) +
                 ".png\"\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <" + id + ">\r\n\r\niVBORw0KGgo=\r\n";
    }
    html += "</body></html>";
    const std::string text = "From: a@b.c\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
                             "--R\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                             html + "\r\n" + parts + "--R--\r\n";
    const CBenchMessageFile file("cid", text);
    for (auto _ : state)
    {
        CMimeMessage message;
        if (!message.LoadFromFile(file.Path(), file.Folder(), 0, 0, MimeLoadDisplay,
                                  kMimeReadPlainRecords | kMimeReadPartsInMemory))
            state.SkipWithError("load failed");
        if (message.embedded.size() + message.attachments.size() != static_cast<std::size_t>(count))
            state.SkipWithError("a picture was lost");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(count);
}
BENCHMARK(BM_LoadForDisplayManyCidImages)->ArgName("parts")->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
