// Classes of characters, key codes and whole texts.
#include "text/char_classes.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Only ASCII A-Z counts; upper-case letters of other scripts never do here.
bool IsUpperChar(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// ASCII letters only, unlike IsLetterChar; IsAllLetters uses this one.
bool IsAsciiLetter(char16_t c)
{
    return IsUpperChar(c) || (c >= u'a' && c <= u'z');
}

} // namespace

bool IsLetterChar(char16_t c)
{
    // u_isalpha looks at one UTF-16 unit, and a surrogate half is no letter, so KeepLetters drops
    // letters outside the Basic Multilingual Plane.
    return u_isalpha(c) != 0;
}

std::u16string KeepLetters(const std::u16string& text)
{
    std::u16string letters;
    std::copy_if(text.begin(), text.end(), std::back_inserter(letters), IsLetterChar);
    return letters;
}

bool IsCharacterKey(int keyCode)
{
    return keyCode == 32 || (keyCode >= 96 && keyCode <= 107) || (keyCode >= 109 && keyCode <= 111) ||
           (keyCode >= 186 && keyCode <= 192) || (keyCode >= 219 && keyCode <= 223) || keyCode == 226;
}

bool IsNavigationKey(int keyCode)
{
    return keyCode >= 33 && keyCode <= 40;
}

bool IsSymbolChar(char16_t c)
{
    return std::u16string_view(u"!#$%&()*^~@").find(c) != std::u16string_view::npos;
}

bool IsDigitChar(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNumber(const std::u16string& text)
{
    // An empty text counts as a number; IsAllDigits gives the same answer by another route.
    return std::all_of(text.begin(), text.end(), IsDigitChar);
}

bool IsAllDigits(const std::u16string& text)
{
    return IsAllFromSet(text, u"0123456789");
}

bool IsAllLetters(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(), IsAsciiLetter);
}

bool IsAllFromSet(const std::u16string& text, const std::u16string& set)
{
    // Without this check, find_first_not_of would let an empty text pass; with it, every text
    // fails for an empty set.
    if (set.empty())
        return false;
    return text.find_first_not_of(set) == std::u16string::npos;
}

int CountDigits(const std::u16string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), IsDigitChar));
}

int CountUppercase(const std::u16string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), IsUpperChar));
}

short CountUppercaseW(const char16_t* text)
{
    short count = 0;
    // A null pointer ends the loop at once and gives 0.
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (IsUpperChar(*p))
            count = static_cast<short>(count + 1);
    }
    return count;
}
