// Large test inputs: one piece of text written a number of times.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

template <class Char>
std::basic_string<Char> RepeatText(std::basic_string_view<Char> piece, size_t times)
{
    std::basic_string<Char> text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

inline std::string Repeat(std::string_view piece, size_t times)
{
    return RepeatText(piece, times);
}

inline std::u16string Repeat(std::u16string_view piece, size_t times)
{
    return RepeatText(piece, times);
}
