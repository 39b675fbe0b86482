// Mail server replies: POP3 and IMAP status lines, FETCH and EXISTS parts, numbered replies and
// status-line responses.
#include <gtest/gtest.h>

#include "text/server_replies.h"

// Each case goes through the byte form and, widened unit by unit, the wide form with an empty tag,
// and both must agree. A leading "+OK" gives 1 and "-ERR" gives 0, in any case and after leading
// blanks, with the text after the first blank and no CR LF. Any other reply gives -1 and its
// trimmed self as text.
TEST(ServerReplies, Pop3Status)
{
    const struct {
        std::string reply;
        int result;
        std::u16string text;
    } cases[] = {
        {"+OK 2 messages (320 octets)\r\n", 1, u"2 messages (320 octets)"},
        {"+ok\r\n", 1, u""},
        {"  -ERR no such message\r\n", 0, u"no such message"},
        {"-Err", 0, u""},
        {"* OK IMAP4 ready", -1, u"* OK IMAP4 ready"},
        {" \r\n", -1, u""},
    };
    for (const auto& c : cases) {
        // Seeded with "old" so every case, -1 included, shows that the text is written.
        std::u16string text = u"old";
        EXPECT_EQ(ParseStatusReplyA(c.reply, text), c.result) << c.reply;
        EXPECT_EQ(text, c.text) << c.reply;
        std::u16string wide(c.reply.begin(), c.reply.end());
        text = u"old";
        EXPECT_EQ(ParseStatusReply(wide, text, u""), c.result) << c.reply;
        EXPECT_EQ(text, c.text) << c.reply;
    }
}

// The tag matches in any case and must be followed by exactly one blank. OK gives 1, and NO or BAD
// give 0 with any bracketed code kept in the text. An untagged "*" or "+" line gives 2 and the
// text after the marker, but only when a tag is given. Every other reply, the empty one too, gives
// -1 and itself as text.
TEST(ServerReplies, ImapStatus)
{
    const struct {
        std::u16string reply, tag;
        int result;
        std::u16string text;
    } cases[] = {
        {u"A001 OK LOGIN completed\r\n", u"A001", 1, u"LOGIN completed"},
        {u"a001 ok done", u"A001", 1, u"done"},
        {u"A002 NO [AUTHENTICATIONFAILED] failed", u"A002", 0, u"[AUTHENTICATIONFAILED] failed"},
        {u"A003 BAD command unknown", u"A003", 0, u"command unknown"},
        {u"* OK IMAP4rev1 ready", u"A001", 2, u"OK IMAP4rev1 ready"},
        {u"+ go ahead", u"A001", 2, u"go ahead"},
        {u"* OK IMAP4rev1 ready", u"", -1, u"* OK IMAP4rev1 ready"},
        {u"A001  OK two blanks", u"A001", -1, u"A001  OK two blanks"},
        {u"A001OK no blank", u"A001", -1, u"A001OK no blank"},
        {u"A009 OK other tag", u"A001", -1, u"A009 OK other tag"},
        {u"A001 MAYBE", u"A001", -1, u"A001 MAYBE"},
        {u"", u"A001", -1, u""},
    };
    for (const auto& c : cases) {
        std::u16string text = u"old";
        EXPECT_EQ(ParseStatusReply(c.reply, text, c.tag), c.result) << std::string(c.reply.begin(), c.reply.end());
        EXPECT_EQ(text, c.text);
    }
}

// The size is the return value, and uid and flags are written only when their item is found. Items
// match in any case, even inside longer words. Flags keep their parentheses, and a list with no
// closing one leaves flags as it was.
TEST(ServerReplies, FetchItems)
{
    std::string uid = "old";
    std::string flags = "old";
    EXPECT_EQ(ParseFetchItemsA("* 12 FETCH (UID 4827 RFC822.SIZE 3245 FLAGS (\\Seen \\Deleted))", uid, flags), 3245);
    EXPECT_EQ(uid, "4827");
    EXPECT_EQ(flags, "(\\Seen \\Deleted)");
    EXPECT_TRUE(HasDeletedFlagA(flags));

    uid = "old";
    flags = "old";
    // The size as last item has no blank after it: no value. "UID" is found inside "XUID".
    EXPECT_EQ(ParseFetchItemsA("* 1 fetch (xuid 7 rfc822.size 99)", uid, flags), 0);
    EXPECT_EQ(uid, "7");
    EXPECT_EQ(flags, "old");

    uid = "old";
    EXPECT_EQ(ParseFetchItemsA("* 1 FETCH (FLAGS (\\Seen", uid, flags), 0);
    EXPECT_EQ(uid, "old");
    EXPECT_EQ(flags, "old");
    EXPECT_EQ(ParseFetchItemsA("UID", uid, flags), 0);
    EXPECT_EQ(ParseFetchItemsA("RFC822.SIZE", uid, flags), 0);
}

// The number between braces is returned. A FLAGS group with content gives that content upper-cased
// and without parentheses. No group, or an empty one, gives the whole reply as flags. Empty
// braces, no brace or no closing brace give -1 and leave flags unchanged.
TEST(ServerReplies, LiteralSize)
{
    std::u16string flags = u"old";
    EXPECT_EQ(ParseLiteralSizeA("* 1 FETCH (flags (\\seen) RFC822 {342}\r\n", flags), 342);
    EXPECT_EQ(flags, u"\\SEEN");
    EXPECT_EQ(ParseLiteralSizeA("* 1 FETCH (RFC822 {12}", flags), 12);
    EXPECT_EQ(flags, u"* 1 FETCH (RFC822 {12}");
    EXPECT_EQ(ParseLiteralSizeA("* 1 FETCH (FLAGS () RFC822 {5}\r\n", flags), 5);
    EXPECT_EQ(flags, u"* 1 FETCH (FLAGS () RFC822 {5}\r\n");
    flags = u"old";
    EXPECT_EQ(ParseLiteralSizeA("* 1 FETCH {}\r\n", flags), -1);
    EXPECT_EQ(ParseLiteralSizeA("no literal", flags), -1);
    EXPECT_EQ(ParseLiteralSizeA("{12", flags), -1);
    EXPECT_EQ(flags, u"old");
}

// The count is the number in front of EXISTS on any line, or 0 when there is no such line or
// number.
TEST(ServerReplies, ExistsAndUid)
{
    const std::string response = "* FLAGS (\\Seen)\r\n* 23 EXISTS\r\n* 1 RECENT\r\n";
    EXPECT_EQ(ParseExistsCountA(response), 23);
    EXPECT_EQ(ParseExistsCount(u"* FLAGS (\\Seen)\r\n* 23 EXISTS\r\n"), 23);
    EXPECT_EQ(ParseExistsCountA("* 1 RECENT\r\n"), 0);
    EXPECT_EQ(ParseExistsCount(u"EXISTS\r\n"), 0);
    // "exists" before the first blank: the byte form reads the rest of the line after the blank.
    EXPECT_EQ(ParseExistsCountA("exists 42"), 42);
    EXPECT_EQ(ParseExistsCount(u"exists 42"), 0);

    // A UID inside the parenthesised items comes back as text, or "0" when there is none. The two
    // forms part ways on "(x) uid 77".
    EXPECT_EQ(ParseFetchUidA("* 3 FETCH (UID 1234)"), u"1234");
    EXPECT_EQ(ParseFetchUid(u"* 3 FETCH (UID 1234)"), u"1234");
    EXPECT_EQ(ParseFetchUidA("* 3 FETCH (FLAGS ())"), u"0");
    EXPECT_EQ(ParseFetchUid(u"* 3 FETCH UID 5"), u"0");
    EXPECT_EQ(ParseFetchUidA("(x) uid 77"), u"77");
    EXPECT_EQ(ParseFetchUid(u"(x) uid 77"), u"");

    EXPECT_TRUE(HasDeletedFlag(u"(\\DELETED)"));
    EXPECT_FALSE(HasDeletedFlag(u"(Deleted)"));
    EXPECT_FALSE(HasDeletedFlagA("(\\Seen)"));
}

// A first line ended by a line break gives its code, goes into text, and leaves the later lines in
// reply. A single line with no break gives 0 and an empty text. An empty reply leaves text alone.
TEST(ServerReplies, NumberedReplies)
{
    std::u16string reply = u"  250-mail.example.com\r\n250-SIZE 1000\r\n250 HELP\r\n.\r\n";
    std::u16string text = u"old";
    EXPECT_EQ(ParseNumberedReply(reply, text), 250);
    EXPECT_EQ(text, u"250-mail.example.com"); // no blank in the first line: all of it
    EXPECT_EQ(reply, u"250-SIZE 1000\r\n250 HELP\r\n"); // the CR LF before the final dot stays

    reply = u"220 ready";
    EXPECT_EQ(ParseNumberedReply(reply, text), 0);
    EXPECT_EQ(text, u"");
    reply = u"354\nEnd with dot\n";
    // A bare LF also ends a line, and here the trailing one is dropped from the rest.
    EXPECT_EQ(ParseNumberedReply(reply, text), 354);
    EXPECT_EQ(text, u"354");
    EXPECT_EQ(reply, u"End with dot");
    reply.clear();
    text = u"kept";
    EXPECT_EQ(ParseNumberedReply(reply, text), 0);
    EXPECT_EQ(text, u"kept");

    std::u16string rest = u"old";
    // The input is trimmed before its first three characters are read as the code, and rest is the
    // trimmed remainder. Three characters or fewer give -1 and leave rest unchanged.
    EXPECT_EQ(ParseReplyCode(u" 550 No such user ", rest), 550);
    EXPECT_EQ(rest, u"No such user");
    EXPECT_EQ(ParseReplyCode(u"221 ", rest), -1); // trimmed to 3 characters
    EXPECT_EQ(rest, u"No such user");
    EXPECT_EQ(ParseReplyCode(u"221x", rest), 221);
    EXPECT_EQ(rest, u"");

    std::u16string description = u"old";
    // The description is the text after the code, then the code in brackets. A bare code gives
    // just " [421]", and fewer than three characters give -1 and no change.
    EXPECT_EQ(DescribeReplyCode(u"421 Service not available", description), 421);
    EXPECT_EQ(description, u"Service not available [421]");
    EXPECT_EQ(DescribeReplyCode(u"421", description), 421);
    EXPECT_EQ(description, u" [421]");
    EXPECT_EQ(DescribeReplyCode(u"42", description), -1);
    EXPECT_EQ(description, u" [421]");
}

// The code is taken only when a reason follows it: "200" with no reason gives 0 and an empty
// status. Header is the lines before the blank line without the last CR LF. Body is what follows,
// with its trailing CR LF removed. A reply with no line break gives an empty header.
TEST(ServerReplies, StatusLineResponses)
{
    std::u16string status = u"x";
    std::u16string header = u"x";
    std::u16string body = u"x";
    EXPECT_EQ(SplitServerResponse(u"HTTP/1.1 302 Found here\r\nLocation: /a\r\nA: b\r\n\r\nbody text\r\n", status,
                                  header, body),
              302);
    EXPECT_EQ(status, u"Found here");
    EXPECT_EQ(header, u"Location: /a\r\nA: b");
    EXPECT_EQ(body, u"body text");

    EXPECT_EQ(SplitServerResponse(u"HTTP/1.1 200\r\nA: b\r\n", status, header, body), 0);
    EXPECT_EQ(status, u"");
    EXPECT_EQ(header, u"A: b");
    EXPECT_EQ(body, u"");

    EXPECT_EQ(SplitServerResponse(u"HTTP/1.1 200 OK", status, header, body), 0);
    EXPECT_EQ(header, u"");
    EXPECT_EQ(SplitServerResponse(u"", status, header, body), 0);
}
