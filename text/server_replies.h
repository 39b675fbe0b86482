// Reading the replies of mail servers: POP3 status replies ("+OK", "-ERR"), IMAP status, untagged and
// continuation lines and parts of FETCH and EXISTS responses, replies that begin with a three-digit
// code, and a response made of a status line, header lines, an empty line and a body. Nothing here sends
// or receives; byte texts are read in the ANSI code page.
//
// Status results: 1 success ("+OK", tagged "OK"), 0 failure ("-ERR", tagged "NO" or "BAD"), 2 an untagged
// ("* ") or continuation ("+ ") line, -1 not recognised.
#pragma once
#include <string>

// "protocol code text\r\nheaders\r\n\r\nbody": the code, the text after it, the header lines (trailing
// white space removed) and the body. 0 with empty texts when the response has no CR LF; code 0 and an
// empty status text when the status line lacks its two blanks.
int SplitServerResponse(const std::u16string& response, std::u16string& status, std::u16string& header,
                        std::u16string& body);

// The code of the first line of a numbered reply, its text after the first blank into text, and the
// reply cut to the lines after the first, without trailing white space and trailing dots. 0 when the
// reply has no CR LF.
int ParseNumberedReply(std::u16string& reply, std::u16string& text);
// The code of a trimmed line and the rest after the code and one separator; -1 for fewer than 4
// characters (rest untouched).
int ParseReplyCode(std::u16string line, std::u16string& rest);
// The code of a trimmed line and a description "text [code]"; -1 for fewer than 3 characters
// (description untouched).
int DescribeReplyCode(std::u16string line, std::u16string& description);

// A POP3 reply: 1 for "+ok", 0 for "-err" (any case), -1 otherwise; the text after the status word
// without leading white space (the whole trimmed reply when not recognised).
int ParseStatusReplyA(std::string reply, std::u16string& text);
// The same, and with a command tag also the IMAP forms: "* " and "+ " lines give 2; "tag OK", "tag NO"
// and "tag BAD" (the tag followed by exactly one blank) give 1, 0 and 0.
int ParseStatusReply(std::u16string reply, std::u16string& text, const std::u16string& tag);

// From a FETCH line: the RFC822.SIZE value as the result (0 when missing or not ended by a blank), the
// UID value (ended by a blank) and the FLAGS list with its parentheses; outputs stay untouched when
// their item is missing or unterminated. Item names are found without case, also inside longer words.
int ParseFetchItemsA(const std::string& line, std::string& uid, std::string& flags);
// The byte count of the first literal "{n}"; -1 when there is none or it is empty. flags becomes the
// text inside "FLAGS (...)" in upper case, or the whole response in upper case.
int ParseLiteralSizeA(const std::string& response, std::u16string& flags);
// The number before " EXISTS" on the first line that holds a blank and "exists" (any case); 0 when none.
int ParseExistsCountA(const std::string& response);
int ParseExistsCount(const std::u16string& response);
// The text after "uid " (any case) up to the first ")" of the response; "0" when either is missing.
std::u16string ParseFetchUidA(const std::string& response);
std::u16string ParseFetchUid(const std::u16string& response);
// Whether the flags hold "\Deleted" in any case.
bool HasDeletedFlagA(const std::string& flags);
bool HasDeletedFlag(const std::u16string& flags);
