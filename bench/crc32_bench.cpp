// Throughput of the CRC-32 of the comparison key: a 64 MB buffer, a 64 MB wide text (low
// bytes only) and a 64 MB file read in 4096-byte blocks.
#include "text/crc32.h"

#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// 64 MiB, that is 64 × 1,048,576 = 67,108,864 bytes.
constexpr size_t kSize = size_t{64} << 20;

std::string RandomBytes(size_t size)
{
    // The fixed seed makes every run hash the same bytes. Each draw fills 8 bytes, so a size that
    // is not a multiple of 8 would leave zeros at the tail; both sizes used here are multiples of
    // 8.
    std::mt19937_64 random(42);
    std::string bytes(size, '\0');
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = random();
        std::memcpy(&bytes[i], &v, 8);
    }
    return bytes;
}

void BM_Crc32Buffer(benchmark::State& state)
{
    const std::string bytes = RandomBytes(kSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(CCrc32Static::CrcOfBytes(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_Crc32Buffer)->Unit(benchmark::kMillisecond);

void BM_Crc32WideText(benchmark::State& state)
{
    const std::string bytes = RandomBytes(kSize / 2);
    std::u16string text(bytes.size(), u'a');
    // Setting 0x0100 keeps every unit nonzero, since the function gets only the c_str() pointer
    // and no length.
    for (size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<char16_t>(0x0100 | static_cast<uint8_t>(bytes[i]));
    CCrc32Static crc32;
    for (auto _ : state) {
        uint32_t crc = 0;
        crc32.CrcOfWideText(text.c_str(), crc);
        benchmark::DoNotOptimize(crc);
    }
    // The rate counts one byte per unit, for 33,554,432 units in all, rather than the two bytes
    // each unit takes in memory.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Crc32WideText)->Unit(benchmark::kMillisecond);

void BM_Crc32File(benchmark::State& state)
{
    const ScratchFolder folder;
    // The file is written once, before the timed loop, so each iteration reads the same 64 MiB
    // file again.
    folder.Write("random", RandomBytes(kSize));
    const std::u16string widePath = folder.Text("random");
    CCrc32Static crc32;
    for (auto _ : state) {
        uint32_t crc = 0;
        benchmark::DoNotOptimize(crc32.CrcOfFile(widePath, crc, 0, 100));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_Crc32File)->Unit(benchmark::kMillisecond);

} // namespace
