#include "platform/platformroot.h"

#include <cstdlib>

namespace {

std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    std::string text(value);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

std::string GetPlatformRoot()
{
    const char* root = std::getenv("PRVX_PLATFORM_ROOT");
    if (root != nullptr && root[0] != '\0') {
        std::string text(root);
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }
    std::string data = AbsoluteVariable("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = AbsoluteVariable("HOME");
        if (home.empty())
            return {};
        data = home + "/.local/share";
    }
    return data + "/parvex/platform";
}
