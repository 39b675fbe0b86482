// Generated lists of mailboxes whose names run from right to left or from left to right (Hebrew,
// Arabic, Latin, with digits; plain, quoted or encoded; some in groups), drawn as the header block
// and the shown-text helper draw them and laid out by ICU's bidirectional algorithm: each name
// stands after the separator written before it and beside its own address, and no separator of the
// list stands inside the isolate of a name, where a right-to-left name would draw it behind itself.
#include "results/message_preview.h"
#include "support/address_order.h"
#include "support/hostile_texts.h"
#include "support/xorshift_random.h"
#include "text/base64.h"
#include "text/codepage.h"
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::u16string ListUtf16(const std::string& utf8)
{
    return NarrowToWide(utf8, kCodePageUtf8, kCodePageUtf8);
}

// One mailbox of a generated list: its name as the line shows it and its address.
struct Mailbox {
    std::u16string name; // empty: an address alone
    std::u16string address;
};

// A piece of a list in its written order: a separator, a name (or a group's name) or an address.
struct Piece {
    enum Kind { Separator, Name, Address } kind;
    std::u16string text;
};

struct GeneratedList {
    std::string raw;                // the field's value as a message writes it
    std::u16string display;         // as a mail reader shows it decoded: "name <address>, ..."
    std::vector<Piece> pieces;      // what the line holds, in order
};

GeneratedList GenerateList(CXorShiftRandom& random)
{
    static const std::vector<std::string> names = {
        "Alice", "Carol Ann", "Team 2024", "\xD7\x93\xD7\x95\xD7\x93 \xD7\x9B\xD7\x94\xD7\x9F", "\xD7\xA8\xD7\x95\xD7\x9F",
        "\xD7\x93\xD7\x95\xD7\x93 2024", "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF",
        "\xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD9\xA1\xD9\xA2\xD9\xA3", "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9 12",
    };
    static const std::vector<std::string> local = {"alice", "david", "ron", "ahmad", "team", "x1"};
    static const std::vector<std::string> domains = {"example.com", "10.example", "mail.example.org"};
    GeneratedList list;
    const uint32_t count = 2 + random.Below(3);
    // A group holds the mailboxes from its first to its last.
    const bool grouped = random.Chance(30);
    const uint32_t groupFirst = grouped ? random.Below(count) : count;
    const uint32_t groupLast = grouped ? groupFirst + random.Below(count - groupFirst) : count;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) {
            list.raw += ", ";
            list.display += u", ";
            list.pieces.push_back({Piece::Separator, u","});
        }
        if (i == groupFirst) {
            const std::string group = random.Chance(50) ? "Team" : "\xD7\xA6\xD7\x95\xD7\x95\xD7\xAA";
            list.raw += group + ": ";
            list.display += ListUtf16(group) + u": ";
            list.pieces.push_back({Piece::Name, ListUtf16(group)});
            list.pieces.push_back({Piece::Separator, u":"});
        }
        const std::string address = random.Pick(local) + "@" + random.Pick(domains);
        if (random.Chance(15)) {
            list.raw += address;
            list.display += ListUtf16(address);
            list.pieces.push_back({Piece::Address, ListUtf16(address)});
        } else {
            const std::string name = random.Pick(names);
            std::u16string shown = ListUtf16(name);
            switch (random.Below(3)) {
            case 0: list.raw += name; break;
            case 1:
                list.raw += "\"" + name + "\"";
                shown = u"\"" + shown + u"\"";
                break;
            default: list.raw += "=?utf-8?b?" + Base64EncodeText(name, kBase64NoLineBreaks) + "?="; break;
            }
            list.raw += " <" + address + ">";
            list.display += shown + u" <" + ListUtf16(address) + u">";
            list.pieces.push_back({Piece::Name, shown});
            list.pieces.push_back({Piece::Address, u"<" + ListUtf16(address) + u">"});
        }
        if (i == groupLast) {
            list.raw += ";";
            list.display += u";";
            list.pieces.push_back({Piece::Separator, u";"});
        }
    }
    return list;
}

// The pieces stand in the line as they are written, found in it from its start (after skip units).
std::vector<PreviewTextSpan> FindPieces(const std::u16string& line, const std::vector<Piece>& pieces, size_t skip)
{
    std::vector<PreviewTextSpan> found;
    size_t at = skip;
    for (const Piece& piece : pieces) {
        const size_t start = line.find(piece.text, at);
        EXPECT_NE(start, std::u16string::npos) << "no piece " << QString::fromStdU16String(piece.text).toStdString();
        if (start == std::u16string::npos)
            return {};
        found.push_back({start, start + piece.text.size()});
        at = start + piece.text.size();
    }
    return found;
}

// The line laid out: each piece, as a whole, stands right of the one before it, and every
// separator stands outside every isolate of the line as drawn.
void ExpectPiecesInWrittenOrder(const std::u16string& drawn, const std::vector<Piece>& pieces, size_t skip)
{
    const LaidOutText laidOut = LayOutText(drawn);
    const std::vector<PreviewTextSpan> spans = FindPieces(laidOut.plain, pieces, skip);
    ASSERT_EQ(spans.size(), pieces.size());
    int32_t rightOfPrevious = -1;
    for (size_t i = 0; i < spans.size(); ++i) {
        int32_t left = INT32_MAX;
        int32_t right = -1;
        for (size_t at = spans[i].start; at < spans[i].end; ++at) {
            left = std::min(left, laidOut.places[at]);
            right = std::max(right, laidOut.places[at]);
        }
        EXPECT_GT(left, rightOfPrevious) << "piece " << i << " ("
                                         << QString::fromStdU16String(pieces[i].text).toStdString()
                                         << ") is drawn left of the piece before it";
        rightOfPrevious = right;
    }
    // The isolates open at each character: a separator may stand in one that runs the whole list
    // from left to right, never in one that takes its direction from a name.
    std::vector<char16_t> open;
    for (char16_t c : drawn) {
        if (c >= u'\u2066' && c <= u'\u2068')
            open.push_back(c);
        else if (c == u'\u2069' && !open.empty())
            open.pop_back();
        else if ((c == u',' || c == u';' || c == u':') && std::find_if(open.begin(), open.end(), [](char16_t kind) {
                                                              return kind != u'\u2066';
                                                          }) != open.end())
            ADD_FAILURE() << "a separator of the list stands inside the isolate of a name";
    }
}

} // namespace

TEST(ListOrder, HeaderBlockDrawsEachNameBesideItsOwnAddress)
{
    const uint32_t seed = HostileTextSeed(2207);
    CXorShiftRandom random(seed);
    const auto measure = [](const std::u16string& text) { return static_cast<int>(text.size()) * 7; };
    for (int i = 0; i < 2000; ++i) {
        const GeneratedList list = GenerateList(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", list " + std::to_string(i) + ": " + list.raw);
        std::vector<PreviewTextSpan> addresses;
        std::vector<PreviewTextSpan> separators;
        const std::u16string value = PreviewAddressValue(list.raw, addresses, 0, &separators);
        ASSERT_EQ(value, list.display);
        ExpectPiecesInWrittenOrder(HeaderValueForDrawing(value, addresses, separators), list.pieces, 0);
        // Fitted to a line that has room for it all, the line is drawn the same way.
        std::vector<PreviewTextSpan> fitted;
        std::vector<PreviewTextSpan> fittedSeparators;
        const std::u16string shown = FitHeaderValue(value, addresses, 100000, measure, &fitted, &separators, &fittedSeparators);
        ASSERT_EQ(shown, value);
        ExpectPiecesInWrittenOrder(HeaderValueForDrawing(shown, fitted, fittedSeparators), list.pieces, 0);
    }
}

TEST(ListOrder, ShownListsKeepEachNameBesideItsOwnAddress)
{
    const uint32_t seed = HostileTextSeed(2208);
    CXorShiftRandom random(seed);
    for (int i = 0; i < 2000; ++i) {
        const GeneratedList list = GenerateList(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", list " + std::to_string(i) + ": " + list.raw);
        const OutsideText text(list.display);
        // In a line of the program's words (the prompt's label, the refusal box), and alone (a cell).
        const std::u16string prefix = u"To: ";
        const std::u16string inLine = prefix + ShownListInLine(text);
        ExpectPiecesInWrittenOrder(inLine, list.pieces, prefix.size());
        EXPECT_TRUE(InWrittenOrder(LayOutText(inLine), 0, prefix.size()));
        ExpectPiecesInWrittenOrder(
            ShownText(text, {ShownTextPlace::Alone, ShownTextMnemonics::None, kShownTextMostUnits,
                             ShownTextCoding::Unseen, ShownTextForm::List}),
            list.pieces, 0);
    }
}
