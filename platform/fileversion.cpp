#include "platform/fileversion.h"

#include <algorithm>
#include <cstring>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/peimage.h"
#include "platform/programversion.h"
#include "platform/versionblock.h"
#include "text/native_path.h"

namespace {

// The program's own file is found through the link's target, as the module's path is: a stat of
// the link itself names the loader's file where a tool (a debugger, valgrind) runs the program.
bool IsOwnExecutable(const std::string& path)
{
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", target, PATH_MAX);
    target[length > 0 ? length : 0] = '\0';
    struct stat own {}, other {};
    const bool found = (length > 0 && ::stat(target, &own) == 0) || ::stat("/proc/self/exe", &own) == 0;
    return found && ::stat(path.c_str(), &other) == 0 && own.st_dev == other.st_dev && own.st_ino == other.st_ino;
}

std::string BlockOf(const char16_t* fileName)
{
    if (fileName == nullptr || fileName[0] == u'\0')
        return {};
    std::string path = ToNativePath(fileName);
    if (IsOwnExecutable(path))
        return ProgramVersionBlock();
    return ReadPeVersionResource(path);
}

} // namespace

const std::string& ProgramVersionBlock()
{
    static const std::string block = [] {
        VersionBlockInfo info;
        std::copy(std::begin(kProgramVersionParts), std::end(kProgramVersionParts), info.fileVersion);
        std::copy(std::begin(kProgramVersionParts), std::end(kProgramVersionParts), info.productVersion);
        info.language = 0x0409;
        info.codePage = 1200;
        info.strings = {{u"CompanyName", kProgramCompanyName},
                        {u"FileDescription", kProgramDescription},
                        {u"FileVersion", kProgramVersionText},
                        {u"InternalName", u"PRVX"},
                        {u"LegalCopyright", kProgramCopyright},
                        {u"OriginalFilename", u"prvx"},
                        {u"ProductName", kProgramProductName},
                        {u"ProductVersion", kProgramVersionText}};
        return BuildVersionBlock(info);
    }();
    return block;
}

std::uint32_t GetFileVersionInfoSizeW(const char16_t* fileName)
{
    return static_cast<std::uint32_t>(BlockOf(fileName).size());
}

bool GetFileVersionInfoW(const char16_t* fileName, std::uint32_t size, void* data)
{
    if (data == nullptr || size < 6)
        return false;
    std::string block = BlockOf(fileName);
    if (block.empty())
        return false;
    std::size_t copied = std::min<std::size_t>(size, block.size());
    std::memcpy(data, block.data(), copied);
    // The root's length never reaches past the copy (a cut copy, or a file's block whose length
    // says more than its bytes), so that no lookup reads beyond what is there.
    auto* bytes = static_cast<unsigned char*>(data);
    const std::size_t rootLength = bytes[0] | (std::size_t{bytes[1]} << 8);
    if (rootLength > copied) {
        bytes[0] = static_cast<unsigned char>(copied & 0xFF);
        bytes[1] = static_cast<unsigned char>((copied >> 8) & 0xFF);
    }
    return true;
}
