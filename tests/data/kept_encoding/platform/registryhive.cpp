// A reader of the hive that looks for a byte-order mark by itself, as the check must find.
#include <string>

std::string Load(const std::string& text)
{
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE)
        return "utf-16";
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}
