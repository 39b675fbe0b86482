// The allocator policy of the benchmarks keeps the memory it freed: a block asked for again a
// while after the last one went is handed out from pages already in memory, not from pages that
// must be faulted in one by one (what a split of a line of megabytes would otherwise pay on every
// Enter).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

long PageFaultsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Fills a new block of the size, as a text copied into it would.
std::unique_ptr<char[]> FilledBlock(size_t size)
{
    std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 'x', size);
    return block;
}

TEST(AllocatorPolicy, MemoryFreedAWhileAgoIsReusedWithoutFaultingItsPagesIn)
{
#if !PRVX_ALLOCATOR_POLICY
    GTEST_SKIP() << "this build keeps the C library's allocator";
#endif
    const struct {
        size_t size;
        int pauseMs;   // between freeing a block and asking for the next one
    } cases[] = {
        {1 << 20, 100},
        {2 << 20, 100},
        {8 << 20, 300},
        {64 << 20, 100},   // more than the allocator's segments hold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        FilledBlock(c.size).reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        // Other work takes and frees blocks in the meantime.
        for (const size_t other : {size_t{64}, size_t{4096}, size_t{256} << 10, size_t{16} << 20})
            FilledBlock(other).reset();
        const long before = PageFaultsSoFar();
        const std::unique_ptr<char[]> again = FilledBlock(c.size);
        const long pages = static_cast<long>(c.size / 4096);
        EXPECT_LT(PageFaultsSoFar() - before, pages / 8) << "of " << pages << " pages";
    }
}

} // namespace
