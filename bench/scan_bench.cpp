// The whole scan, as prvx-scan runs it, over stores of 10,000 and 100,000 generated messages
// (about one in ten a copy of another, in the same folder or another), for the Standard method
// with default settings and for the Light method without attachments. Each run is a child
// process; reported: messages and megabytes per second, the child's peak memory and that memory
// per message kept for comparison, and the share of the scan time spent on comparison keys
// against the rest of the per-message work (store properties, settings writes, progress, ...).
// The stores are made once per size in a temporary folder and removed at the end; each scan runs
// once before it is timed, so the file cache is warm.
#include "tests/support/file_text.h"
#include "tests/support/run_program.h"
#include "tests/support/xorshift_random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFolderSize = 10000;  // messages per store folder

// One run of a program: exit code, standard output and error, wall time and peak memory.
struct STR_CHILD_RUN {
    int exitCode = -1;
    std::string output;
    std::string errors;
    double seconds = 0;
    long peakKB = 0;
};

STR_CHILD_RUN RunChild(const std::string& program, const std::vector<std::string>& arguments)
{
    STR_CHILD_RUN run;
    char outName[] = "/tmp/prvx-bench-out-XXXXXX";
    char errName[] = "/tmp/prvx-bench-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    if (outFd < 0 || errFd < 0)
        return run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ExecProgram(program, arguments);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKB = usage.ru_maxrss;
    run.output = ReadFile(outName);
    run.errors = ReadFile(errName);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

// The generated stores are the same from run to run.
constexpr uint32_t kBenchSeed = 0x9E3779B9u;

const char* const kWords[] = {"report", "meeting", "figures", "project", "schedule", "review", "budget", "draft",
                              "invoice", "order", "delivery", "team", "holiday", "update", "minutes", "plan",
                              "release", "customer", "server", "backup", "question", "answer", "tomorrow", "week"};

std::string Words(CXorShiftRandom& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i != 0)
            text += ' ';
        text += kWords[random.Below(sizeof kWords / sizeof kWords[0])];
    }
    return text;
}

std::string Base64Lines(CXorShiftRandom& random, int bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (int i = 0; i < bytes * 4 / 3; ++i) {
        text += kAlphabet[random.Below(64)];
        if (i % 76 == 75)
            text += "\r\n";
    }
    return text + "\r\n";
}

// One message of about 2 to 6 KB: two relays, the usual headers, a plain or an alternative
// body, and one message in five with an attachment.
std::string MakeMessage(CXorShiftRandom& random, int number)
{
    const std::string date = "Mon, " + std::to_string(1 + number % 28) + " Mar 2021 " +
                             std::to_string(10 + number % 12) + ":" + std::to_string(10 + number % 50) + ":00 +0000";
    std::string text = "Received: from relay" + std::to_string(random.Below(9)) +
                       ".example.net (relay.example.net [192.0.2.7])\r\n\tby mx.example.com with ESMTP id " +
                       std::to_string(random.Next()) + ";\r\n\t" + date + "\r\n";
    text += "Received: from smtp.example.org by relay.example.net; " + date + "\r\n";
    text += "From: Sender " + std::to_string(random.Below(300)) + " <sender" + std::to_string(random.Below(300)) +
            "@example.org>\r\n";
    text += "To: Demo User <demo.user@example.com>\r\n";
    text += "Subject: " + Words(random, 3 + static_cast<int>(random.Below(5))) + "\r\n";
    text += "Date: " + date + "\r\n";
    text += "Message-ID: <" + std::to_string(number) + "." + std::to_string(random.Next()) + "@bench.example.com>\r\n";
    text += "MIME-Version: 1.0\r\n";
    std::string body;
    const int paragraphs = 3 + static_cast<int>(random.Below(8));
    for (int i = 0; i < paragraphs; ++i)
        body += Words(random, 20 + static_cast<int>(random.Below(30))) + ".\r\n\r\n";
    const uint32_t kind = random.Below(10);
    const std::string boundary = "----=_Bench_" + std::to_string(number);
    if (kind < 5) {
        text += "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + body;
    } else if (kind < 8) {
        text += "Content-Type: multipart/alternative;\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
        text += "--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n" + body;
        text += "--" + boundary + "\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n<html><body><p>" + body +
                "</p></body></html>\r\n";
        text += "--" + boundary + "--\r\n";
    } else {
        text += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
        text += "--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n" + body;
        text += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"data" + std::to_string(number) +
                ".bin\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"data" +
                std::to_string(number) + ".bin\"\r\n\r\n" + Base64Lines(random, 1024 + static_cast<int>(random.Below(3072)));
        text += "--" + boundary + "--\r\n";
    }
    return text;
}

// A store of the given number of messages under a platform root in a temporary folder.
class CBenchStore {
public:
    explicit CBenchStore(int messages) : m_messages(messages)
    {
        char pattern[] = "/tmp/prvx-scan-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        CXorShiftRandom random(kBenchSeed);
        std::vector<fs::path> made;
        const int folders = (messages + kFolderSize - 1) / kFolderSize;
        std::vector<std::string> arguments{m_folder + "/root"};
        for (int f = 0; f < folders; ++f) {
            const std::string name = "Bench" + std::to_string(f + 1);
            const fs::path directory = fs::path(m_folder) / "source" / name;
            fs::create_directories(directory);
            arguments.push_back("--import");
            arguments.push_back(name + "=" + directory.string());
            m_folderNames.push_back(name);
            for (int i = 0; i < kFolderSize && f * kFolderSize + i < messages; ++i) {
                const int number = f * kFolderSize + i;
                // One in ten is a copy of an earlier message of this folder or of another.
                std::string text;
                if (number > 100 && random.Below(10) == 0) {
                    text = ReadFile(made[random.Below(static_cast<uint32_t>(made.size()))].string());
                } else {
                    text = MakeMessage(random, number);
                }
                char fileName[32];
                std::snprintf(fileName, sizeof fileName, "m%07d.eml", number);
                WriteFile((directory / fileName).string(), text);
                m_bytes += text.size();
                made.push_back(directory / fileName);
            }
        }
        const STR_CHILD_RUN demo = RunChild(BuiltToolPath("prvx-demo"), arguments);
        m_ready = demo.exitCode == 0;
        std::error_code error;
        fs::remove_all(fs::path(m_folder) / "source", error);
    }
    ~CBenchStore()
    {
        // PRVX_BENCH_KEEP keeps the store for a closer look (its folder is named on standard error).
        if (std::getenv("PRVX_BENCH_KEEP") != nullptr) {
            std::fprintf(stderr, "kept the store of %d messages in %s\n", m_messages, m_folder.c_str());
            return;
        }
        std::error_code error;
        if (!m_folder.empty())
            fs::remove_all(m_folder, error);
    }

    bool m_ready = false;
    int m_messages;
    uint64_t m_bytes = 0;
    std::string m_folder;
    std::vector<std::string> m_folderNames;
};

CBenchStore& Store(int messages)
{
    static std::map<int, std::unique_ptr<CBenchStore>> stores;
    std::unique_ptr<CBenchStore>& store = stores[messages];
    if (!store)
        store = std::make_unique<CBenchStore>(messages);
    return *store;
}

// A number after "name " up to the next blank, in milliseconds or a count.
double ProfileFigure(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name + " ");
    return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + name.size() + 1);
}

double SummaryFigure(const std::string& text, const std::string& name)
{
    const size_t at = text.find("\n" + name + ": ");
    return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + name.size() + 3);
}

void ScanStore(benchmark::State& state, const std::vector<std::string>& settings)
{
    CBenchStore& store = Store(static_cast<int>(state.range(0)));
    if (!store.m_ready) {
        state.SkipWithError("the store could not be made");
        return;
    }
    std::vector<std::string> arguments{"--root", store.m_folder + "/root", "--action", "display", "--profile"};
    for (const std::string& name : store.m_folderNames) {
        arguments.push_back("--folder");
        arguments.push_back(name);
    }
    for (const std::string& setting : settings) {
        arguments.push_back("--set");
        arguments.push_back(setting);
    }
    // The memory of a scan that keeps next to nothing: the program's own.
    static long baselineKB = -1;
    if (baselineKB < 0)
        baselineKB = static_cast<long>(ProfileFigure(
            RunChild(BuiltToolPath("prvx-scan"), {"--root", store.m_folder + "/root", "--folder", "Drafts", "--profile"})
                .errors,
            "memory"));
    RunChild(BuiltToolPath("prvx-scan"), arguments);  // warms the file cache
    STR_CHILD_RUN run;
    for (auto _ : state) {
        run = RunChild(BuiltToolPath("prvx-scan"), arguments);
        if (run.exitCode != 0) {
            state.SkipWithError(("prvx-scan failed: " + run.errors).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    const double scanned = SummaryFigure(run.output, "Messages scanned");
    const double keyMs = ProfileFigure(run.errors, "keys");
    const double totalMs = ProfileFigure(run.errors, "total");
    const size_t keyedAt = run.errors.find(" keyed)");
    const size_t open = run.errors.rfind('(', keyedAt);
    const double keyed = keyedAt == std::string::npos || open == std::string::npos
                             ? 0.0 : std::atof(run.errors.c_str() + open + 1);
    const double peakKB = ProfileFigure(run.errors, "memory");
    // The throttle waits while other programs load the processors; they are shown apart.
    const double waits = ProfileFigure(run.errors, "waits") / 1000.0;
    state.counters["messages/s"] = scanned / run.seconds;
    state.counters["messages/s_unthrottled"] = scanned / (run.seconds - waits);
    state.counters["MB/s"] = static_cast<double>(store.m_bytes) / 1e6 / run.seconds;
    state.counters["peak_KB"] = peakKB;
    state.counters["baseline_KB"] = static_cast<double>(baselineKB);
    state.counters["kept"] = keyed;
    state.counters["B/kept_msg"] = keyed > 0 ? (peakKB - static_cast<double>(baselineKB)) * 1024.0 / keyed : 0.0;
    state.counters["throttle_ms"] = waits * 1000.0;
    state.counters["duplicates"] = SummaryFigure(run.output, "Duplicates");
    state.counters["key_ms"] = keyMs;
    state.counters["rest_ms"] = totalMs - keyMs;
    state.counters["props_ms"] = ProfileFigure(run.errors, "properties");
    state.counters["settings_ms"] = ProfileFigure(run.errors, "writes");
    state.counters["after_ms"] = ProfileFigure(run.errors, "steps");
}

void BM_ScanStandardDefaults(benchmark::State& state)
{
    ScanStore(state, {});
}

void BM_ScanLightHeadersOnly(benchmark::State& state)
{
    ScanStore(state, {"Settings/Method=1", "Settings/AttachmentsCompare=3"});
}

BENCHMARK(BM_ScanStandardDefaults)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLightHeadersOnly)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
