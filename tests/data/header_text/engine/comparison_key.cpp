// A line the header text check finds (a field's value on the way to the key), and one it leaves.
std::u16string RawHeader(const std::string& value)
{
    return NarrowToWide(value, 65001, 65001);
}
std::u16string Failed(const std::exception& exception) { return NarrowToWide(exception.what(), 65001, 65001); }
