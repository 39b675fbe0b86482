// Reply and forward prefixes at the start of a subject.
#include "text/subject_prefixes.h"

#include "text/char_classes.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

// The caller passes the upper-case letter, so 'r' and 'R' both match u'R'; only A-Z are folded.
bool IsEither(char16_t c, char16_t upper)
{
    return UpperAscii(c) == upper;
}

} // namespace

std::u16string StripSubjectPrefixes(std::u16string subject)
{
    // Brackets become blanks and the ends are trimmed, so "[Re: x]" is seen as "Re: x".
    std::replace(subject.begin(), subject.end(), u'[', u' ');
    std::replace(subject.begin(), subject.end(), u']', u' ');
    TrimWhiteSpace(subject);
    // The prefixes are counted first and erased at once.
    const auto erasePrefixes = [&subject](std::initializer_list<std::u16string_view> prefixes, std::size_t length) {
        // The prefixes must follow one another with nothing between: "Re:Fw:Re: hi" loses nine
        // units and becomes "hi" after the trim, but "Re: Re: x" loses only the first, because the
        // next three units " Re" match neither prefix.
        std::size_t at = 0;
        const auto atPrefix = [&] {
            // A prefix matches only when all its units lie within the text, so at never passes the
            // end and an end of text stops the loop.
            const std::u16string_view rest = std::u16string_view(subject).substr(at, length);
            return std::any_of(prefixes.begin(), prefixes.end(),
                               [rest](std::u16string_view prefix) { return EqualsNoCaseW(rest, prefix); });
        };
        while (atPrefix())
            at += length;
        subject.erase(0, at);
    };
    erasePrefixes({u"Re:", u"Fw:"}, 3);
    TrimWhiteSpace(subject);
    erasePrefixes({u"Fwd:"}, 4);
    return TrimWhiteSpace(subject);
}

const char16_t* SkipSubjectPrefixes(const char16_t* subject)
{
    if (subject == nullptr)
        return nullptr;
    const char16_t* position = subject;
    while (*position != 0) {
        const char16_t* p = position;
        // p[1] is read only after p[0] matched a letter and so is not NUL.
        if (IsEither(p[0], u'R') && IsEither(p[1], u'E')) {
            p += 2;
        } else if (IsEither(p[0], u'F') && IsEither(p[1], u'W')) {
            p += 2;
            // A NUL after "Fw" does not match 'D', so the end of the text is not passed.
            if (IsEither(*p, u'D'))
                ++p;
        } else {
            break;
        }
        // Skips a counter such as "[2]" in "Re[2]:". A letter stops the skip, so "Reply: x" fails
        // the colon test below and its position is returned unchanged.
        while (*p != 0 && *p != u':' && !IsLetterChar(*p))
            ++p;
        if (*p != u':')
            break;
        ++p;
        while (*p != 0 && IsWhiteSpaceChar(*p))
            ++p;
        // "RE: Fwd: hi" takes two rounds and returns the position of "hi".
        position = p;
    }
    return position;
}
