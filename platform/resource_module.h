// A module's resources: blocks of bytes found by type and id. The program's own resources are
// added at start-up; a module holds nothing else.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Numeric resource types in their text form.
inline constexpr const char16_t* RT_HTML_TYPE = u"#23";

class CResourceModule
{
public:
    // Type names are compared without regard to case of A to Z.
    void Add(const std::u16string& type, uint16_t id, std::string bytes);
    // The resource's bytes, null when the module has none of that type and id.
    const std::string* Find(const std::u16string& type, uint16_t id) const;

private:
    std::map<std::pair<std::u16string, uint16_t>, std::string> m_resources;
};

// The class library's current resource module (the program's own).
CResourceModule& GetCurrentResourceModule();
