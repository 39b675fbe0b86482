/*
 * Finds the platform root folder and relates other paths to it. GetPlatformRoot takes the
 * environment override or else a folder below the user data home. PathBelowPlatformRoot and
 * IsInsidePlatformRoot compare both paths after resolving them, and CanonicalPlatformRoot gives
 * one resolved spelling of the root.
 */
#include "platform/platformroot.h"

#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

std::string GetPlatformRoot()
{
    const char* root = std::getenv("PRVX_PLATFORM_ROOT");
    if (root != nullptr && root[0] != '\0') {
        std::string text(root);
        // Trailing slashes are removed but a lone "/" is kept, so "/srv/p//" becomes "/srv/p".
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }
    const std::string data = UserDataHome();
    return data.empty() ? std::string() : BelowFolder(data, "parvex/platform");
}

std::optional<std::string> PathBelowPlatformRoot(const std::string& path, const std::string& platformRoot)
{
    if (path.empty() || platformRoot.empty())
        return std::nullopt;
    std::error_code error;
    const auto resolved = [&error](const std::string& text) {
        const std::filesystem::path absolute = std::filesystem::absolute(text, error);
        // When absolute fails, an empty path is returned with error set, and each caller checks
        // error before going on.
        return error ? std::filesystem::path() : std::filesystem::weakly_canonical(absolute, error);
    };
    const std::filesystem::path root = resolved(platformRoot);
    if (error)
        return std::nullopt;
    const std::filesystem::path inner = resolved(path);
    if (error)
        return std::nullopt;
    const std::filesystem::path relative = inner.lexically_relative(root);
    // An empty relative path means the two are unrelated, for example on different roots, and a
    // leading ".." means outside. With root /r, path /r/a/b gives "a/b" and path /q gives "../q",
    // so nothing.
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::string text = relative == "." ? std::string() : relative.generic_string();
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsInsidePlatformRoot(const std::string& path, const std::string& platformRoot)
{
    return PathBelowPlatformRoot(path, platformRoot).has_value();
}

std::string CanonicalPlatformRoot()
{
    const std::string root = GetPlatformRoot();
    if (root.empty())
        return {};
    std::error_code error;
    const std::filesystem::path given(root);
    std::filesystem::path path = std::filesystem::weakly_canonical(given, error);
    // When resolving fails, the root is at least normalized lexically.
    if (error)
        path = given.lexically_normal();
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
