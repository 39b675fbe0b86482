// The whole scan, as prvx-scan runs it, over stores of generated messages, for the Standard
// method with default settings and for the Light method without attachments. Two corpora: small
// messages of 2 to 6 KB (about one in ten a copy of another, in the same folder or another), at
// 10,000, 20,000 and 100,000 messages; and mail as a real store holds it (realistic_messages.h: a
// long tail of sizes, attachments, charsets, three kinds of copies), at 10,000 and 20,000 messages.
// PRVX_BENCH_SIZES=n,n,... runs the given sizes of both corpora instead; PRVX_BENCH_CORPUS=small or
// realistic keeps one of them (for the growth from 10,000 to 1,000,000 messages: the time per
// message, scan_cpu_us/msg, stays flat, and B/kept_msg tells the memory per kept message).
// Each run is a child process; reported: messages and megabytes per second, the child's peak
// memory and that memory per message kept for comparison, and the share of the scan time spent on
// comparison keys against the rest of the per-message work (opening the message files, store
// properties, settings writes, progress, ...), and the allocator's hand-backs of freed pages
// while the scan ran (madvise/msg, purged_KB/msg; counted by a library preloaded into the scan,
// support/madvise_count.cpp). Where GMime is found at build time, the same run also times a reference: GMime
// parsing the same files (open, parse, decode every part and the header values) in this process,
// and reports the scan's time as a ratio to it. The ratio is of processor time (user and system,
// the scan's whole process against the reference's loop): on a busy machine the wall time holds
// other programs' turns and the throttle's waits. The benchmark runs on one processor (its children
// too): the one given in PRVX_BENCH_CPU, or the last one it may use.
// The stores are made once per size in a temporary folder and removed at the end; each scan runs
// once before it is timed, so the file cache is warm, and then a few times (PRVX_BENCH_REPEATS,
// 3 by default), as does the reference: each reports its run of least processor time. BM_WholeProcessAgainstGMime times whole
// processes instead, wall time: prvx-scan against the GMime reference program gmime_parse (built
// beside the benchmark) on the 10,000 small messages. BM_DeleteDuplicates deletes every duplicate
// of a realistic store of 20,000 and of 40,000 messages in two folders, each made anew (see there).
#include "bench/realistic_messages.h"
#include "bench/support/child_run.h"
#include "tests/support/xorshift_random.h"

#include <benchmark/benchmark.h>

#ifdef PRVX_HAVE_GMIME
#include "reference/gmime_reference.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFolderSize = 10000;  // messages per store folder, unless a store is made otherwise

// The madvise calls of a run and the bytes they named (bench/support/madvise_count.cpp).
struct STR_MADVISE_COUNT {
    unsigned long long calls = 0;
    unsigned long long bytes = 0;
};

// A run of a program with its madvise calls counted.
STR_CHILD_RUN RunCounted(const std::string& program, const std::vector<std::string>& arguments, STR_MADVISE_COUNT& count)
{
    count = STR_MADVISE_COUNT();
#ifdef PRVX_MADVISE_COUNT_LIBRARY
    char countName[] = "/tmp/prvx-bench-madvise-XXXXXX";
    const int countFd = ::mkstemp(countName);
    if (countFd < 0)
        return RunChild(program, arguments);
    ::close(countFd);
    STR_CHILD_RUN run =
        RunChild(program, arguments, {{"LD_PRELOAD", PRVX_MADVISE_COUNT_LIBRARY}, {"PRVX_MADVISE_COUNT", countName}});
    const std::string counted = ReadFile(countName);
    ::unlink(countName);
    if (std::sscanf(counted.c_str(), "%llu %llu", &count.calls, &count.bytes) != 2)
        count = STR_MADVISE_COUNT();
    return run;
#else
    return RunChild(program, arguments);
#endif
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

enum BenchCorpus { kSmallMessages = 0, kRealisticMail = 1 };

// A message of the realistic corpus: about one in ten an exact copy of an earlier one, one in ten
// a copy with one more Received line, one in ten a near copy.
std::string RealisticMessage(CXorShiftRandom& random, int number, const std::vector<fs::path>& made)
{
    const uint32_t roll = random.Below(10);
    if (number > 100 && roll < 3) {
        const std::string original = ReadFile(made[random.Below(static_cast<uint32_t>(made.size()))].string());
        const realistic_mail::CopyKind kind = roll == 0   ? realistic_mail::CopyKind::Exact
                                              : roll == 1 ? realistic_mail::CopyKind::ExtraReceived
                                                          : realistic_mail::CopyKind::Near;
        return realistic_mail::MakeCopy(random, original, kind, number);
    }
    return realistic_mail::MakeRealisticMessage(random, number);
}

// A store of the given number of messages under a platform root in a temporary folder.
class CBenchStore {
public:
    CBenchStore(int messages, int corpus, int folderSize = kFolderSize) : m_messages(messages)
    {
        char pattern[] = "/tmp/prvx-scan-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        CXorShiftRandom random(kBenchSeed);
        std::vector<fs::path> made;
        const int folders = (messages + folderSize - 1) / folderSize;
        std::vector<std::string> arguments{m_folder + "/root"};
        for (int f = 0; f < folders; ++f) {
            const std::string name = "Bench" + std::to_string(f + 1);
            const fs::path directory = fs::path(m_folder) / "source" / name;
            fs::create_directories(directory);
            arguments.push_back("--import");
            arguments.push_back(name + "=" + directory.string());
            m_folderNames.push_back(name);
            for (int i = 0; i < folderSize && f * folderSize + i < messages; ++i) {
                const int number = f * folderSize + i;
                // One in ten is a copy of an earlier message of this folder or of another.
                std::string text;
                if (corpus == kRealisticMail) {
                    text = RealisticMessage(random, number, made);
                } else if (number > 100 && random.Below(10) == 0) {
                    text = ReadFile(made[random.Below(static_cast<uint32_t>(made.size()))].string());
                } else {
                    text = MakeMessage(random, number);
                }
                char fileName[32];
                std::snprintf(fileName, sizeof fileName, "m%07d.eml", number);
                WriteFile((directory / fileName).string(), text);
                m_bytes += text.size();
                m_sizes.push_back(text.size());
                made.push_back(directory / fileName);
            }
        }
        const STR_CHILD_RUN demo = RunChild(BuiltToolPath("prvx-demo"), arguments);
        std::error_code error;
        m_ready = demo.exitCode == 0;
        // The store's copies of the files, for the reference parse.
        for (fs::recursive_directory_iterator it(fs::path(m_folder) / "root", error), end; !error && it != end;
             it.increment(error))
            if (it->path().extension() == ".eml" && it->path().parent_path().filename().string().rfind("Bench", 0) == 0)
                m_files.push_back(it->path().string());
        std::sort(m_files.begin(), m_files.end());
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
    std::vector<std::size_t> m_sizes;
    std::vector<std::string> m_files;
    double m_referenceSeconds = -1; // GMime's parse of m_files; 0 without GMime
    std::string m_folder;
    std::vector<std::string> m_folderNames;
};

// The store of the size and corpus, made on first use. The programs run on it keep their data
// folder (settings, breadcrumb) beside it, apart from other programs' running at the same time.
CBenchStore& Store(int messages, int corpus)
{
    static std::map<std::pair<int, int>, std::unique_ptr<CBenchStore>> stores;
    std::unique_ptr<CBenchStore>& store = stores[{messages, corpus}];
    if (!store)
        store = std::make_unique<CBenchStore>(messages, corpus);
    if (!store->m_folder.empty())
        ::setenv("XDG_DATA_HOME", (store->m_folder + "/data").c_str(), 1);
    return *store;
}

// How many times a scan and the reference run for one figure: PRVX_BENCH_REPEATS, or 3.
int Repeats()
{
    const char* given = std::getenv("PRVX_BENCH_REPEATS");
    const int repeats = given != nullptr ? std::atoi(given) : 3;
    return repeats > 0 ? repeats : 1;
}

// This process and its children on one processor: PRVX_BENCH_CPU, or the last one allowed.
void PinToOneProcessor()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    int cpu = -1;
    if (const char* chosen = std::getenv("PRVX_BENCH_CPU"))
        cpu = std::atoi(chosen);
    else
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &allowed))
                cpu = i;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (cpu < 0 || ::sched_setaffinity(0, sizeof one, &one) != 0)
        std::fprintf(stderr, "scan_bench: cannot run on processor %d alone\n", cpu);
}

#ifdef PRVX_HAVE_GMIME
// GMime's parse of every file: open, parse, decode the header values the scan reads and every part.
double ReferenceParseSeconds(const std::vector<std::string>& files, std::size_t& decoded)
{
    static const bool initialised = (g_mime_init(), true);
    (void)initialised;
    timespec started{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &started);
    for (const std::string& path : files)
        decoded += gmime_reference::ParseFile(path);
    timespec ended{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ended);
    return static_cast<double>(ended.tv_sec - started.tv_sec) + static_cast<double>(ended.tv_nsec - started.tv_nsec) / 1e9;
}
#endif

// The reference time of the store's files: the least of a few runs (after one that warms the
// cache), measured once per store.
double ReferenceSeconds(CBenchStore& store)
{
#ifdef PRVX_HAVE_GMIME
    if (store.m_referenceSeconds < 0) {
        std::size_t decoded = 0;
        ReferenceParseSeconds(store.m_files, decoded);
        for (int turn = 0; turn < Repeats(); ++turn) {
            const double seconds = ReferenceParseSeconds(store.m_files, decoded);
            if (turn == 0 || seconds < store.m_referenceSeconds)
                store.m_referenceSeconds = seconds;
        }
    }
    return store.m_referenceSeconds;
#else
    (void)store;
    return 0;
#endif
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
    PinToOneProcessor();
    CBenchStore& store = Store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!store.m_ready) {
        state.SkipWithError("the store could not be made");
        return;
    }
    std::vector<std::string> arguments{"--root", store.m_folder + "/root", "--action", "display", "--profile"};
    // PRVX_BENCH_UNTHROTTLED: no pauses for the machine's load (a million messages on a busy
    // machine would otherwise wait for hours); the processor time is the same either way.
    if (std::getenv("PRVX_BENCH_UNTHROTTLED") != nullptr)
        arguments.push_back("--unthrottled");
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
    // Warms the file cache; a store of a million messages was just written and is warm already.
    if (store.m_messages < 500000)
        RunChild(BuiltToolPath("prvx-scan"), arguments);
    // The run that cost the least processor time of a few stands for the scan: on a shared
    // machine the others hold other programs' cache and memory traffic.
    STR_CHILD_RUN run;
    STR_MADVISE_COUNT purges;
    for (auto _ : state) {
        for (int turn = 0; turn < Repeats(); ++turn) {
            STR_MADVISE_COUNT counted;
            STR_CHILD_RUN next = RunCounted(BuiltToolPath("prvx-scan"), arguments, counted);
            if (next.exitCode != 0) {
                state.SkipWithError(("prvx-scan failed: " + next.errors).c_str());
                return;
            }
            if (turn == 0 || next.cpuSeconds < run.cpuSeconds) {
                run = std::move(next);
                purges = counted;
            }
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
    state.counters["open_ms"] = ProfileFigure(run.errors, "opening");
    state.counters["settings_ms"] = ProfileFigure(run.errors, "writes");
    state.counters["after_ms"] = ProfileFigure(run.errors, "steps");
    std::vector<std::size_t> sizes = store.m_sizes;
    std::sort(sizes.begin(), sizes.end());
    state.counters["median_B"] = sizes.empty() ? 0.0 : static_cast<double>(sizes[sizes.size() / 2]);
    state.counters["largest_B"] = sizes.empty() ? 0.0 : static_cast<double>(sizes.back());
    const double reference = ReferenceSeconds(store);
    if (reference > 0) {
        state.counters["gmime_cpu_ms"] = reference * 1000.0;
        state.counters["scan_cpu_ms"] = run.cpuSeconds * 1000.0;
        state.counters["ratio"] = run.cpuSeconds / reference;
    }
    state.counters["scan_cpu_us/msg"] = scanned > 0 ? run.cpuSeconds * 1e6 / scanned : 0.0;
    // The allocator's hand-backs of freed pages while the scan ran (each a flush of every
    // processor's address cache, the pages faulted in again when used anew).
    state.counters["madvise/msg"] = scanned > 0 ? static_cast<double>(purges.calls) / scanned : 0.0;
    state.counters["purged_KB/msg"] = scanned > 0 ? static_cast<double>(purges.bytes) / 1024.0 / scanned : 0.0;
}

void BM_ScanStandardDefaults(benchmark::State& state)
{
    ScanStore(state, {});
}

#ifdef PRVX_HAVE_GMIME
// Whole processes side by side: prvx-scan over the store (Standard, default settings) against the
// GMime reference program (bench/reference/gmime_parse) over the same folders, each started as a
// program of its own, so that start-up, loading and ending count for both. Wall time on the one
// processor, the best of five runs each, taken in turns.
void BM_WholeProcessAgainstGMime(benchmark::State& state)
{
    PinToOneProcessor();
    CBenchStore& store = Store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!store.m_ready) {
        state.SkipWithError("the store could not be made");
        return;
    }
    std::vector<std::string> scanArguments{"--root", store.m_folder + "/root", "--action", "display"};
    if (std::getenv("PRVX_BENCH_UNTHROTTLED") != nullptr)
        scanArguments.push_back("--unthrottled");
    std::vector<std::string> referenceArguments;
    for (const std::string& name : store.m_folderNames) {
        scanArguments.push_back("--folder");
        scanArguments.push_back(name);
        referenceArguments.push_back(store.m_folder + "/root/Windows Live Mail/Storage Folders/" + name);
    }
    std::error_code error;
    const std::string reference =
        (fs::read_symlink("/proc/self/exe", error).parent_path() / "gmime_parse").string();
    RunChild(BuiltToolPath("prvx-scan"), scanArguments); // the file cache is warm for both
    double scanBest = 1e9, referenceBest = 1e9;
    for (auto _ : state) {
        for (int turn = 0; turn < 5; ++turn) {
            const STR_CHILD_RUN scan = RunChild(BuiltToolPath("prvx-scan"), scanArguments);
            const STR_CHILD_RUN parse = RunChild(reference, referenceArguments);
            if (scan.exitCode != 0 || parse.exitCode != 0) {
                state.SkipWithError(("a run failed: " + scan.errors + parse.errors).c_str());
                return;
            }
            scanBest = std::min(scanBest, scan.seconds);
            referenceBest = std::min(referenceBest, parse.seconds);
        }
        state.SetIterationTime(scanBest);
    }
    state.counters["scan_wall_ms"] = scanBest * 1000.0;
    state.counters["gmime_wall_ms"] = referenceBest * 1000.0;
    state.counters["ratio"] = scanBest / referenceBest;
}
#endif

// The scan as the program's main dialog runs it, against the scan tool's on the same store: the
// dialog's process (prvx-maindlg-demo on the offscreen platform: start-up, the folder tree, Start
// the Scan over every folder with the default settings, the results window of the display action,
// the end) and prvx-scan's (the same settings and action), processor time of each (the least of a
// few runs). What the dialog adds per message beyond its fixed start-up shows in dialog_extra_ms:
// its event handling, progress, status line and summary while it scans.
void BM_MainDialogScan(benchmark::State& state)
{
    PinToOneProcessor();
    CBenchStore& store = Store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string dialogProgram = BuiltToolPath("prvx-maindlg-demo");
    if (!store.m_ready || !fs::exists(dialogProgram)) {
        state.SkipWithError(store.m_ready ? "prvx-maindlg-demo was not built" : "the store could not be made");
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string picture = store.m_folder + "/dialog.png";
    const std::vector<std::string> dialogArguments{"--root", store.m_folder + "/root", "--check-all", "--scan",
                                                   "--grab", picture};
    const std::vector<std::string> toolArguments{"--root", store.m_folder + "/root", "--action", "display",
                                                 "--unthrottled"};
    RunChild(dialogProgram, dialogArguments); // the file cache is warm for both
    STR_CHILD_RUN dialog, tool;
    for (auto _ : state) {
        for (int turn = 0; turn < Repeats(); ++turn) {
            STR_CHILD_RUN nextDialog = RunChild(dialogProgram, dialogArguments);
            STR_CHILD_RUN nextTool = RunChild(BuiltToolPath("prvx-scan"), toolArguments);
            if (nextDialog.exitCode != 0 || nextTool.exitCode != 0) {
                state.SkipWithError(("a run failed: " + nextDialog.errors + nextTool.errors).c_str());
                return;
            }
            if (turn == 0 || nextDialog.cpuSeconds < dialog.cpuSeconds)
                dialog = std::move(nextDialog);
            if (turn == 0 || nextTool.cpuSeconds < tool.cpuSeconds)
                tool = std::move(nextTool);
        }
        state.SetIterationTime(dialog.seconds);
    }
    state.counters["dialog_cpu_ms"] = dialog.cpuSeconds * 1000.0;
    state.counters["dialog_wall_ms"] = dialog.seconds * 1000.0;
    state.counters["tool_cpu_ms"] = tool.cpuSeconds * 1000.0;
    state.counters["dialog_extra_ms"] = (dialog.cpuSeconds - tool.cpuSeconds) * 1000.0;
}

void BM_ScanLightHeadersOnly(benchmark::State& state)
{
    ScanStore(state, {"Settings/Method=1", "Settings/AttachmentsCompare=3"});
}

// Everything compared within each folder: all header fields by name and content, all attachments
// by name and content, both texts untrimmed. Each message is keyed; this is the scan that costs
// the most per message.
void BM_ScanEverythingCompared(benchmark::State& state)
{
    ScanStore(state, {"Settings/Method=0", "Settings/HeadersCompare=0", "Settings/HeaderCriteria=2",
                      "Settings/AttachmentsCompare=0", "Settings/AttachmentCriteria=2", "Settings/TextPartsCompare=2",
                      "Settings/TrimTextLeading=0", "Settings/TrimTextTrailing=0",
                      "Settings/CrossFoldersComparison=0"});
}

// Sizes and corpora (the store of each is made once, for both methods).
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    std::vector<std::pair<long, long>> runs{{10000, kRealisticMail},
                                            {20000, kRealisticMail},
                                            {10000, kSmallMessages},
                                            {20000, kSmallMessages},
                                            {100000, kSmallMessages}};
    if (const char* sizes = std::getenv("PRVX_BENCH_SIZES")) {
        runs.clear();
        for (const char* at = sizes; *at != 0;) {
            const long size = std::strtol(at, const_cast<char**>(&at), 10);
            if (size > 0) {
                runs.emplace_back(size, kRealisticMail);
                runs.emplace_back(size, kSmallMessages);
            }
            while (*at != 0 && (*at < '0' || *at > '9'))
                ++at;
        }
    }
    if (const char* corpus = std::getenv("PRVX_BENCH_CORPUS")) {
        const long kept = std::strcmp(corpus, "small") == 0 ? kSmallMessages : kRealisticMail;
        std::erase_if(runs, [kept](const std::pair<long, long>& run) { return run.second != kept; });
    }
    benchmark->ArgNames({"messages", "realistic"});
    for (const auto& [size, corpus] : runs)
        benchmark->Args({size, corpus});
}

// Deleting every duplicate of a store through prvx-scan (--action delete, to the trash of the
// store's own data folder), the store made anew for each run: the time of the whole run, which
// is the scan and one move into the trash (with its record) a duplicate. The store's two folders
// grow with it, as a user's do: a deletion's cost must not grow with its folder. Reported: the
// deletions, and the wall and processor time a deletion beyond the scan's own (the same store's
// display scan, run first).
void BM_DeleteDuplicates(benchmark::State& state)
{
    PinToOneProcessor();
    const int messages = static_cast<int>(state.range(0));
    double deleted = 0, deleteMs = 0, deleteCpuMs = 0;
    for (auto _ : state) {
        CBenchStore store(messages, kRealisticMail, messages / 2);
        if (!store.m_ready) {
            state.SkipWithError("the store could not be made");
            return;
        }
        ::setenv("XDG_DATA_HOME", (store.m_folder + "/data").c_str(), 1);
        std::vector<std::string> arguments{"--root", store.m_folder + "/root", "--unthrottled", "--action"};
        for (const std::string& name : store.m_folderNames) {
            arguments.push_back("--folder");
            arguments.push_back(name);
        }
        arguments.insert(arguments.begin() + 4, "display");
        const STR_CHILD_RUN display = RunChild(BuiltToolPath("prvx-scan"), arguments);
        arguments[4] = "delete";
        const STR_CHILD_RUN run = RunChild(BuiltToolPath("prvx-scan"), arguments);
        if (run.exitCode != 0 || display.exitCode != 0) {
            state.SkipWithError(("prvx-scan failed: " + run.errors + display.errors).c_str());
            return;
        }
        deleted = SummaryFigure(run.output, "Deleted");
        deleteMs = (run.seconds - display.seconds) * 1000.0;
        deleteCpuMs = (run.cpuSeconds - display.cpuSeconds) * 1000.0;
        state.SetIterationTime(run.seconds);
    }
    state.counters["deleted"] = deleted;
    state.counters["ms/delete"] = deleted > 0 ? deleteMs / deleted : 0.0;
    state.counters["cpu_ms/delete"] = deleted > 0 ? deleteCpuMs / deleted : 0.0;
}

BENCHMARK(BM_ScanStandardDefaults)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLightHeadersOnly)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEverythingCompared)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainDialogScan)
    ->ArgNames({"messages", "realistic"})
    ->Args({10000, kSmallMessages})
    ->Args({20000, kSmallMessages})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteDuplicates)
    ->ArgNames({"messages"})
    ->Arg(20000)
    ->Arg(40000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#ifdef PRVX_HAVE_GMIME
BENCHMARK(BM_WholeProcessAgainstGMime)
    ->ArgNames({"messages", "realistic"})
    ->Args({10000, kSmallMessages})
    ->Args({20000, kSmallMessages})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace
