// The address fields of mail (From, To, Cc and the like) as they stand in raw headers: address lists
// split into entries (quoted display names and groups respected), display names, a mailbox split into
// name and address, valid mail addresses out of any text, store folder paths out of a list, and small
// clean-ups of address text. Lists are only appended to.
#pragma once
#include <string>
#include <vector>

// One entry per mailbox or group ("name: member, member;" stays one entry, its members joined by ", ").
// A comma inside a quoted display name becomes a blank; a semicolon always ends an entry.
void SplitAddressList(const std::u16string& text, std::vector<std::u16string>& list);
// The display names of the entries, and the names of groups. Without a name an entry adds nothing,
// or with useAddress its address (a group its member text).
void GetAddressListNames(const std::u16string& text, std::vector<std::u16string>& list, bool useAddress);
// The display names of comma-separated mailboxes: the words without an at sign, cleaned of brackets and
// quotes. Without a name a mailbox adds nothing, or with useAddress its address word with its brackets.
void GetNamesFromAddressList(const std::u16string& text, std::vector<std::u16string>& list, bool useAddress);
// The blank-separated words of a mailbox without an at sign are appended to the name (quotes removed,
// trimmed); the last word with an at sign replaces the address (brackets removed, trimmed).
void SplitNameAndAddress(const std::u16string& text, std::u16string& name, std::u16string& address);

// The valid mail addresses of the text, each added once (compared with case), made lower case with
// lowerCase. Local parts of at most 64 characters, domains of at most 255; an edge comment in
// parentheses is dropped from either.
void ExtractMailAddresses(const std::u16string& text, std::vector<std::u16string>& list, bool lowerCase);
// The text between the first "(" and the first ")" after it, when the "(" opens the text or the ")"
// ends it; with remove the comment and its parentheses are taken out of the text. Empty otherwise.
std::u16string TakeEdgeComment(std::u16string& text, bool remove);

// The entries of the list that are store folder paths: local folders ("\u0192\") and "IMAP\" (any case).
void CollectStoreFolderPaths(const std::u16string& text, std::vector<std::u16string>& list);

// The text before and after its first blank; both the whole text when it has no blank.
void SplitAtFirstBlank(const std::u16string& text, std::u16string& first, std::u16string& rest);
// Line ends removed, TABs made blanks, cut to the maximum length.
void FlattenAndTruncate(std::u16string& text, int maxLength);
// Quotes, angle brackets and parentheses removed, then white space at both ends.
void RemoveAddressPunctuation(std::u16string& text);
// Every "<...>" that holds an at sign and no blank, CR, LF or TAB written with "&lt;" and "&gt;".
void EscapeAngleAddresses(std::u16string& text);
// Appends each element and ", " to the text, then removes the trailing commas and blanks; returns it.
std::u16string JoinWithCommas(std::u16string& text, const std::vector<std::u16string>& list);
