// Checks that what a window or page wrote into an INI settings file is all in the catalogue of
// settings: a value outside it would be read back by nobody, or not the way it was written.
#pragma once

#include "system/settings_keys.h"

#include <fstream>
#include <string>
#include <vector>

// "Section/Name" of every value of the INI file that the catalogue does not hold.
inline std::vector<std::string> UncataloguedIniValues(const std::string& iniPath)
{
    std::vector<std::string> strays;
    std::ifstream file(iniPath, std::ios::binary);
    std::string line;
    std::string section;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::u16string wideSection(section.begin(), section.end());
        const std::u16string wideName(name.begin(), name.end());
        if (FindSettingKey(wideSection, wideName) == nullptr)
            strays.push_back(section + "/" + name);
    }
    return strays;
}
