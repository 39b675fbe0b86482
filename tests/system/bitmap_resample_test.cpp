/*
 * Tests ResizeBitmapBits, which scales 24-bit pixels in rows padded to BitmapRowBytes, and the
 * weight tables from MakeResampleWeights. Shrinking averages sources and rounds down, while
 * enlarging repeats or blends neighbours. A request is refused with the output untouched if it
 * shrinks one axis while enlarging the other, has zero size, has too short a buffer or needs more
 * memory than the process can get.
 */
#include "system/bitmap_resample.h"
#include "support/sanitizers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A 24-bit buffer whose every byte is given by the function of (x, y, channel).
template <class F>
std::vector<uint8_t> MakeBits(uint16_t w, uint16_t h, F value)
{
    // Every byte starts as 0xEE, so only the row padding keeps that value after the loop.
    std::vector<uint8_t> bits(static_cast<size_t>(BitmapRowBytes(24, w)) * h, 0xEE);
    for (uint16_t y = 0; y < h; ++y)
        for (uint16_t x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) bits[y * BitmapRowBytes(24, w) + x * 3 + k] = static_cast<uint8_t>(value(x, y, k));
    return bits;
}

uint8_t At(const std::vector<uint8_t>& bits, uint16_t w, int x, int y, int k)
{
    return bits[y * BitmapRowBytes(24, w) + x * 3 + k];
}

} // namespace

TEST(BitmapResample, HeaderAndRowSize)
{
    // 5 pixels × 3 bytes = 15, padded to 16, × 3 rows = 48.
    BITMAPINFOHEADER info = MakeBitmapInfo24(5, 3);
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 5);
    EXPECT_EQ(info.biHeight, 3);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biCompression, 0u);
    EXPECT_EQ(info.biSizeImage, 48u);
    EXPECT_EQ(info.biClrUsed, 0u);
}

TEST(BitmapResample, WeightTables)
{
    struct Case { int n, m; bool shrinking; ResampleWeights expected; };
    const Case cases[] = {
        {3, 3, true, {{4096, -1}, {4096, -1}, {4096, -1}}},
        {3, 3, false, {{4096, -1}, {4096, -1}, {4096, -1}}},
        {4, 2, true, {{2048, 0}, {2048, -1}, {2048, 0}, {2048, -1}}},
        {3, 2, true, {{2730, 0}, {1365, 1365}, {2730, -1}}},
        {3, 2, false, {{4096, 0}, {2048, 2048}, {4096, -1}}},
        {2, 1, false, {{4096, 0}, {4096, -1}}},
        {0, 2, true, {}},
        {2, 0, false, {}},
    };
    // Each table has n entries and same-size cases give each 4096. In the 3-to-2 shrink the middle
    // entry is split 1365/1365 while the outer ones get 2730, and a zero size gives an empty
    // table.
    for (const Case& c : cases) EXPECT_EQ(MakeResampleWeights(c.n, c.m, c.shrinking), c.expected) << c.n << "/" << c.m;
}

TEST(BitmapResample, SameSizeKeepsPixels)
{
    auto bits = MakeBits(5, 3, [](int x, int y, int k) { return x * 40 + y * 7 + k; });
    std::vector<uint8_t> out;
    ASSERT_TRUE(ResizeBitmapBits(bits, 5, 3, out, 5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(At(out, 5, x, y, k), At(bits, 5, x, y, k));
}

TEST(BitmapResample, HalvingAveragesRoundingDown)
{
    auto bits = MakeBits(4, 4, [](int x, int y, int k) { return (x * 37 + y * 91 + k * 13) % 256; });
    std::vector<uint8_t> out;
    ASSERT_TRUE(ResizeBitmapBits(bits, 4, 4, out, 2, 2));
    ASSERT_EQ(out.size(), 2u * BitmapRowBytes(24, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = At(bits, 4, 2 * x, 2 * y, k) + At(bits, 4, 2 * x + 1, 2 * y, k) +
                          At(bits, 4, 2 * x, 2 * y + 1, k) + At(bits, 4, 2 * x + 1, 2 * y + 1, k);
                // Each output channel is the 2×2 block's sum divided by 4, rounded down; all-255
                // input stays 255.
                EXPECT_EQ(At(out, 2, x, y, k), sum / 4) << x << "," << y << "," << k;
            }
    auto white = MakeBits(4, 4, [](int, int, int) { return 255; });
    ASSERT_TRUE(ResizeBitmapBits(white, 4, 4, out, 2, 2));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(At(out, 2, 1, 1, k), 255);
}

TEST(BitmapResample, ThreeToTwoLosesOneStep)
{
    // 2730 + 1365 = 4095: a full 255 comes out as 254.
    auto bits = MakeBits(3, 1, [](int, int, int) { return 255; });
    std::vector<uint8_t> out;
    ASSERT_TRUE(ResizeBitmapBits(bits, 3, 1, out, 2, 1));
    for (int x = 0; x < 2; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(At(out, 2, x, 0, k), 254);
    // The same down a column: the straddled middle row goes half into each.
    auto column = MakeBits(1, 3, [](int, int, int) { return 255; });
    ASSERT_TRUE(ResizeBitmapBits(column, 1, 3, out, 1, 2));
    for (int y = 0; y < 2; ++y)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(At(out, 1, 0, y, k), 254);
}

TEST(BitmapResample, EnlargingRepeatsAndBlends)
{
    auto column = MakeBits(1, 2, [](int, int y, int k) { return y * 100 + k; });
    std::vector<uint8_t> out;
    ASSERT_TRUE(ResizeBitmapBits(column, 1, 2, out, 2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(At(out, 2, x, y, k), y * 100 + k);

    auto pair = MakeBits(2, 1, [](int x, int, int) { return x == 0 ? 10 : 200; });
    ASSERT_TRUE(ResizeBitmapBits(pair, 2, 1, out, 3, 1));
    EXPECT_EQ(At(out, 3, 0, 0, 0), 10);
    // 105 is (10 + 200) / 2: the new middle pixel takes half of each neighbour while the ends keep
    // their sources.
    EXPECT_EQ(At(out, 3, 1, 0, 0), 105);
    EXPECT_EQ(At(out, 3, 2, 0, 0), 200);

    // Rows are blended the same way, and a pixel between four sources takes a quarter of each.
    auto rows = MakeBits(1, 2, [](int, int y, int) { return y == 0 ? 10 : 200; });
    ASSERT_TRUE(ResizeBitmapBits(rows, 1, 2, out, 1, 3));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(At(out, 1, 0, 0, k), 10);
        EXPECT_EQ(At(out, 1, 0, 1, k), 105);
        EXPECT_EQ(At(out, 1, 0, 2, k), 200);
    }
    auto corners = MakeBits(2, 2, [](int x, int y, int) { return 40 * x + 80 * y; });
    ASSERT_TRUE(ResizeBitmapBits(corners, 2, 2, out, 3, 3));
    EXPECT_EQ(At(out, 3, 1, 1, 0), (0 + 40 + 80 + 120) / 4);
    // On an edge between two sources the value is their mean, 20 and 40; the centre takes a
    // quarter of all four, 60.
    EXPECT_EQ(At(out, 3, 1, 0, 0), 20);
    EXPECT_EQ(At(out, 3, 0, 1, 0), 40);
    EXPECT_EQ(At(out, 3, 2, 2, 0), 120);

    // Both ways at once: each source pixel becomes a 2 × 2 block.
    auto square = MakeBits(2, 2, [](int x, int y, int) { return 50 * (x + 2 * y) + 1; });
    ASSERT_TRUE(ResizeBitmapBits(square, 2, 2, out, 4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(out, 4, x, y, 1), 50 * (x / 2 + 2 * (y / 2)) + 1);
}

TEST(BitmapResample, RefusedRequests)
{
    auto bits = MakeBits(20, 20, [](int, int, int) { return 1; });
    std::vector<uint8_t> out = {7};
    // Shrinking one axis while enlarging the other is refused, as are a zero size and a width the
    // buffer cannot hold; out keeps its {7} through all four.
    EXPECT_FALSE(ResizeBitmapBits(bits, 20, 20, out, 10, 40));
    EXPECT_FALSE(ResizeBitmapBits(bits, 20, 20, out, 40, 10));
    EXPECT_FALSE(ResizeBitmapBits(bits, 20, 20, out, 0, 10));
    EXPECT_FALSE(ResizeBitmapBits(bits, 21, 20, out, 10, 10)); // buffer too short for the size
    EXPECT_EQ(out, std::vector<uint8_t>{7});
    // Both axes shrinking, or one the same and the other growing, is accepted.
    EXPECT_TRUE(ResizeBitmapBits(bits, 20, 20, out, 7, 13));
    EXPECT_TRUE(ResizeBitmapBits(bits, 20, 20, out, 20, 33));
}

// A size that memory cannot hold is a refused request, not the end of the process. Run in a
// child process whose address space is capped (the sanitizers need theirs whole).
TEST(BitmapResample, ASizeMemoryCannotHoldIsRefused)
{
#if defined(PRVX_ADDRESS_SANITIZER) || defined(PRVX_THREAD_SANITIZER)
    GTEST_SKIP() << "the address space cannot be capped under a sanitizer";
#else
    // The child caps its own address space, so the parent test process keeps all of its memory.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The cap is 4 GiB, while 65535 rows of 196608 bytes (65535 × 3, padded to 4) need about
        // 12.9 GB.
        const rlimit cap{rlim_t{4} << 30, rlim_t{4} << 30};
        if (setrlimit(RLIMIT_AS, &cap) != 0)
            _exit(2);
        const std::vector<uint8_t> pixel = {1, 2, 3, 0};
        std::vector<uint8_t> out = {7};
        const bool resized = ResizeBitmapBits(pixel, 1, 1, out, 65535, 65535);
        // _exit skips the copied test framework's exit handlers. Exit code 0 means refused with
        // out untouched, 2 means the cap could not be set, and 1 means anything else.
        _exit(!resized && out == std::vector<uint8_t>{7} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash, such as an uncaught allocation failure, ends the child by signal rather than by
    // exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
