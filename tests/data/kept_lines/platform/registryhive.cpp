// A reader of the hive that splits at LF alone, as the check must find.
#include <string>

void Load(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        pos = end == std::string::npos ? text.size() : end + 1;
    }
}
