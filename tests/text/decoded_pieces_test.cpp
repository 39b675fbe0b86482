// Bytes decoded piece by piece give the same text as decoded whole.
#include <gtest/gtest.h>

#include "text/codepage.h"
#include "text/decoded_pieces.h"
#include "text/line_endings.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// One input for the piece test: a label for the trace, the code page to decode in, and the raw
// bytes.
struct PieceCase
{
    const char* name;
    int codePage;
    std::string bytes;
};

std::string Repeat(const std::string& bytes, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += bytes;
    return out;
}

// Bytes of every value, in a seeded order, with UTF-8 sequences (whole, cut short, overlong)
// mixed in: the edges of the pieces fall inside and between them.
std::string MixedBytes(std::uint32_t seed, std::size_t count)
{
    // Seeding mt19937 yields the same byte sequence on every run, so a failing seed always
    // reproduces.
    std::mt19937 random(seed);
    const std::vector<std::string> pieces = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x82", "\xF0\x9F",
                                             "\x80\x80\x80\x80\x80", "\xC0\xAF", "\xED\xA0\x80", "a", "\r\n", std::string(1, '\0')};
    std::string out;
    // The result may overrun count by up to four bytes, since the longest piece is five bytes and
    // is appended whole.
    while (out.size() < count) {
        // About a third of the steps add one byte of any value from 0 to 255, which also makes the
        // seven-bit ASCII bytes a, CR, LF and NUL.
        if (random() % 3 == 0)
            out.push_back(static_cast<char>(random() % 256));
        else
            out += pieces[random() % pieces.size()];
    }
    return out;
}

// Concatenates the pieces in the order they are handed over and counts how many there are. pieces
// is reset first so a reused counter starts at zero, and a false result from DecodeInPieces fails
// the test.
std::u16string Joined(std::string_view bytes, int codePage, std::size_t pieceBytes, std::size_t& pieces,
                      PieceLineEnds lineEnds = PieceLineEnds::AsTheyAre)
{
    std::u16string text;
    pieces = 0;
    EXPECT_TRUE(DecodeInPieces(
        bytes, codePage, 65001, lineEnds,
        [&](std::u16string_view piece) {
            text += piece;
            ++pieces;
        },
        pieceBytes));
    return text;
}

} // namespace

TEST(DecodedPieces, JoinedPiecesAreTheWholeText)
{
    const std::string euro = "\xE2\x82\xAC";
    const std::string utf16le = std::string("\xFF\xFE" "a\0", 4) + std::string("\x3D\xD8\x00\xDE", 4) +  // BOM, a, U+1F600
                                std::string("\x00\xD8" "b\0", 4) + std::string("\x00\xDC", 2);             // lone surrogates
    const std::string utf16be = std::string("\xFE\xFF\0a", 4) + std::string("\xD8\x3D\xDE\x00", 4) + std::string("\xDC\x00\0b", 4);
    const std::vector<PieceCase> cases = {
        {"UTF-8 multi-byte characters cut at every edge", 65001, Repeat("ab" + euro + "\xC3\xA9\xF0\x9F\x98\x80", 40)},
        {"UTF-8 with bytes that do not decode", 65001, MixedBytes(7, 3000)},
        {"UTF-8 with other bytes that do not decode", 65001, MixedBytes(11, 3000)},
        {"UTF-8 ASCII only", 65001, Repeat("<br>", 300)},
        {"UTF-16LE with pairs and lone surrogates", 1200, Repeat(utf16le, 60) + "\x41"},
        {"UTF-16BE with pairs and lone surrogates", 1201, Repeat(utf16be, 60)},
        {"UTF-32LE", 12000, Repeat(std::string("\x00\xF6\x01\x00" "a\0\0\0\xFF\xFF\xFF\x7F", 12), 50) + "\x01\x02"},
        {"windows-1252", 1252, MixedBytes(3, 2000)},
        {"ISO-8859-2", 28592, MixedBytes(5, 2000)},
        {"Shift_JIS, decoded whole", 932, Repeat("\x82\xA0\x83\x41" "a\x81", 100)},
        {"UTF-7, decoded whole", 65000, Repeat("a+AGEAYgBj-b", 100)},
        {"invalid code page: the fallback's", 4711, Repeat("x" + euro, 100)},
        {"UTF-8 lines ended by LF, CR LF and a lone CR", 65001, Repeat("a\n\r\n" + euro + "\r\r\n\n\xC3\xA9\r", 60)},
        {"windows-1252 lines ended by LF and CR LF", 1252, Repeat("\xE9\n\r\nx\n\n", 80)},
        {"UTF-16LE with LF bytes", 1200, Repeat(std::string("a\0\n\0\r\0\n\0", 8), 40)},
        {"empty", 65001, ""},
    };
    for (const PieceCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The reference is the same bytes decoded in one call, so any difference comes only from
        // where the pieces were cut.
        const std::u16string whole = NarrowToWideKeepingBytes(test.bytes, test.codePage, 65001);
        std::string crLf = test.bytes;
        EndLinesWithCrLf(crLf);
        // For MadeCrLf, the reference converts the line endings before decoding, so piecewise
        // conversion must also handle a CR and LF that end up in different pieces.
        const std::u16string wholeCrLf = NarrowToWideKeepingBytes(crLf, test.codePage, 65001);
        // Sizes 16 to 19 move each cut by one byte. In the first case's 11-byte pattern, the cuts
        // fall at offsets 5, 6, 7 and 8: the start of é, inside é, the start of the emoji, and
        // inside it.
        for (const std::size_t pieceBytes : {16u, 17u, 18u, 19u, 23u, 64u, 1000u}) {
            SCOPED_TRACE(pieceBytes);
            std::size_t pieces = 0;
            EXPECT_EQ(Joined(test.bytes, test.codePage, pieceBytes, pieces), whole);
            // Empty input must produce no pieces at all, not a single empty one.
            if (test.bytes.empty()) {
                EXPECT_EQ(pieces, 0u);
            }
            EXPECT_EQ(Joined(test.bytes, test.codePage, pieceBytes, pieces, PieceLineEnds::MadeCrLf), wholeCrLf);
        }
    }
}

TEST(DecodedPieces, CutsLongTextsOnlyWhereTheCodePageAllows)
{
    const std::string text(1000, 'a');
    std::size_t pieces = 0;
    // 1000 bytes in pieces of 100 give at least 10 pieces in code pages that may be cut anywhere.
    Joined(text, 65001, 100, pieces);
    EXPECT_GE(pieces, 10u);
    Joined(text, 1252, 100, pieces);
    EXPECT_GE(pieces, 10u);
    // For 932 and 50220, the whole text arrives in one piece even though it is long.
    Joined(text, 932, 100, pieces);
    EXPECT_EQ(pieces, 1u);
    Joined(text, 50220, 100, pieces);
    EXPECT_EQ(pieces, 1u);
    EXPECT_TRUE(IsSingleByteCodePage(1252));
    EXPECT_TRUE(IsSingleByteCodePage(28591));
    EXPECT_TRUE(IsSingleByteCodePage(20127));
    EXPECT_FALSE(IsSingleByteCodePage(932));
    EXPECT_FALSE(IsSingleByteCodePage(65001));
    // Code page 0 does not count as single-byte.
    EXPECT_FALSE(IsSingleByteCodePage(0));
}
