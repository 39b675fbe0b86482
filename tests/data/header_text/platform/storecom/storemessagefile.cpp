// The store's reading of a field handed on through a C string.
std::string Decode(const std::u16string& text)
{
    return WideToNarrow(text, 65001, 65001);
}
std::u16string Widened(std::string_view text)
{
    return NarrowToWide(text, 65001, 65001);
}
