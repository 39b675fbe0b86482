// The import of a collection of message files into a new demo store (prvx-demo ROOT --import
// NAME=DIR, the README's way to scan one's own messages), as a child process: collections of
// 2,000 and 4,000 messages of 32 to 96 KB each (about 128 and 256 MB), with one of 4 MB among
// them. Reported beside the time: the child's peak memory (peak_KB), the collection's bytes
// (collection_KB) and the largest message (largest_KB). An import holds one message at a time:
// its peak stays the same whatever the collection's size, a little above the program's own
// (baseline_KB: a demo store made without an import).
#include "bench/support/child_run.h"
#include "tests/support/xorshift_random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A message of about the given size: headers, then lines of text.
std::string Message(CXorShiftRandom& random, int number, size_t bytes)
{
    std::string text = "From: Sender " + std::to_string(random.Below(500)) + " <s@example.org>\r\n";
    text += "To: user@example.com\r\nSubject: Message " + std::to_string(number) + "\r\n";
    text += "Message-ID: <" + std::to_string(number) + "." + std::to_string(random.Next()) + "@import.example>\r\n";
    text += "Date: Mon, 3 May 2021 10:00:00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    while (text.size() < bytes) {
        for (int i = 0; i < 70; ++i)
            text += static_cast<char>('a' + random.Below(26));
        text += "\r\n";
    }
    return text;
}

class CCollection {
public:
    explicit CCollection(int messages)
    {
        char pattern[] = "/tmp/prvx-import-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        fs::create_directories(m_folder + "/messages");
        CXorShiftRandom random(0x5EED1234u + static_cast<uint32_t>(messages));
        for (int i = 0; i < messages; ++i) {
            const size_t size = i == messages / 2 ? size_t{4} << 20 : 32768 + random.Below(65536);
            const std::string text = Message(random, i, size);
            char name[32];
            std::snprintf(name, sizeof name, "/m%06d.eml", i);
            WriteFile(m_folder + "/messages" + name, text);
            m_bytes += text.size();
            m_largest = std::max(m_largest, text.size());
        }
    }
    ~CCollection()
    {
        std::error_code error;
        if (!m_folder.empty())
            fs::remove_all(m_folder, error);
    }
    CCollection(const CCollection&) = delete;
    CCollection& operator=(const CCollection&) = delete;

    std::string m_folder;
    size_t m_bytes = 0;
    size_t m_largest = 0;
};

void BM_ImportCollection(benchmark::State& state)
{
    const CCollection collection(static_cast<int>(state.range(0)));
    if (collection.m_folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string demo = BuiltToolPath("prvx-demo");
    const STR_CHILD_RUN baseline = RunChild(demo, {collection.m_folder + "/baseline"});
    STR_CHILD_RUN run;
    int round = 0;
    for (auto _ : state) {
        const std::string root = collection.m_folder + "/root" + std::to_string(round++);
        run = RunChild(demo, {root, "--import", "Mail=" + collection.m_folder + "/messages"});
        if (run.exitCode != 0) {
            state.SkipWithError(("prvx-demo failed: " + run.errors).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        std::error_code error;
        fs::remove_all(root, error);
    }
    state.counters["peak_KB"] = static_cast<double>(run.peakKB);
    state.counters["baseline_KB"] = static_cast<double>(baseline.peakKB);
    state.counters["collection_KB"] = static_cast<double>(collection.m_bytes) / 1024.0;
    state.counters["largest_KB"] = static_cast<double>(collection.m_largest) / 1024.0;
}
BENCHMARK(BM_ImportCollection)
    ->ArgName("messages")
    ->Arg(2000)
    ->Arg(4000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
