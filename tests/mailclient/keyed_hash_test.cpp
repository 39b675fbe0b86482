#include "mailclient/keyed_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HmacCase {
    std::string key;
    std::string data;
    const char16_t* md5;
    const char16_t* sha1;
};

} // namespace

// The test cases of RFC 2202. The keys of the SHA-1 cases 1, 3 and 5 are 20 bytes long, those
// of MD5 16; the other cases share their key.
TEST(KeyedHash, MatchesTheRfc2202Vectors)
{
    std::string counting;
    for (char c = 1; c <= 25; ++c)
        counting += c;
    const std::string bigKey(80, '\xaa');
    const HmacCase cases[] = {
        {"\x0b", "Hi There", u"9294727a3638bb1c13f48ef8158bfc9d", u"b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", u"750c783e6ab0b503eaa86e310a5db738",
         u"effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"\xaa", std::string(50, '\xdd'), u"56be34521d144c88dbb8c733f0e8b3f6",
         u"125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {counting, std::string(50, '\xcd'), u"697eaf0aca3a3aea3a75164746ffaa79",
         u"4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"\x0c", "Test With Truncation", u"56461ef2342edc00f9bab995690efd4c",
         u"4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {bigKey, "Test Using Larger Than Block-Size Key - Hash Key First", u"6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd",
         u"aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {bigKey, "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         u"6f630fad67cda0ee1fb1f562db3aa53e", u"e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const HmacCase& c : cases) {
        // A one-byte key stands for the byte repeated to the digest's own length.
        const std::string md5Key = c.key.size() == 1 ? std::string(16, c.key[0]) : c.key;
        const std::string sha1Key = c.key.size() == 1 ? std::string(20, c.key[0]) : c.key;
        EXPECT_EQ(ComputeKeyedHashHexBytes(c.data, md5Key, CALG_MD5), c.md5) << c.data;
        EXPECT_EQ(ComputeKeyedHashHexBytes(c.data, sha1Key, CALG_SHA1), c.sha1) << c.data;
    }
}

TEST(KeyedHash, HashesTheWholeTextAsUtf8AndRefusesOtherAlgorithms)
{
    EXPECT_EQ(ComputeKeyedHashHex(u"what do ya want for nothing?", u"Jefe", CALG_MD5),
              u"750c783e6ab0b503eaa86e310a5db738");
    // Every character counts, also those outside ASCII.
    EXPECT_EQ(ComputeKeyedHashHex(u"Gr\u00FC\u00DFe", u"k\u00E9y", CALG_SHA1),
              u"743c444e14f23534d8921a2f82255fcd60d88809");
    // An empty text still has a full digest.
    EXPECT_EQ(ComputeKeyedHashHex(u"", u"key", CALG_MD5), u"63530468a04e386459855da0063b6596");
    EXPECT_EQ(ComputeKeyedHashHex(u"text", u"key", 0x800C), u""); // SHA-256 is not offered
    EXPECT_EQ(ComputeKeyedHashHex(u"text", u"key", 0), u"");
}

TEST(StringScrambler, RoundTripsInBothFormsForAnyKey)
{
    const std::u16string texts[] = {u"", u"a", u"password 123", u"Gr\u00FC\u00DFe \u20AC \U0001F600"};
    const std::u16string keys[] = {u"", u"k", u"a longer key", u"\uFFFF\uFFFF"};
    for (const auto& text : texts) {
        for (const auto& key : keys) {
            for (const bool decimal : {false, true}) {
                const std::u16string scrambled = ScrambleText(text, key, decimal);
                EXPECT_EQ(UnscrambleText(scrambled, key, decimal), text) << decimal;
                if (!text.empty() && !key.empty()) {
                    EXPECT_NE(scrambled, text);
                }
            }
        }
    }
}

TEST(StringScrambler, EmptyKeyOnlyReversesAndDecimalFormIsDashSeparatedCodes)
{
    EXPECT_EQ(ScrambleText(u"abc", u"", false), u"cba");
    EXPECT_EQ(UnscrambleText(u"cba", u"", false), u"abc");
    EXPECT_EQ(ScrambleText(u"", u"key", true), u"");
    // Key "\x01": each code XOR 1, order reversed, joined without a leading or trailing dash.
    EXPECT_EQ(ScrambleText(u"AB", u"\x01", true), u"67-64");
    // Empty pieces are dropped and a piece counts by its leading digits.
    EXPECT_EQ(UnscrambleText(u"--67--64x-", u"\x01", true), u"AB");
}
