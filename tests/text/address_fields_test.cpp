// Address fields read as the mail syntax reads them: the addresses, and the parts in the order
// a line shows them.
#include <gtest/gtest.h>

#include "text/address_fields.h"

#include <string>
#include <vector>

namespace {

// The parts as one text: an address as {addr-spec} (in its brackets when written in them), a
// part shown after an address with a "+" before it, the others as written.
std::string Outline(const std::string& raw)
{
    const AddressField field = ReadAddressField(raw);
    std::string outline;
    for (const AddressPart& part : field.parts) {
        if (part.apart)
            outline += '+';
        if (part.kind == AddressPartKind::Address)
            outline += "{" + (part.angle ? "<" + part.address + ">" : part.address) + "}";
        else
            outline += raw.substr(part.start, part.end - part.start);
    }
    return outline;
}

} // namespace

TEST(AddressFields, CommentsAndFoldsAroundTheWordsOfAnAddressAreNoPartOfIt)
{
    const struct {
        std::string raw;
        std::vector<std::string> addresses;
        std::string outline;
    } cases[] = {
        {"\"Chief Executive\" <(ceo@yourcompany.example>) (Office) mallory@evil.example>",
         {"mallory@evil.example"},
         "\"Chief Executive\" {<mallory@evil.example>}+(ceo@yourcompany.example>)+(Office)"},
        {"CEO <mallory(ceo@yourcompany.example>)@evil.example>", {"mallory@evil.example"},
         "CEO {<mallory@evil.example>}+(ceo@yourcompany.example>)"},
        {"<(x>y)m@evil.example>", {"m@evil.example"}, "{<m@evil.example>}+(x>y)"},
        {"< john . doe\r\n @ x . example >", {"john.doe@x.example"}, "{<john.doe@x.example>}"},
        {"a(c)@(d)b.example (e)", {"a@b.example"}, "{a@b.example}+(c)+(d) (e)"},
        {"<@a.example,@b.example:\"john doe\"@[ 192.0.2.1 ]>", {"\"john doe\"@[192.0.2.1]"},
         "{<\"john doe\"@[192.0.2.1]>}"},
        {"Bob <a@b.example.>", {"a@b.example"}, "Bob {<a@b.example>}"},
        // Lists and groups; a group's name holding "@" is read as mail readers read it.
        {"Team: a@x, (c) b@y;, c@z", {"a@x", "b@y", "c@z"}, "Team: {a@x}, (c) {b@y};, {c@z}"},
        {"ceo@yourcompany.example:; <m@evil.example>", {"ceo@yourcompany.example", "m@evil.example"},
         "{ceo@yourcompany.example}:; {<m@evil.example>}"},
        // What mail readers mend: two angle addresses, an addr-spec before an angle address,
        // words before an addr-spec, an angle address left open.
        {"CEO <m@evil.example> <ceo@yourcompany.example>", {"m@evil.example", "ceo@yourcompany.example"},
         "CEO {<m@evil.example>} {<ceo@yourcompany.example>}"},
        {"ceo@yourcompany.example <m@evil.example>", {"m@evil.example"}, "ceo@yourcompany.example {<m@evil.example>}"},
        {"Bob smith@x.example", {"smith@x.example"}, "Bob {smith@x.example}"},
        {"Bob <bob@example.com", {"bob@example.com"}, "Bob {<bob@example.com>}"},
        // No address: a lone word, empty brackets, an "@" without a local part.
        {"Alice, <>, @x", {}, "Alice, <>, @x"},
        {"", {}, ""},
        // Unclosed quotes and comments run to the end.
        {"\"a <b@c>", {}, "\"a <b@c>"},
        {"(a <b@c>", {}, "(a <b@c>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ReadAddressField(c.raw).addresses, c.addresses);
        EXPECT_EQ(Outline(c.raw), c.outline);
    }
}

// However deep the comments and however many the tokens, the reading ends, once through.
TEST(AddressFields, DeepAndLongValuesAreReadOnce)
{
    const std::string deep = std::string(100000, '(') + "x" + std::string(100000, ')') + " <a@b>";
    EXPECT_EQ(ReadAddressField(deep).addresses, std::vector<std::string>{"a@b"});
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "<<a@b x ";
    EXPECT_EQ(ReadAddressField(many).addresses.size(), 20000u);
}
