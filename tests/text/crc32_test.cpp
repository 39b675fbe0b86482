// CRC-32 of texts, buffers and files, and the file-block hooks that run between blocks.
#include "text/crc32.h"

#include "text/block_file_reader.h"
#include "text/file_block_hooks.h"

#include "support/file_permissions.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Copies each byte of the narrow path into one char16_t unit, with no UTF-8 decoding, to give
// CrcOfFile the UTF-16 path it takes.
std::u16string U16(const fs::path& path)
{
    const std::string s = path.string();
    return std::u16string(s.begin(), s.end());
}

// Reference value: zlib's crc32 seeded with 0 returns the finished CRC-32, with the starting
// all-ones value and the final inversion applied inside, so it can be compared directly with the
// finished results of CCrc32Static.
uint32_t ZlibCrc(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Installs counting hooks for one test and puts the defaults back afterwards.
class CountingHooks {
public:
    // The hook lambdas capture this, so the object must stay in place and outlive every CrcOfFile
    // call it watches; each test builds a fresh one so the counts start at zero. load is what
    // sampleLoad reports, and CrcOfFile compares it with the limit it was given.
    explicit CountingHooks(int load)
    {
        FileBlockHooks hooks;
        hooks.pumpEvents = [this] { ++pumps; };
        hooks.sampleLoad = [this, load] {
            ++samples;
            return load;
        };
        hooks.pause = [this](uint32_t ms) { pauses.push_back(ms); };
        SetFileBlockHooks(hooks);
    }
    // An empty hook set is installed so that a later test never calls into lambdas that point at
    // this destroyed object.
    ~CountingHooks() { SetFileBlockHooks({}); }
    int pumps = 0;
    int samples = 0;
    // Pause lengths are kept in request order, so a test can check both how many pauses there were
    // and the cap on each one.
    std::vector<uint32_t> pauses;
};

} // namespace

TEST(Crc32, WideTextTakesOnlyLowBytesUpToTheFirstZeroUnit)
{
    struct Case {
        std::u16string text;
        uint32_t crc;
    } cases[] = {
        {u"", 0u},
        {u"abc", 0x352441C2u},
        {u"\u4161\u0362\uFF63", 0x352441C2u},   // other high bytes over a, b, c
        {u"123456789", 0xCBF43926u},
        {u"a\u0100b", ZlibCrc(std::string("a\0b", 3))},  // U+0100 feeds a zero byte
    };
    CCrc32Static crc32;
    for (const auto& c : cases) {
        // crc starts at 1 so the test can see that every case overwrites it; a return of 0 means
        // success.
        uint32_t crc = 1;
        EXPECT_EQ(crc32.CrcOfWideText(c.text.c_str(), crc), 0u);
        EXPECT_EQ(crc, c.crc) << std::string(c.text.begin(), c.text.end());
    }
    // The array holds a zero unit after "abc". The pointer overload stops there, so the result
    // equals the CRC of "abc" alone.
    const char16_t cut[] = u"abc\0def";
    uint32_t crc = 0;
    crc32.CrcOfWideText(cut, crc);
    EXPECT_EQ(crc, 0x352441C2u);
    // A null pointer is accepted: it returns 0 and sets crc to 0, the same as the empty text.
    EXPECT_EQ(crc32.CrcOfWideText(nullptr, crc), 0u);
    EXPECT_EQ(crc, 0u);
}

TEST(Crc32, LowBytesOfLongTextsStopAtTheFirstZeroUnit)
{
    std::mt19937 random(11);
    std::u16string text(3000, u'\0');
    for (auto& unit : text)
        unit = static_cast<char16_t>(random() % 0xFFFF + 1);  // no zero unit
    std::string low;
    for (char16_t unit : text)
        low.push_back(static_cast<char>(unit & 0xFF));
    for (size_t length : {0, 1, 15, 16, 17, 31, 33, 1023, 1024, 1025, 2048, 3000}) {
        EXPECT_EQ(CCrc32Static::CrcOfLowBytes(std::u16string_view(text).substr(0, length)),
                  ZlibCrc(low.substr(0, length)))
            << length;
    }
    for (size_t zeroAt : {0, 5, 15, 16, 17, 31, 1023, 1024, 1031, 1500, 2999}) {
        std::u16string cut = text;
        // A zero unit at zeroAt cuts both the string overload and the pointer overload there;
        // zeroAt 0 gives the CRC of nothing, which is 0.
        cut[zeroAt] = 0;
        uint32_t wide = 0;
        CCrc32Static().CrcOfWideText(cut.c_str(), wide);
        EXPECT_EQ(CCrc32Static::CrcOfLowBytes(cut), ZlibCrc(low.substr(0, zeroAt))) << zeroAt;
        EXPECT_EQ(wide, ZlibCrc(low.substr(0, zeroAt))) << zeroAt;
    }
}

TEST(Crc32, BuffersOfEveryLengthAgreeWithZlib)
{
    std::mt19937 random(7);
    std::string bytes(5000, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random());
    // Around the blocks of 16, 64 and 256 bytes that the folding steps take.
    for (size_t length : {0, 1, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 79, 80, 127, 128, 129, 191, 255, 256, 257, 271,
                          272, 319, 320, 335, 511, 512, 513, 767, 1000, 4095, 4096, 4097, 5000}) {
        const std::string part = bytes.substr(0, length);
        EXPECT_EQ(CCrc32Static::CrcOfBytes(part.data(), part.size()), ZlibCrc(part)) << length;
    }
    // Fed in blocks of every size from 1 to 200 bytes, the running CRC carried from one to the next.
    uint32_t blocks = 0xFFFFFFFFu;
    size_t fed = 0;
    // Sizes grow 1, 2, 3 and so on; after size 99 fed is 4950, and size 100 would reach 5050, past
    // 5000, so 99 blocks covering 4950 bytes are checked.
    for (size_t size = 1; fed + size <= bytes.size() && size <= 200; fed += size, ++size)
        CCrc32Static::UpdateCrcBlock(bytes.data() + fed, size, blocks);
    EXPECT_EQ(~blocks, ZlibCrc(bytes.substr(0, fed)));
    // Fed byte by byte through the single step.
    uint32_t running = 0xFFFFFFFFu;
    for (char b : bytes.substr(0, 100))
        CCrc32Static::UpdateCrc(static_cast<uint8_t>(b), running);
    EXPECT_EQ(~running, ZlibCrc(bytes.substr(0, 100)));
}

TEST(Crc32, FilesAgreeWithZlibAndPumpAfterEveryBlock)
{
    ScratchFolder folder;
    std::mt19937 random(11);
    struct Case {
        size_t size;
        int blocks;
    } cases[] = {{0, 0}, {1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {3 * 4096 + 5, 4}, {1 << 20, 256}};
    for (const auto& c : cases) {
        std::string bytes(c.size, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        const fs::path file = folder.Write("f" + std::to_string(c.size), bytes);
        CountingHooks hooks(0);
        uint32_t crc = 1;
        // The last two arguments are the pause in milliseconds and the load limit. A load of 0
        // never exceeds a limit of 100, so no pause is expected.
        EXPECT_EQ(CCrc32Static().CrcOfFile(U16(file), crc, 0, 100), 0u);
        EXPECT_EQ(crc, ZlibCrc(bytes)) << c.size;
        EXPECT_EQ(hooks.pumps, c.blocks) << c.size;
        // The load is sampled once for each block, just as events are pumped once for each block.
        EXPECT_EQ(hooks.samples, c.blocks) << c.size;
        EXPECT_TRUE(hooks.pauses.empty());
    }
}

TEST(Crc32, PausesOnlyAboveTheLoadLimitAndCapsThePause)
{
    ScratchFolder folder;
    // 8000 bytes make two 4096-byte blocks, so each case that pauses does so twice. The 60000 ms
    // case shows each pause capped at 10000.
    const fs::path file = folder.Write("two-blocks", std::string(8000, 'x'));
    struct Case {
        int load;
        uint32_t pause;
        int limit;
        std::vector<uint32_t> pauses;
    } cases[] = {
        {90, 7, 50, {7, 7}},
        {50, 7, 50, {}},        // at the limit: no pause
        {90, 0, 50, {}},        // no pause asked for
        {90, 60000, 50, {10000, 10000}},
        {0, 5, 100, {}},        // the engine's calls never wait
    };
    for (const auto& c : cases) {
        CountingHooks hooks(c.load);
        uint32_t crc = 0;
        EXPECT_EQ(CCrc32Static().CrcOfFile(U16(file), crc, c.pause, c.limit), 0u);
        EXPECT_EQ(hooks.pauses, c.pauses) << c.load << " " << c.pause << " " << c.limit;
    }
}

TEST(Crc32, FilesThatCannotBeReadGiveZeroAndSayWhy)
{
    ScratchFolder folder;
    const fs::path plain = folder.Write("plain", "abc");
    struct Case {
        std::u16string path;
        uint32_t error;
    } cases[] = {
        {U16(fs::path(folder.Path()) / "missing"), kErrorFileNotFound},
        {u"", kErrorFileNotFound},
        {U16(plain / "below-a-file"), kErrorPathNotFound},
        {U16(folder.Path()), kErrorAccessDenied},  // a folder is no file
        {U16(plain) + std::u16string(1, u'\0') + u"x", kErrorFileNotFound},
    };
    // On every failure crc is set to 0 and no block hook runs. The path "plain", a zero unit, then
    // "x" does not open plain; it reports file not found.
    for (const auto& c : cases) {
        CountingHooks hooks(0);
        uint32_t crc = 1;
        EXPECT_EQ(CCrc32Static().CrcOfFile(c.path, crc, 0, 100), c.error);
        EXPECT_EQ(crc, 0u);
        EXPECT_EQ(hooks.pumps, 0);
    }
    // The locked-file case runs only when PermissionsHold converts to true. Otherwise the test is
    // reported as skipped with WhyNot, after the checks above have already run.
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << "a file without read permission was not tried: " << permissions.WhyNot();
    const fs::path locked = folder.Write("locked", "abc");
    ::chmod(locked.c_str(), 0);
    uint32_t crc = 1;
    EXPECT_EQ(CCrc32Static().CrcOfFile(U16(locked), crc, 0, 100), kErrorAccessDenied);
    EXPECT_EQ(crc, 0u);
}

TEST(Crc32, NamedPipesAreRefusedWithoutBlocking)
{
    ScratchFolder folder;
    const fs::path fifo = fs::path(folder.Path()) / "pipe";
    // The FIFO has no writer, so a plain read-open would wait. The test returning at all shows
    // CrcOfFile refuses it, reporting access denied as it does for a folder.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    uint32_t crc = 1;
    EXPECT_EQ(CCrc32Static().CrcOfFile(U16(fifo), crc, 0, 100), kErrorAccessDenied);
    EXPECT_EQ(crc, 0u);
}

TEST(Crc32, QueryFileSize)
{
    ScratchFolder folder;
    const fs::path file = folder.Write("sized", std::string(1234, 'z'));
    FILE* stream = std::fopen(file.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // size starts at 7 to show it is overwritten. A result of 1 means success, with the size in
    // bytes.
    uint64_t size = 7;
    EXPECT_EQ(CCrc32Static().QueryFileSize(::fileno(stream), size), 1);
    EXPECT_EQ(size, 1234u);
    std::fclose(stream);
    // An invalid descriptor gives 0 and resets size to 0 rather than leaving the old value.
    EXPECT_EQ(CCrc32Static().QueryFileSize(-1, size), 0);
    EXPECT_EQ(size, 0u);
}
