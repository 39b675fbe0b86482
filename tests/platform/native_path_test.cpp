// File names are bytes: a name that is not UTF-8 travels through the program's UTF-16 paths and
// back to the same bytes, so that the file it names is opened; valid UTF-8 reads as its text.
#include "platform/find_files.h"
#include "text/native_path.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

TEST(NativePath, NamesReadAsTheirTextOrByTheirBytes)
{
    const struct {
        std::string native;
        std::u16string path;
    } rows[] = {
        {"plain-1A.eml", u"plain-1A.eml"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80.eml", u"caf\u00E9 \U0001F600.eml"},
        // Bytes that begin no valid sequence, each by itself: Latin-1, a cut sequence, an overlong
        // form, an encoded surrogate, a code point past U+10FFFF.
        {"caf\xE9", std::u16string(u"caf") + char16_t(0xDCE9)},
        {"a\xE2\x82z", std::u16string(u"a") + char16_t(0xDCE2) + char16_t(0xDC82) + u"z"},
        {"\xC0\xAF", std::u16string() + char16_t(0xDCC0) + char16_t(0xDCAF)},
        {"\xED\xA0\x80", std::u16string() + char16_t(0xDCED) + char16_t(0xDCA0) + char16_t(0xDC80)},
        {"\xF4\x90\x80\x80", std::u16string() + char16_t(0xDCF4) + char16_t(0xDC90) + char16_t(0xDC80) + char16_t(0xDC80)},
        {"\xFF\xFE-1F1.eml", std::u16string() + char16_t(0xDCFF) + char16_t(0xDCFE) + u"-1F1.eml"},
        {"line\r\nbreak", u"line\r\nbreak"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.native);
        EXPECT_EQ(FromNativePath(row.native), row.path);
        EXPECT_EQ(ToNativePath(row.path), row.native);
    }
    // Unpaired surrogates of the program's own texts (not a name's bytes) have no bytes.
    EXPECT_EQ(ToNativePath(std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC10)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// Any bytes come back as they were.
TEST(NativePath, GeneratedNamesComeBackByteForByte)
{
    uint64_t state = 0x2545F4914F6CDD1Dull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        for (uint64_t n = next() % 16; n > 0; --n) {
            const uint64_t pick = next();
            // Mostly bytes near the edges of the UTF-8 ranges, often whole valid sequences.
            static const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                                  0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0xA0, 0x8F, 0x90};
            name += static_cast<char>(pick % 3 == 0 ? static_cast<unsigned char>(pick >> 8) : edges[(pick >> 8) % 20]);
        }
        ASSERT_EQ(ToNativePath(FromNativePath(name)), name);
    }
}

// The listing names such a file so that it is found again under that name.
TEST(NativePath, AListedNameThatIsNotUtf8OpensItsFile)
{
    ScratchFolder folder;
    const std::string native = folder.Path() + "/old\xE9-1F1.eml";
    std::ofstream(native, std::ios::binary) << "Subject: x\r\n\r\nbody\r\n";
    const std::vector<WIN32_FIND_DATAW> found = FindFiles(FromNativePath(folder.Path()) + u"/*.eml", FindKind::FileNames);
    ASSERT_EQ(found.size(), 1u);
    const std::u16string name = found[0].cFileName;
    EXPECT_EQ(name, std::u16string(u"old") + char16_t(0xDCE9) + u"-1F1.eml");
    std::ifstream opened(ToNativePath(FromNativePath(folder.Path()) + u"/" + name), std::ios::binary);
    EXPECT_TRUE(opened.good());
}

} // namespace
