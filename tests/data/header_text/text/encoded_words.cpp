// Lines the header text check finds (reading), and one it leaves (the comment names the calls).
std::u16string WordText(const std::string& bytes, int codePage)
{
    return NarrowToWide(bytes, codePage, kCodePageUtf8);
}
// NarrowToWide(bytes) in a comment is no call.
std::u16string Kept(const std::string& bytes) { return NarrowToWideKeepingBytes(bytes, 65001, 65001); }
