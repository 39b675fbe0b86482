// The checksum calculator: CRC-32 as integer and text, digests of texts and files, setters.
#include "text/checksum.h"

#include "text/block_file_reader.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Widens each byte to one unit, which gives the same text only for ASCII bytes; the hex digests
// passed through it are ASCII.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The tests pair source 1 with SetText and source 2 with SetFilePath; format defaults to 1.
CChecksumCalculator Calculator(int algorithm, int source, int format = 1)
{
    CChecksumCalculator calculator;
    calculator.SetAlgorithm(algorithm);
    calculator.SetSource(source);
    calculator.SetFormat(format);
    return calculator;
}

} // namespace

// With algorithm 1 the CRC-32 comes back reinterpreted as signed. For example, 0xCBF43926 =
// 3421780262, and 3421780262 - 2^32 = -873187034. The non-negative flag turns that into its
// magnitude, 873187034. A CRC below 2^31, such as the one for "abc", stays positive either way.
// Other algorithm numbers give -1, or 1 with the flag.
TEST(ChecksumCalculator, Crc32AsSignedIntegerWithAndWithoutTheNonNegativeFlag)
{
    struct Case {
        int algorithm;
        std::u16string text;
        bool nonNegative;
        int32_t result;
    } cases[] = {
        {1, u"123456789", true, 873187034},
        {1, u"123456789", false, -873187034},
        {1, u"abc", false, 891568578},
        {1, u"", true, 0},
        {5, u"abc", false, -1},
        {5, u"abc", true, 1},
        {0, u"abc", false, -1},
    };
    for (const auto& c : cases) {
        CChecksumCalculator calculator = Calculator(c.algorithm, 1);
        calculator.SetText(c.text);
        // ComputeCrc32 returns int32_t, so each expected result is compared as a signed value.
        EXPECT_EQ(calculator.ComputeCrc32(c.nonNegative, 0, 100), c.result);
    }
}

// A missing file and an empty file both yield 0, so only GetLastFileError tells them apart.
TEST(ChecksumCalculator, Crc32OfFilesReportsWhatCouldNotBeRead)
{
    ScratchFolder folder;
    const std::string file = folder.Write("digits", "123456789");
    CChecksumCalculator calculator = Calculator(1, 2);
    calculator.SetFilePath(U16(file));
    EXPECT_EQ(calculator.ComputeCrc32(true, 0, 100), 873187034);
    EXPECT_EQ(calculator.GetLastFileError(), 0u);

    // The calculator is reused across all three reads, so each ComputeCrc32 call replaces the
    // error left by the one before.
    calculator.SetFilePath(U16(file + ".missing"));
    EXPECT_EQ(calculator.ComputeCrc32(true, 0, 100), 0);
    EXPECT_EQ(calculator.GetLastFileError(), kErrorFileNotFound);

    calculator.SetFilePath(U16(folder.Write("empty", "")));
    EXPECT_EQ(calculator.ComputeCrc32(true, 0, 100), 0);
    // The expected 0 here shows that the not-found error from the previous call was cleared.
    EXPECT_EQ(calculator.GetLastFileError(), 0u);
}

// Formats 2 and 4 put a space after every byte, the last one included. Formats 3 and 4 use
// uppercase digits.
TEST(ChecksumCalculator, TextFormats)
{
    struct Case {
        int format;
        std::u16string text;
    } cases[] = {
        {1, u"cbf43926"},
        {2, u"cb f4 39 26 "},
        {3, u"CBF43926"},
        {4, u"CB F4 39 26 "},
        {9, u"cbf43926"},  // unknown formats store 1
    };
    for (const auto& c : cases) {
        CChecksumCalculator calculator = Calculator(1, 1, c.format);
        calculator.SetText(u"123456789");
        EXPECT_EQ(calculator.ComputeChecksumText(0, 100), c.text) << c.format;
    }
    // The CRC of no bytes is 0, yet the text keeps all eight digits.
    CChecksumCalculator calculator = Calculator(1, 1);
    calculator.SetText(u"");
    EXPECT_EQ(calculator.ComputeChecksumText(0, 100), u"00000000");
}

// Algorithm 7 reads SetShaBits. With 0, which the setter stores as 256, it gives 64 hex digits;
// 384 gives 96 and 512 gives 128. Algorithm 8 yields an empty text.
TEST(ChecksumCalculator, DigestsOfTextsMatchThePublishedValues)
{
    struct Case {
        int algorithm;
        int shaBits;
        std::u16string text;
        std::string hex;
    } cases[] = {
        {2, 0, u"", "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d"},
        {2, 0, u"abc", "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
        {3, 0, u"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {4, 0, u"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {5, 0, u"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {6, 0, u"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {7, 0, u"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {7, 384, u"abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {7, 512, u"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d442364"
         "3ce80e2a9ac94fa54ca49f"},
        // The text goes in as its ANSI (UTF-8) bytes, all of them.
        {5, 0, u"\u00e9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
        {8, 0, u"abc", ""},
    };
    for (const auto& c : cases) {
        CChecksumCalculator calculator = Calculator(c.algorithm, 1);
        calculator.SetShaBits(c.shaBits);
        calculator.SetText(c.text);
        EXPECT_EQ(calculator.ComputeChecksumText(0, 100), U16(c.hex)) << c.algorithm << "/" << c.shaBits;
    }
}

// The file holds 40003 bytes, so reading it takes more than one block, and the digest must not
// depend on where the blocks split.
TEST(ChecksumCalculator, DigestsOfFiles)
{
    ScratchFolder folder;
    const std::string file = folder.Write("long", std::string(40000, 'a') + "abc");
    const std::string empty = folder.Write("empty", "");
    const std::u16string missing = U16(file + ".missing");
    // SHA-1 of the file, read in several blocks, equals the SHA-1 of the same text.
    CChecksumCalculator fromText = Calculator(6, 1);
    fromText.SetText(U16(std::string(40000, 'a') + "abc"));
    CChecksumCalculator fromFile = Calculator(6, 2);
    fromFile.SetFilePath(U16(file));
    EXPECT_EQ(fromFile.ComputeChecksumText(0, 100), fromText.ComputeChecksumText(0, 100));

    struct Case {
        int algorithm;
        std::u16string path;
        std::string hex;
    } cases[] = {
        {5, U16(empty), ""},  // MD5 of no bytes read is an empty text
        {5, missing, ""},
        {6, missing, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},  // the digest of no bytes
        {2, missing, "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d"},
        {6, u"", ""},  // no path
    };
    // A missing file gives an empty text for algorithm 5, but the digest of no bytes for
    // algorithms 6 and 2. An empty path gives an empty text even for 6.
    for (const auto& c : cases) {
        CChecksumCalculator calculator = Calculator(c.algorithm, 2);
        calculator.SetFilePath(c.path);
        EXPECT_EQ(calculator.ComputeChecksumText(0, 100), U16(c.hex)) << c.algorithm;
    }
}

// An unknown source or format is stored as 1, not left as it was. For example, value 0 after value
// 2 brings both back to 1. SetAlgorithm stores every value tried here, 0 and 224 included.
TEST(ChecksumCalculator, SettersStoreOnlyKnownValues)
{
    CChecksumCalculator calculator;
    EXPECT_EQ(calculator.GetAlgorithm(), 6);
    EXPECT_EQ(calculator.GetFormat(), 1);
    EXPECT_EQ(calculator.GetSource(), 1);
    EXPECT_EQ(calculator.GetShaBits(), 256);
    struct Case {
        int value;
        int source, format, bits;
    } cases[] = {{3, 1, 3, 256}, {2, 2, 2, 256}, {0, 1, 1, 256}, {224, 1, 1, 256}, {384, 1, 1, 384}, {512, 1, 1, 512}};
    // All four setters get the same value, so one case checks which values each setter accepts.
    for (const auto& c : cases) {
        calculator.SetSource(c.value);
        calculator.SetFormat(c.value);
        calculator.SetShaBits(c.value);
        calculator.SetAlgorithm(c.value);
        EXPECT_EQ(calculator.GetSource(), c.source) << c.value;
        EXPECT_EQ(calculator.GetFormat(), c.format) << c.value;
        EXPECT_EQ(calculator.GetShaBits(), c.bits) << c.value;
        EXPECT_EQ(calculator.GetAlgorithm(), c.value);
    }
    // Text and path are stored as given, whatever the source is set to.
    calculator.SetText(u"t");
    calculator.SetFilePath(u"/p");
    EXPECT_EQ(calculator.GetText(), u"t");
    EXPECT_EQ(calculator.GetFilePath(), u"/p");
}
