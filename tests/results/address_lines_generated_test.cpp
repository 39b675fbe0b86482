// Generated address fields (From, Sender, Reply-To and the lists of To and Cc) held against
// another mail parser's reading and against the grammar they were made from.
#include "results/message_preview.h"
#include "support/reference_addresses.h"
#include "text/address_fields.h"

#include <gtest/gtest.h>

#include <QString>

#include <unicode/uidna.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How the reference parser reads an entry, where it reads it otherwise than this program on
// purpose (the short list in the test below).
enum class GeneratedReading
{
    Same,
    ReferenceMisreadsTheEntry,
};

struct GeneratedEntry
{
    std::string text;
    std::vector<std::string> addresses; // the addr-specs the grammar reads in it
    GeneratedReading reading = GeneratedReading::Same;
};

struct GeneratedValue
{
    std::string raw;
    std::vector<GeneratedEntry> entries;
    bool wellFormed = true; // every entry is what the grammar allows
    // How the other parser is to read the value: as the grammar has it, unless an entry is one
    // that only a parser mending what it can reads at all.
    ReferenceMode reference = ReferenceMode::Strict;
};

std::string Base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// Values of address fields made from the mail grammar, its obsolete forms and the shapes a forger
// writes: comments and folds at every place the grammar allows them, quoted strings with their
// escapes, nested comments holding "< > @ , ; : \"", encoded words in and out of quotes and
// comments, groups with and without members, routes, UTF-8 and IDN addresses, names in Hebrew
// and Arabic, characters that draw nothing.
class AddressFieldGenerator
{
  public:
    explicit AddressFieldGenerator(unsigned seed) : m_random(seed) {}

    GeneratedValue Value()
    {
        GeneratedValue value;
        const int count = 1 + Pick(3);
        const int junkAt = Chance(30) ? Pick(count) : -1;
        for (int i = 0; i < count; ++i) {
            GeneratedEntry entry;
            if (i == junkAt) {
                bool mended = false;
                entry = Junk(i + 1 == count, mended);
                value.wellFormed = false;
                if (mended)
                    value.reference = ReferenceMode::Lenient;
            } else {
                entry = Chance(20) ? Group() : Mailbox();
            }
            if (i > 0)
                value.raw += One<std::string>({",", ", ", ",\r\n\t", " , ", ", , "});
            value.raw += entry.text;
            value.entries.push_back(std::move(entry));
        }
        return value;
    }

  private:
    int Pick(size_t n) { return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(m_random); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <class T> T One(std::initializer_list<T> items) { return *(items.begin() + Pick(items.size())); }

    std::string Fws() { return One<std::string>({" ", "  ", "\r\n ", "\r\n\t", "\t"}); }

    std::string Rtl()
    {
        return One<std::string>({"\xD7\x90\xD7\x91\xD7\x92", "\xD8\xA7\xD9\x84\xD9\x85\xD8\xAF\xD9\x8A\xD8\xB1",
                                 "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024"});
    }

    // Characters that draw nothing, or nothing but room, in runs.
    std::string Unseen()
    {
        std::string run;
        const int count = One({1, 3, 40});
        const std::string c = One<std::string>({"\xE2\x80\x8B", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8F",
                                                "\xEF\xBB\xBF", "\xE3\x85\xA4", "\xC2\xAD", "\xEF\xBF\xBC",
                                                "\xCD\x8F", "\xF3\xA0\x80\xA1"});
        for (int i = 0; i < count; ++i)
            run += c;
        return run;
    }

    std::string EncodedText()
    {
        return One<std::string>({"CEO <ceo@yourcompany.example>", "Smith, John", "a:b;c \"q\"", "J\xC3\xBCrgen",
                                 "\xD7\x90\xD7\x91\xD7\x92", "\xD8\xA7\xD9\x84\xD9\x85\xD8\xAF\xD9\x8A\xD8\xB1",
                                 "(x) <y@z>", "\xE2\x80\x8B\xE2\x80\x8B\xE2\x80\x8B"});
    }

    std::string EncodedWord()
    {
        const std::string text = EncodedText();
        if (Chance(50))
            return "=?utf-8?b?" + Base64(text) + "?=";
        std::string q = "=?utf-8?q?";
        static const char hex[] = "0123456789ABCDEF";
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
                q += c;
            else if (u == ' ')
                q += '_';
            else
                q += {'=', hex[u >> 4], hex[u & 15]};
        }
        return q + "?=";
    }

    std::string Atom()
    {
        switch (Pick(8)) {
        case 0: {
            const std::string rtl = Rtl();
            return rtl.substr(0, rtl.find(' '));
        }
        case 1: return "J\xC3\xBCrgen";
        case 2: return "Ch" + Unseen() + "ief";
        case 3: return "?=";
        case 4: return EncodedWord();
        default: return One<std::string>({"Bob", "Chief", "Executive", "O'Brien", "x+y", "Office"});
        }
    }

    std::string Comment(int depth = 0)
    {
        std::string comment = "(";
        const int count = 1 + Pick(4);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                comment += Chance(70) ? " " : Fws();
            switch (Pick(12)) {
            case 0:
                if (depth < 3) {
                    comment += Comment(depth + 1);
                    break;
                }
                [[fallthrough]];
            case 1: comment += "\\)"; break;
            case 2: comment += "\\("; break;
            case 3: comment += "<ceo@yourcompany.example>"; break;
            case 4: comment += One<std::string>({"<", ">", "@", ",", ";", ":", "\"", "x>y", "ceo@yourcompany.example>"}); break;
            case 5: comment += EncodedWord(); break;
            case 6: comment += "=?us-ascii?q?x"; break; // an encoded word's opener that the comment ends
            case 7: comment += Rtl(); break;
            case 8: comment += Unseen(); break;
            case 9: comment += "\\\\"; break;
            default: comment += One<std::string>({"Office", "c", "CEO", "Chief Executive"}); break;
            }
        }
        return comment + ")";
    }

    // Comments and folds where the grammar allows them: none, blanks, comments.
    std::string Cfws()
    {
        switch (Pick(6)) {
        case 0:
        case 1: return "";
        case 2: return " ";
        case 3: return Fws();
        case 4: return Comment();
        default: return Fws() + Comment() + (Chance(50) ? Fws() : "");
        }
    }

    // What separates two words: at least a blank or a comment.
    std::string Separation()
    {
        const std::string cfws = Cfws();
        return cfws.empty() ? " " : cfws;
    }

    std::string Quoted()
    {
        std::string quoted = "\"";
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                quoted += Chance(80) ? " " : Fws();
            switch (Pick(11)) {
            case 0: quoted += "\\\""; break;
            case 1: quoted += "\\\\"; break;
            case 2: quoted += "=?us-ascii?q?x"; break; // an opener the quote ends
            case 3: quoted += EncodedWord(); break;
            case 4: quoted += "<ceo@yourcompany.example>"; break;
            case 5: quoted += One<std::string>({"(", ")", ",", ";", ":", "@", "<", ">", "Smith, John"}); break;
            case 6: quoted += Rtl(); break;
            case 7: quoted += Unseen(); break;
            default: quoted += One<std::string>({"Chief Executive", "Bob", "J\xC3\xBCrgen", "Office"}); break;
            }
        }
        return quoted + "\"";
    }

    std::string Word() { return Chance(35) ? Quoted() : Atom(); }

    std::string Phrase()
    {
        std::string phrase = Word();
        const int more = Pick(3);
        for (int i = 0; i < more; ++i) {
            // The obsolete phrase allows a dot after a word ("J. Smith").
            if (Chance(10))
                phrase += ".";
            phrase += Separation() + Word();
        }
        return phrase;
    }

    // The local part as written, and as the grammar reads it.
    std::string LocalPart(std::string& read)
    {
        if (Chance(20)) {
            const std::string quoted = One<std::string>({"\"john doe\"", "\"a\\\"b\"", "\"a\\\\b\"", "\"x@y\"",
                                                         "\"<ceo@yourcompany.example>\"", "\"(c)\""});
            read = quoted;
            return quoted;
        }
        std::string written;
        read.clear();
        const int atoms = 1 + Pick(3);
        for (int i = 0; i < atoms; ++i) {
            const std::string atom =
                One<std::string>({"mallory", "ceo", "a", "b+c", "2024", "j\xC3\xBCrgen", "o'brien", "x_y", "=?x?="});
            if (i > 0) {
                // The obsolete local part allows comments and folds around its dots.
                const bool obsolete = Chance(25);
                written += (obsolete ? Cfws() : "") + "." + (obsolete ? Cfws() : "");
                read += ".";
            }
            written += atom;
            read += atom;
        }
        return written;
    }

    std::string Domain(std::string& read)
    {
        if (Chance(10)) {
            const bool blanks = Chance(50);
            read = "[192.0.2.1]";
            return blanks ? "[ 192.0.2.1 ]" : "[192.0.2.1]";
        }
        std::string written;
        read.clear();
        const int labels = 1 + Pick(3);
        for (int i = 0; i < labels; ++i) {
            const std::string label = One<std::string>({"evil", "yourcompany", "10", "sub", "m\xC3\xBCller",
                                                        "xn--mller-kva", "\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94",
                                                        "yourcompany\xE2\x80\x8B", "yourc\xD0\xBEmpany"});
            const bool obsolete = Chance(20);
            written += label + (obsolete ? Cfws() : "") + "." + (obsolete ? Cfws() : "");
            read += label + ".";
        }
        written += "example";
        read += "example";
        return written;
    }

    std::string AddrSpec(std::string& read)
    {
        std::string local, domain;
        const std::string written = Cfws() + LocalPart(local) + Cfws() + "@" + Cfws() + Domain(domain) + Cfws();
        read = local + "@" + domain;
        return written;
    }

    std::string AngleAddr(std::string& read)
    {
        std::string route;
        if (Chance(10))
            route = One<std::string>({"@yourcompany.example,@b.example:", "@yourcompany.example:",
                                      " @ a.example , (c) @b.example :"});
        return "<" + route + AddrSpec(read) + ">";
    }

    GeneratedEntry Mailbox()
    {
        GeneratedEntry entry;
        std::string read;
        if (Chance(25)) {
            entry.text = AddrSpec(read);
        } else {
            const std::string name = Chance(80) ? Phrase() + (Chance(70) ? Separation() : Cfws()) : Cfws();
            entry.text = name + AngleAddr(read) + Cfws();
        }
        entry.addresses.push_back(read);
        return entry;
    }

    GeneratedEntry Group()
    {
        GeneratedEntry group;
        group.text = (Chance(80) ? Phrase() : std::string("undisclosed-recipients")) + Cfws() + ":" + Cfws();
        const int members = Pick(3);
        for (int i = 0; i < members; ++i) {
            const GeneratedEntry member = Mailbox();
            group.text += (i > 0 ? "," : "") + member.text;
            group.addresses.push_back(member.addresses.front());
        }
        group.text += ";" + Cfws();
        return group;
    }

    // An entry no mailer writes; mended when the other parser reads it only when mending what it can.
    GeneratedEntry Junk(bool last, bool& mended)
    {
        GeneratedEntry entry;
        std::string read, other;
        switch (Pick(last ? 7 : 6)) {
        case 0: // a lone word: no address
            entry.text = One<std::string>({"Alice", "\"Team\"", "Chief Executive"});
            break;
        case 1: // words before an addr-spec
            entry.text = One<std::string>({"Bob", "Chief Executive", "CEO"}) + " " + AddrSpec(read);
            entry.addresses.push_back(read);
            entry.reading = GeneratedReading::ReferenceMisreadsTheEntry;
            break;
        case 2: // a stray "@" in the name
            entry.text = Phrase() + " @ " + AngleAddr(read);
            entry.addresses.push_back(read);
            entry.reading = GeneratedReading::ReferenceMisreadsTheEntry;
            break;
        case 3: // an addr-spec before the angle address: a name
            entry.text = "ceo@yourcompany.example " + AngleAddr(read);
            entry.addresses.push_back(read);
            mended = true;
            break;
        case 4: // two angle addresses
            entry.text = Phrase() + " " + AngleAddr(read) + " " + AngleAddr(other);
            entry.addresses = {read, other};
            break;
        case 5: { // a group named like an address
            const GeneratedEntry member = Mailbox();
            entry.text = "ceo@yourcompany.example:" + member.text + ";";
            entry.addresses = {"ceo@yourcompany.example", member.addresses.front()};
            break;
        }
        default: // an angle address left open at the value's end
            entry.text = Phrase() + " <" + AddrSpec(read);
            entry.addresses.push_back(read);
            mended = true;
            break;
        }
        return entry;
    }

    std::mt19937 m_random;
};

std::string Printable(const std::string& raw)
{
    std::string out;
    for (const char c : raw)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// The address with each ASCII label of its domain ("xn--...") in its Unicode form.
std::string WithUnicodeDomain(const std::string& address)
{
    const size_t at = address.rfind('@');
    if (at == std::string::npos || address.find("xn--", at) == std::string::npos)
        return address;
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_DEFAULT, &status);
    if (U_FAILURE(status))
        return address;
    std::string out = address.substr(0, at + 1);
    size_t start = at + 1;
    while (start <= address.size()) {
        const size_t dot = std::min(address.find('.', start), address.size());
        const std::string label = address.substr(start, dot - start);
        char unicode[256];
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        status = U_ZERO_ERROR;
        const int32_t length = label.starts_with("xn--")
                                   ? uidna_labelToUnicodeUTF8(idna, label.data(), static_cast<int32_t>(label.size()),
                                                              unicode, sizeof unicode, &info, &status)
                                   : -1;
        out += length >= 0 && U_SUCCESS(status) && info.errors == 0 ? std::string(unicode, static_cast<size_t>(length)) : label;
        if (dot < address.size())
            out += '.';
        start = dot + 1;
    }
    uidna_close(idna);
    return out;
}

// Whether an address has an "@" outside its quoted strings.
bool HasAtOutsideQuotes(const std::string& address)
{
    bool quoted = false;
    for (size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '\\' && quoted)
            ++i;
        else if (address[i] == '"')
            quoted = !quoted;
        else if (address[i] == '@' && !quoted)
            return true;
    }
    return false;
}

// The text with every "\uXXXX" and "\UXXXXXXXX" written out by the header block read back.
QString WithoutEscapes(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype digits = text.mid(i, 2) == u"\\u" ? 4 : text.mid(i, 2) == u"\\U" ? 8 : 0;
        bool ok = false;
        const uint c = digits ? text.mid(i + 2, digits).toUInt(&ok, 16) : 0;
        if (ok) {
            const char32_t code = c;
            out += QString::fromUcs4(&code, 1);
            i += 1 + digits;
        } else {
            out += text[i];
        }
    }
    return out;
}

unsigned SeedFromEnvironment(unsigned fallback)
{
    const char* text = std::getenv("PRVX_ADDRESS_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

int CountFromEnvironment(int fallback)
{
    const char* text = std::getenv("PRVX_ADDRESS_VALUES");
    return text != nullptr && *text != '\0' ? static_cast<int>(std::strtol(text, nullptr, 10)) : fallback;
}

} // namespace

// Thousands of generated values (seed and count from PRVX_ADDRESS_SEED and PRVX_ADDRESS_VALUES):
// the addresses the line reads and marks are those the grammar makes them of, and those another
// mail parser reads (as the grammar has it for well-formed values; mending what it can, as mail
// readers do, for the few that need it). The differences from the other parser made on purpose:
//  1. A lone word or quoted string without an "@" outside its quotes is no address here: the
//     other parser takes it for a local one.
//  2. Of an entry of words before an addr-spec, or of one whose name holds a stray "@", the
//     other parser reads no address, or one out of the text of a comment in it, and may lose the
//     entries after it; here the addr-spec, or the angle address, is its address (a comment is
//     never one). The other parser is compared up to such an entry.
//  3. A domain stays as it is written, each label in UTF-8 or in its ASCII form ("xn--..."); the
//     other parser gives each label in its Unicode form (so both are compared in that form).
TEST(MessagePreview, GeneratedAddressFieldsMarkWhatTheMailGrammarReads)
{
    const unsigned seed = SeedFromEnvironment(94);
    const int count = CountFromEnvironment(4000);
    const bool haveReference = ReferenceMailboxes("a@example.com", ReferenceMode::Strict).has_value();
    AddressFieldGenerator generator(seed);
    int failures = 0;
    int compared = 0;
    for (int n = 0; n < count && failures < 10; ++n) {
        const GeneratedValue value = generator.Value();
        std::ostringstream where;
        where << "seed " << seed << ", value " << n << ": " << Printable(value.raw);
        SCOPED_TRACE(where.str());
        std::vector<std::string> grammar;
        std::vector<std::string> referenceReads;
        bool referenceReadsAll = true; // false: the other parser is compared up to an entry it misreads
        for (const GeneratedEntry& entry : value.entries) {
            grammar.insert(grammar.end(), entry.addresses.begin(), entry.addresses.end());
            referenceReadsAll = referenceReadsAll && entry.reading == GeneratedReading::Same;
            if (referenceReadsAll)
                referenceReads.insert(referenceReads.end(), entry.addresses.begin(), entry.addresses.end());
        }
        const AddressField field = ReadAddressField(value.raw);
        bool ok = field.addresses == grammar;
        EXPECT_EQ(field.addresses, grammar);

        if (haveReference) {
            const auto reference = ReferenceMailboxes(value.raw, value.reference);
            // A value the other parser reads no list of holds no address for it.
            std::vector<std::string> read;
            for (const ReferenceMailbox& mailbox : reference.value_or(std::vector<ReferenceMailbox>())) {
                if (HasAtOutsideQuotes(mailbox.address))
                    read.push_back(WithUnicodeDomain(mailbox.address));
            }
            if (!referenceReadsAll && read.size() > referenceReads.size())
                read.resize(referenceReads.size());
            bool same = read.size() == referenceReads.size();
            for (size_t i = 0; same && i < read.size(); ++i)
                same = read[i] == WithUnicodeDomain(referenceReads[i]);
            EXPECT_TRUE(same) << "the other parser reads: " << ::testing::PrintToString(read)
                              << "\nexpected: " << ::testing::PrintToString(referenceReads);
            ok = ok && same;
            ++compared;
        }

        // The line marks each address as read, in its brackets where it was written in them.
        std::vector<PreviewTextSpan> spans;
        const std::u16string shown = PreviewAddressValue(value.raw, spans);
        std::vector<std::string> marked;
        for (const PreviewTextSpan& span : spans) {
            QString text = QString::fromStdU16String(shown.substr(span.start, span.end - span.start));
            if (text.startsWith(u'<') && text.endsWith(u'>'))
                text = text.mid(1, text.size() - 2);
            marked.push_back(WithoutEscapes(text).toStdString());
        }
        EXPECT_EQ(marked, grammar);
        ok = ok && marked == grammar;
        failures += ok ? 0 : 1;
    }
    if (haveReference) {
        EXPECT_EQ(compared, count);
    }
}
