/*
 * Takes "/"-separated paths and URLs apart with plain searches for the last slash, dot, "?" or
 * "&", and finds the program's own file through /proc/self/exe and dladdr. CutBeforeLastDot and
 * WithoutTrailingSlashes are the shared steps; only ExecutablePath and GetCodeModulePath ask the
 * system, the rest work on the text alone.
 */
#include "system/path_text.h"

#include "text/native_path.h"
#include "system/white_space.h"
#include "text/nocase.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::u16string CutBeforeLastDot(const std::u16string& text)
{
    const size_t dot = text.rfind(u'.');
    // "archive.tar.gz" gives "archive.tar", and ".profile" gives an empty text.
    return dot == std::u16string::npos ? text : text.substr(0, dot);
}

std::u16string WithoutTrailingSlashes(std::u16string text)
{
    while (!text.empty() && text.back() == u'/')
        text.pop_back();
    return text;
}

std::u16string ExecutablePath()
{
    char buffer[PATH_MAX + 1];
    // readlink writes no terminating zero, so the length it returns bounds the string; a result of
    // 0 or an error gives empty.
    const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return {};
    return FromNativePath(std::string(buffer, static_cast<size_t>(length)));
}

} // namespace

bool IsLocalPath(const std::u16string& path)
{
    // Only a leading "//" makes a path non-local; empty and relative paths count as local.
    return !(path.size() >= 2 && path[0] == u'/' && path[1] == u'/');
}

bool BeginsWithNoCase(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCaseW(text.substr(0, prefix.size()), prefix) == 0;
}

void GetModulePath(std::u16string& fullPath, std::u16string& folder)
{
    const std::u16string path = ExecutablePath();
    if (path.empty())
        return;
    fullPath = path;
    const size_t slash = path.rfind(u'/');
    // A path without a slash sets fullPath but leaves folder as it was.
    if (slash != std::u16string::npos)
        folder = path.substr(0, slash + 1);
}

std::u16string GetCodeModulePath()
{
    // A static object of this module: dladdr reports the file holding its address, which is the
    // shared library when this code is linked into one.
    static const int anchor = 0;
    Dl_info info {};
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // A name that is not absolute falls back to the executable's path.
    if (info.dli_fname[0] == '/')
        return FromNativePath(info.dli_fname);
    return ExecutablePath();
}

std::u16string GetLastPathComponent(const std::u16string& path)
{
    // Slashes are removed before blanks, so "/a/b " gives "b" while "/a/b/ " trims to "/a/b/" and
    // gives an empty text.
    const std::u16string trimmed = TrimTrailingWhiteSpace(WithoutTrailingSlashes(path));
    const size_t slash = trimmed.rfind(u'/');
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::u16string GetFileNameFromPath(const std::u16string& path, bool keepExtension)
{
    const size_t slash = path.rfind(u'/');
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    return keepExtension ? name : CutBeforeLastDot(name);
}

std::u16string GetFileNameFromUrl(const std::u16string& url, bool keepExtension)
{
    std::u16string name = WithoutTrailingSlashes(url);
    const size_t slash = name.rfind(u'/');
    if (slash != std::u16string::npos)
        name = name.substr(slash + 1);
    const size_t query = name.find(u'?');
    if (query != std::u16string::npos)
        name.erase(query);
    const size_t amp = name.find(u'&');
    if (amp != std::u16string::npos)
        name.erase(amp);
    return keepExtension ? name : CutBeforeLastDot(name);
}

std::u16string GetParentFolder(const std::u16string& path, bool trailingSlash)
{
    std::u16string folder = WithoutTrailingSlashes(path);
    const size_t slash = folder.rfind(u'/');
    // A path without a slash is kept whole; "/a" gives an empty text, or "/" with the flag.
    if (slash != std::u16string::npos)
        folder.erase(slash);
    if (trailingSlash)
        folder += u'/';
    return folder;
}

std::u16string GetFileExtension(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : path.substr(dot + 1);
}

std::u16string GetUncServerName(const std::u16string& path)
{
    // "//server/share" gives "server"; a path of slashes only gives empty.
    const size_t start = path.find_first_not_of(u'/');
    if (start == std::u16string::npos)
        return {};
    const size_t end = path.find(u'/', start);
    return path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

std::u16string GetRelativePath(const std::u16string& base, const std::u16string& fullPath, bool keepExtension)
{
    // Only the base's length is used, not its text; a base as long as the path or longer gives
    // empty. E.g. base "/a" and "/a/b.txt" give "b" without the flag.
    std::u16string rest = base.size() >= fullPath.size() ? std::u16string() : fullPath.substr(base.size());
    const size_t start = rest.find_first_not_of(u'/');
    rest = start == std::u16string::npos ? std::u16string() : rest.substr(start);
    return keepExtension ? rest : CutBeforeLastDot(rest);
}

void QuoteIfContainsBlank(std::u16string& text)
{
    // Only a blank starts quoting; quotes already in the text are left as they are.
    if (text.find(u' ') != std::u16string::npos)
        text = u"\"" + text + u"\"";
}

std::u16string GetShortPath(const std::u16string& path)
{
    return path;
}

std::u16string GetLongPath(const std::u16string& path)
{
    return path;
}
