// The address fields of mail as they stand in raw headers.
#include "text/address_lists.h"

#include "text/nocase.h"
#include "text/split.h"
#include "text/trim.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

bool Holds(std::u16string_view text, char16_t c)
{
    return text.find(c) != std::u16string_view::npos;
}

bool HoldsAnyOf(std::u16string_view text, std::u16string_view set)
{
    return text.find_first_of(set) != std::u16string_view::npos;
}

void EraseChars(std::u16string& text, std::u16string_view set)
{
    std::erase_if(text, [set](char16_t c) { return set.find(c) != std::u16string_view::npos; });
}

void ReplaceEachBy(std::u16string& text, std::initializer_list<std::u16string_view> searches,
                   const std::u16string& replacement)
{
    for (const std::u16string_view search : searches)
        ReplaceAllW(text, std::u16string(search), replacement);
}

// Two blanks made one, in one pass.
void SingleBlanks(std::u16string& text)
{
    ReplaceAllW(text, u"  ", u" ");
}

// A display name freed of trailing white space, TABs, double blanks, brackets and quotes.
void CleanName(std::u16string& name)
{
    TrimRightWhiteSpace(name);
    std::replace(name.begin(), name.end(), u'\t', u' ');
    SingleBlanks(name);
    // Brackets and quotes are erased only after the blanks are joined, so one that stood between
    // two blanks leaves two blanks behind, as in "a ( b".
    EraseChars(name, u"()<>\"'");
}

// A local part or domain that, after an edge comment is taken out, is not empty and holds none of the
// characters an address cannot hold unquoted.
bool IsCleanAddressPart(std::u16string& part)
{
    // The part is changed in place, so a caller that builds from it afterwards gets the text
    // without its edge comment; a part that was only a comment, such as "(x)", is refused.
    const bool hadComment = !TakeEdgeComment(part, true).empty();
    if (hadComment && part.empty())
        return false;
    return !part.empty() && !HoldsAnyOf(part, u" \"\\{}()");
}

bool IsValidLocalPart(std::u16string& local)
{
    // The dot checks look at the text as written, before the edge comment is taken out; the limit
    // of 64 is applied after it, since && calls IsCleanAddressPart first.
    if (local.empty() || local.front() == u'.' || local.back() == u'.')
        return false;
    const bool quoted = local.front() == u'"' && local.back() == u'"';
    if (local.size() >= 4 && !quoted && local.find(u"..") != std::u16string::npos)
        return false;
    return IsCleanAddressPart(local) && local.size() <= 64;
}

bool IsValidDomain(std::u16string& domain)
{
    if (domain.empty() || domain.front() == u'-' || domain.back() == u'-')
        return false;
    return IsCleanAddressPart(domain) && domain.size() <= 255;
}

} // namespace

void SplitAddressList(const std::u16string& text, std::vector<std::u16string>& list)
{
    if (text.empty())
        return;
    std::u16string work = text;
    // CR LF ends an entry like a comma, and each semicolon gets a comma after it so that it closes
    // its entry; empty pieces that doubled commas still leave are skipped below.
    ReplaceAllW(work, u"\r\n", u",");
    ReplaceAllW(work, u";", u";,");
    ReplaceAllW(work, u",,", u",");

    std::vector<std::u16string> entries;
    std::u16string pending;
    // Joins any open quoted text to the piece with a blank: for "Doe, John" <j@x> the pieces "Doe
    // and  John" <j@x> become one entry.
    const auto take = [&entries, &pending](std::u16string piece) {
        if (!pending.empty()) {
            piece = pending + u" " + piece;
            pending.clear();
        }
        entries.push_back(std::move(piece));
    };
    std::size_t start = 0;
    for (std::size_t comma = work.find(u','); comma != std::u16string::npos; comma = work.find(u',', start)) {
        std::u16string piece = work.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty())
            continue;
        const int quotes = CountOverlapping(piece, u"\"");
        // One quote with nothing pending opens a quoted name. A piece without quotes while one is
        // open is added to it as it stands, with no blank. Any other piece, including the one with
        // the closing quote, is taken together with what is pending.
        if ((quotes == 1 && pending.empty()) || (quotes == 0 && !pending.empty()))
            pending += piece;
        else
            take(std::move(piece));
    }
    // The text after the last comma is taken when it holds anything or a quote is still open, so
    // an unclosed quote still yields its entry.
    std::u16string last = work.substr(start);
    if (!last.empty() || !pending.empty())
        take(std::move(last));

    bool inGroup = false;
    for (std::u16string& entry : entries) {
        TrimWhiteSpace(entry);
        SingleBlanks(entry);
        if (inGroup) {
            inGroup = !Holds(entry, u';');
            if (list.empty())
                list.push_back(entry);
            else
                list.back() += u", " + entry;
        } else {
            // A group that closes in its own entry ("name:;") takes no members from later entries.
            const auto colon = entry.find(u':');
            // An entry with a colon and no semicolon after it opens a group, and the entries that
            // follow are appended to it up to and including one with a semicolon: "Team: a@x, b@y;
            // c@z" gives "Team: a@x, b@y;" and "c@z".
            inGroup = colon != std::u16string::npos && entry.find(u';', colon) == std::u16string::npos;
            list.push_back(entry);
        }
    }
}

void GetAddressListNames(const std::u16string& text, std::vector<std::u16string>& list, bool useAddress)
{
    std::vector<std::u16string> entries;
    SplitAddressList(text, entries);
    for (std::u16string& entry : entries) {
        const auto angle = entry.find(u'<');
        // Only the first "<" is looked at; the blank lets Joe<j@x> split into the words Joe and
        // <j@x>.
        if (angle != std::u16string::npos && angle > 0 && entry[angle - 1] != u' ')
            entry.insert(angle, 1, u' ');
        const auto colon = entry.find(u':');
        // An entry that is not a whole group, including one with a colon but no semicolon, is read
        // as mailboxes: "Team: a@x" gives the name Team and, with useAddress, a@x.
        if (colon == std::u16string::npos || !Holds(entry, u';')) {
            std::replace(entry.begin(), entry.end(), u':', u',');
            std::replace(entry.begin(), entry.end(), u';', u',');
            GetNamesFromAddressList(entry, list, useAddress);
            continue;
        }
        std::u16string name = entry.substr(0, colon);
        CleanName(name);
        if (name.empty()) {
            if (!useAddress)
                continue;
            name = entry.substr(colon + 1);
            EraseChars(name, u";");
        }
        list.push_back(name);
    }
}

void GetNamesFromAddressList(const std::u16string& text, std::vector<std::u16string>& list, bool useAddress)
{
    std::u16string work = text;
    ReplaceAllW(work, u"\r\n", u",");
    if (work.empty())
        return;
    for (std::u16string piece : SplitToVector(work, u",", false)) {
        TrimWhiteSpace(piece);
        std::u16string name;
        std::u16string address;
        for (std::u16string& word : SplitToVector(piece, u" ", false)) {
            // Each word with an at sign replaces the address, so the last one wins; the other
            // words gather into the name with a trailing blank that CleanName trims.
            if (Holds(word, u'@'))
                address = std::move(word);
            else
                name += word + u" ";
        }
        CleanName(name);
        if (name.empty()) {
            if (!useAddress)
                continue;
            name = address;
        }
        list.push_back(name);
    }
}

void SplitNameAndAddress(const std::u16string& text, std::u16string& name, std::u16string& address)
{
    if (text.empty())
        return;
    // name is appended to, and address is replaced only by a word with an at sign; neither is
    // cleared first, and an empty text leaves both as they were.
    for (std::u16string& word : SplitToVector(text, u" ", true)) {
        if (Holds(word, u'@'))
            address = std::move(word);
        else
            name += word + u" ";
    }
    EraseChars(name, u"\"'");
    TrimWhiteSpace(name);
    EraseChars(address, u"()<>");
    TrimWhiteSpace(address);
}

void ExtractMailAddresses(const std::u16string& text, std::vector<std::u16string>& list, bool lowerCase)
{
    if (text.empty())
        return;
    std::u16string work = text;
    // Angle brackets become separators but blanks do not: Joe <joe@x> yields the piece joe@x,
    // while in "Joe joe@x" the local part "Joe joe" holds a blank and is refused.
    ReplaceEachBy(work, {u"\r\n", u"\r", u"\n", u";", u":", u"\t", u"<", u">"}, u",");
    // The addresses already listed, so that each new one is looked up once.
    std::unordered_set<std::u16string> listed(list.begin(), list.end());
    for (std::u16string piece : SplitToVector(work, u",", false)) {
        TrimWhiteSpace(piece);
        const auto at = piece.find(u'@');
        if (piece.size() < 3 || at == std::u16string::npos)
            continue;
        std::u16string local = piece.substr(0, at);
        std::u16string domain = piece.substr(at + 1);
        if (!IsValidLocalPart(local) || !IsValidDomain(domain))
            continue;
        // The address is built from the parts as the validators left them, without their edge
        // comments: "(home)joe@x" gives joe@x.
        std::u16string address = local + u"@" + domain;
        if (lowerCase)
            address = ToLowerW(address);
        // insert succeeds only for an address not yet seen, so repeats and addresses the list
        // already held are skipped; with lowerCase the lowered text is compared.
        if (listed.insert(address).second)
            list.push_back(std::move(address));
    }
}

std::u16string TakeEdgeComment(std::u16string& text, bool remove)
{
    const auto open = text.find(u'(');
    const auto close = text.find(u')');
    // Only the first "(" and first ")" count, and only at an edge: jo(e) gives e and leaves jo,
    // (a)b(c) gives a and leaves b(c), and a(b)c gives nothing. An empty "()" is still removed
    // with remove.
    if (open == std::u16string::npos || close == std::u16string::npos || open > close ||
        (open != 0 && close != text.size() - 1))
        return {};
    std::u16string comment = text.substr(open + 1, close - open - 1);
    if (remove)
        text = text.substr(0, open) + text.substr(close + 1);
    return comment;
}

void CollectStoreFolderPaths(const std::u16string& text, std::vector<std::u16string>& list)
{
    std::u16string work = text;
    // Only CR LF is replaced here, so a lone CR or LF stays inside its piece.
    ReplaceEachBy(work, {u"\r\n", u";", u"\t", u"<", u">"}, u",");
    if (work.empty())
        return;
    for (std::u16string piece : SplitToVector(work, u",", false)) {
        TrimWhiteSpace(piece);
        if (piece.starts_with(u"\u0192\\") || BeginsWithNoCaseW(piece, u"IMAP\\"))
            list.push_back(std::move(piece));
    }
}

void SplitAtFirstBlank(const std::u16string& text, std::u16string& first, std::u16string& rest)
{
    const auto blank = text.find(u' ');
    if (blank == std::u16string::npos) {
        first = text;
        rest = text;
        return;
    }
    first = text.substr(0, blank);
    rest = text.substr(blank + 1);
}

void FlattenAndTruncate(std::u16string& text, int maxLength)
{
    EraseChars(text, u"\r\n");
    std::replace(text.begin(), text.end(), u'\t', u' ');
    // A negative maximum counts as zero and empties the text; the length counts UTF-16 code units.
    const std::size_t limit = static_cast<std::size_t>(std::max(maxLength, 0));
    if (text.size() > limit)
        text.resize(limit);
}

void RemoveAddressPunctuation(std::u16string& text)
{
    EraseChars(text, u"\"<>()");
    TrimWhiteSpace(text);
}

void EscapeAngleAddresses(std::u16string& text)
{
    std::u16string out;
    std::size_t copied = 0; // text before this is in out
    std::size_t from = 0;
    for (;;) {
        // Each "<" is paired with the first ">" after it; a pair that is passed over moves the
        // search past its ">", so in "<x <a@b>" the inner address is not escaped.
        const auto open = text.find(u'<', from);
        if (open == std::u16string::npos)
            break;
        const auto close = text.find(u'>', open);
        if (close == std::u16string::npos)
            break;
        const std::u16string_view part = std::u16string_view(text).substr(open, close - open + 1);
        from = close + 1;
        if (HoldsAnyOf(part, u" \r\n\t") || !Holds(part, u'@'))
            continue;
        // The text since the last escaped pair is copied, then the pair with its brackets written
        // as entities: Joe <j@x> becomes Joe &lt;j@x&gt;.
        out.append(text, copied, open - copied);
        out += u"&lt;";
        out += part.substr(1, part.size() - 2);
        out += u"&gt;";
        copied = from;
    }
    if (copied == 0)
        return;
    out.append(text, copied);
    text = std::move(out);
}

std::u16string JoinWithCommas(std::u16string& text, const std::vector<std::u16string>& list)
{
    // The text is added to, not cleared, and the returned value is a copy of the trimmed text.
    for (const std::u16string& element : list)
        text += element + u", ";
    text = TrimRightW(text, u", ");
    return text;
}
