// An address field read as the mail syntax reads it.
#include "text/address_fields.h"

#include <algorithm>

namespace {

enum class Tok { Blank, Atom, Quoted, Comment, Literal, Dot, At, Open, Close, Comma, Semicolon, Colon, Stray };

struct Token
{
    Tok kind;
    size_t start = 0;
    size_t end = 0;
};

// Blanks and folds separate tokens; another control byte is a character of the word it stands
// in, as mail readers read it, so that an address holding one is never read as the address
// without it.
bool IsFieldBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

bool EndsAnAtom(char c)
{
    return IsFieldBlank(c) || std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos;
}

// The end of the run that opens at the place and closes with close, a backslash taking the
// character after it as it stands; npos when it is not closed.
size_t ClosedRunEnd(std::string_view raw, size_t at, char close)
{
    for (size_t i = at + 1; i < raw.size(); ++i) {
        if (raw[i] == '\\')
            ++i;
        else if (raw[i] == close)
            return i + 1;
    }
    return std::string_view::npos;
}

// The end of the comment that opens at the place, the comments it nests included; the value's
// end when it is not closed.
size_t CommentEnd(std::string_view raw, size_t at)
{
    size_t depth = 0;
    for (size_t i = at; i < raw.size(); ++i) {
        if (raw[i] == '\\')
            ++i;
        else if (raw[i] == '(')
            ++depth;
        else if (raw[i] == ')' && --depth == 0)
            return i + 1;
    }
    return raw.size();
}

std::vector<Token> Tokenise(std::string_view raw)
{
    std::vector<Token> tokens;
    for (size_t at = 0; at < raw.size();) {
        const char c = raw[at];
        Tok kind = Tok::Stray;
        size_t end = at + 1;
        switch (c) {
        case '"':
            kind = Tok::Quoted;
            end = std::min(ClosedRunEnd(raw, at, '"'), raw.size()); // an open quote runs to the end
            break;
        case '(':
            kind = Tok::Comment;
            end = CommentEnd(raw, at);
            break;
        case '[':
            if (const size_t close = ClosedRunEnd(raw, at, ']'); close != std::string_view::npos) {
                kind = Tok::Literal;
                end = close;
            }
            break;
        case '.': kind = Tok::Dot; break;
        case '@': kind = Tok::At; break;
        case '<': kind = Tok::Open; break;
        case '>': kind = Tok::Close; break;
        case ',': kind = Tok::Comma; break;
        case ';': kind = Tok::Semicolon; break;
        case ':': kind = Tok::Colon; break;
        case ')':
        case ']':
        case '\\': break;
        default:
            if (IsFieldBlank(c)) {
                kind = Tok::Blank;
                while (end < raw.size() && IsFieldBlank(raw[end]))
                    ++end;
            } else {
                kind = Tok::Atom;
                while (end < raw.size() && !EndsAnAtom(raw[end]))
                    ++end;
            }
        }
        tokens.push_back({kind, at, end});
        at = end;
    }
    return tokens;
}

// One mailbox's address as read: its tokens [first, last), the tokens among them that are shown
// after it (comments and what the grammar does not read), and its addr-spec.
struct ReadAddress
{
    size_t first = 0;
    size_t last = 0;
    std::string spec;
    bool angle = false;
    std::vector<size_t> shownAfter;
};

class FieldReader
{
  public:
    FieldReader(std::string_view raw) : m_raw(raw), m_tokens(Tokenise(raw)) {}

    AddressField Read()
    {
        bool inGroup = false;
        for (size_t i = 0; i < m_tokens.size();) {
            i = SkipCfws(i);
            if (i >= m_tokens.size())
                break;
            switch (m_tokens[i].kind) {
            case Tok::Comma:
                ++i;
                continue;
            case Tok::Semicolon:
                inGroup = false;
                ++i;
                continue;
            case Tok::Colon:
                // A group without a name.
                inGroup = true;
                ++i;
                continue;
            default:
                break;
            }
            i = ReadEntry(i, inGroup);
        }
        return Compose();
    }

  private:
    Tok Kind(size_t i) const { return i < m_tokens.size() ? m_tokens[i].kind : Tok::Comma; }
    bool AtEnd(size_t i) const { return i >= m_tokens.size(); }
    std::string_view Text(size_t i) const
    {
        return m_raw.substr(m_tokens[i].start, m_tokens[i].end - m_tokens[i].start);
    }

    size_t SkipCfws(size_t i) const
    {
        while (!AtEnd(i) && (m_tokens[i].kind == Tok::Blank || m_tokens[i].kind == Tok::Comment))
            ++i;
        return i;
    }

    // A mailbox or the start of a group, from its first token; the token after it.
    size_t ReadEntry(size_t i, bool& inGroup)
    {
        // The phrase: everything up to the first special that gives it a meaning.
        size_t j = i;
        while (!AtEnd(j) && Kind(j) != Tok::At && Kind(j) != Tok::Open && Kind(j) != Tok::Colon &&
               Kind(j) != Tok::Comma && Kind(j) != Tok::Semicolon)
            ++j;
        if (AtEnd(j) || Kind(j) == Tok::Comma || Kind(j) == Tok::Semicolon)
            return j; // words without an address: text
        if (Kind(j) == Tok::Open)
            return ReadAngle(j);
        if (Kind(j) == Tok::Colon) {
            // What stands before a group's ":" is its name (a group inside a group is read as
            // one: its members are the outer group's).
            inGroup = true;
            return j + 1;
        }
        // "@": the words chained by dots before it are the local part; the words before them
        // are text.
        size_t localFirst = j;
        for (size_t k = j; k > i;) {
            size_t before = k - 1;
            while (before > i && (Kind(before) == Tok::Blank || Kind(before) == Tok::Comment))
                --before;
            const Tok kind = Kind(before);
            if (kind == Tok::Atom || kind == Tok::Quoted) {
                if (localFirst != j && Kind(localFirst) != Tok::Dot)
                    break; // two words without a dot between them
                localFirst = before;
            } else if (kind == Tok::Dot) {
                localFirst = before;
            } else {
                break;
            }
            k = before;
        }
        ReadAddress address;
        address.first = localFirst;
        size_t k = localFirst;
        address.spec = ReadLocalPart(k, address);
        const size_t specEnd = ReadDomain(j, address);
        // An angle address that follows makes all of it the angle address's name.
        const size_t next = SkipCfws(specEnd);
        if (Kind(next) == Tok::Open && !AtEnd(next))
            return ReadAngle(next);
        address.last = specEnd;
        Add(std::move(address));
        return specEnd;
    }

    // The local part from the place: words chained by dots, comments and blanks around them
    // left out; the place is left after it.
    std::string ReadLocalPart(size_t& k, ReadAddress& address)
    {
        std::string local;
        bool word = false; // the last token read is a word: a dot is to come before the next
        for (; !AtEnd(k); ++k) {
            const Tok kind = Kind(k);
            if (kind == Tok::Blank)
                continue;
            if (kind == Tok::Comment) {
                address.shownAfter.push_back(k);
            } else if ((kind == Tok::Atom || kind == Tok::Quoted) && !word) {
                local += kind == Tok::Quoted ? WithoutLineBreaks(Text(k)) : std::string(Text(k));
                word = true;
            } else if (kind == Tok::Dot) {
                local += '.';
                word = false;
            } else {
                break;
            }
        }
        return local;
    }

    // The "@" at the place and the domain after it, added to the address; the token after it.
    size_t ReadDomain(size_t at, ReadAddress& address)
    {
        address.spec += '@';
        size_t k = at + 1;
        size_t end = k; // after the last token of the domain
        bool word = false;
        for (; !AtEnd(k); ++k) {
            const Tok kind = Kind(k);
            if (kind == Tok::Blank || kind == Tok::Comment)
                continue;
            if ((kind == Tok::Atom || kind == Tok::Literal) && !word) {
                address.spec += kind == Tok::Literal ? WithoutBlanks(Text(k)) : std::string(Text(k));
                word = true;
            } else if (kind == Tok::Dot) {
                address.spec += '.';
                word = false;
            } else {
                break;
            }
            end = k + 1;
        }
        // The comments among the domain's words are shown after the address; those after it
        // stay where they are.
        for (size_t c = at + 1; c < end; ++c) {
            if (Kind(c) == Tok::Comment)
                address.shownAfter.push_back(c);
        }
        return end;
    }

    // The angle address that opens at the place; the token after it.
    size_t ReadAngle(size_t open)
    {
        ReadAddress address;
        address.first = open;
        address.angle = true;
        size_t k = SkipCfws(open + 1);
        // An obsolete route ("@a.example,@b.example:") is left out.
        if (Kind(k) == Tok::At && !AtEnd(k)) {
            size_t r = k;
            while (!AtEnd(r) && Kind(r) != Tok::Colon && Kind(r) != Tok::Close && Kind(r) != Tok::Open &&
                   Kind(r) != Tok::Semicolon)
                ++r;
            if (Kind(r) == Tok::Colon && !AtEnd(r))
                k = r + 1;
        }
        for (size_t c = open + 1; c < k; ++c) {
            if (Kind(c) == Tok::Comment)
                address.shownAfter.push_back(c);
        }
        address.spec = ReadLocalPart(k, address);
        if (Kind(k) == Tok::At && !AtEnd(k))
            k = ReadDomain(k, address);
        // Up to the closing bracket, what the grammar does not read is shown after the address;
        // without one, the address ends with its domain.
        size_t close = k;
        while (!AtEnd(close) && Kind(close) != Tok::Close && Kind(close) != Tok::Open && Kind(close) != Tok::Comma &&
               Kind(close) != Tok::Semicolon)
            ++close;
        size_t end = k;
        if (!AtEnd(close) && Kind(close) == Tok::Close) {
            for (size_t c = k; c < close; ++c) {
                if (Kind(c) != Tok::Blank)
                    address.shownAfter.push_back(c);
            }
            end = close + 1;
        }
        address.last = end;
        Add(std::move(address));
        return end;
    }

    void Add(ReadAddress address)
    {
        // "<>", "@domain" outside brackets: nothing a reply could go to; shown as text.
        if (address.spec.empty() || address.spec == "@" || (!address.angle && address.spec.front() == '@'))
            return;
        // A domain's closing dot names the same domain.
        if (address.spec.size() > 2 && address.spec.back() == '.' && address.spec.find('@') + 1 < address.spec.size() - 1)
            address.spec.pop_back();
        m_addresses.push_back(std::move(address));
    }

    static std::string WithoutLineBreaks(std::string_view text)
    {
        std::string out(text);
        std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
        return out;
    }

    static std::string WithoutBlanks(std::string_view text)
    {
        std::string out(text);
        std::erase_if(out, [](char c) { return IsFieldBlank(c); });
        return out;
    }

    AddressField Compose() const
    {
        AddressField field;
        const auto addText = [&field, this](AddressPartKind kind, size_t i) {
            const Token& token = m_tokens[i];
            if (kind == AddressPartKind::Text && !field.parts.empty() && field.parts.back().kind == kind &&
                field.parts.back().end == token.start) {
                field.parts.back().end = token.end;
                return;
            }
            field.parts.push_back({kind, token.start, token.end, {}, false});
        };
        const auto kindOf = [](Tok kind) {
            return kind == Tok::Quoted    ? AddressPartKind::Quoted
                   : kind == Tok::Comment ? AddressPartKind::Comment
                                          : AddressPartKind::Text;
        };
        size_t next = 0; // the next address
        for (size_t i = 0; i < m_tokens.size();) {
            if (next < m_addresses.size() && m_addresses[next].first == i) {
                const ReadAddress& address = m_addresses[next++];
                field.addresses.push_back(address.spec);
                const size_t last = std::max(address.last, i + 1);
                field.parts.push_back({AddressPartKind::Address, m_tokens[i].start, m_tokens[last - 1].end,
                                       address.spec, address.angle});
                for (const size_t after : address.shownAfter) {
                    const Token& token = m_tokens[after];
                    field.parts.push_back({kindOf(token.kind), token.start, token.end, {}, false, true});
                }
                i = last;
                continue;
            }
            addText(kindOf(m_tokens[i].kind), i);
            ++i;
        }
        return field;
    }

    std::string_view m_raw;
    std::vector<Token> m_tokens;
    std::vector<ReadAddress> m_addresses;
};

} // namespace

AddressField ReadAddressField(std::string_view raw)
{
    return FieldReader(raw).Read();
}
