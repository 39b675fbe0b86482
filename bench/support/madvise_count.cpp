// Preloaded into a program a benchmark runs (LD_PRELOAD): counts the program's madvise calls
// (the allocator's hand-backs of freed pages, each of which makes every processor the program ran
// on flush its address cache, and whose pages fault in again when used anew) and the bytes they
// name, and writes "calls bytes" to the file named by PRVX_MADVISE_COUNT when the program ends.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<unsigned long long> g_calls{0};
std::atomic<unsigned long long> g_bytes{0};

__attribute__((destructor)) void WriteCounts()
{
    const char* path = std::getenv("PRVX_MADVISE_COUNT");
    if (path == nullptr)
        return;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%llu %llu\n", g_calls.load(), g_bytes.load());
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (length > 0 && ::write(fd, text, static_cast<size_t>(length)) < 0)
        std::perror("madvise_count");
    ::close(fd);
}

} // namespace

extern "C" int madvise(void* address, size_t length, int advice)
{
    g_calls.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(length, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_madvise, address, length, advice));
}
