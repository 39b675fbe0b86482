/*
 * Keeps resources in a map keyed by the upper-cased type and the id, so Add and Find match type
 * names regardless of ASCII letter case; GetCurrentResourceModule hands out one function-local
 * static module.
 */
#include "platform/resource_module.h"

#include "text/nocase.h"

namespace {

std::u16string UpperType(const std::u16string& type)
{
    std::u16string out = type;
    for (char16_t& c : out)
        c = UpperAscii(c);
    return out;
}

} // namespace

void CResourceModule::Add(const std::u16string& type, uint16_t id, std::string bytes)
{
    // A second Add with the same type and id replaces the earlier bytes.
    m_resources[{UpperType(type), id}] = std::move(bytes);
}

const std::string* CResourceModule::Find(const std::u16string& type, uint16_t id) const
{
    auto it = m_resources.find({UpperType(type), id});
    return it == m_resources.end() ? nullptr : &it->second;
}

CResourceModule& GetCurrentResourceModule()
{
    static CResourceModule module;
    return module;
}
