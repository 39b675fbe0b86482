// Loads arbitrary bytes as a message in every load mode, as a text or as a file. The first
// byte picks: the mode (its value modulo 10), the read options (bits 4 to 6) and the form (bit
// 7: a file, as the scan reads messages, which may hold NUL bytes; else a text, which ends at
// its first NUL). The header fields a scan shows are then read decoded.
#include "store/mime_message.h"
#include "system/procquery.h"
#include "text/codepage.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr MimeLoadMode kModes[] = {
    MimeLoadWriteAll,       MimeLoadDisplay,   MimeLoadConvertHtml,   MimeLoadScan,
    MimeLoadHeaders,        MimeLoadPathsOnly, MimeLoadPathsOnlyToo,  MimeLoadPathsPostParse,
    MimeLoadMessageParts,   MimeLoadFilesNoPostParse,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const MimeLoadMode mode = kModes[data[0] % (sizeof(kModes) / sizeof(kModes[0]))];
    const MimeReadOptions options = (data[0] >> 4) & 0x7;
    const bool fromFile = (data[0] & 0x80) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const std::u16string folder = GetTempFolder();
    CMimeMessage message;
    if (fromFile)
    {
        static const std::string path = WideToNarrow(folder, 65001, 65001) + "/fuzz-" + std::to_string(::getpid()) + ".eml";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return 0;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (written)
            message.LoadFromFile(NarrowToWide(path, 65001, 65001), folder, 0, 0, mode, options);
        ::unlink(path.c_str());
    }
    else
        message.LoadFromText(text.c_str(), folder, mode, options);
    // The header fields that a scan reads from every message, decoded.
    std::vector<std::u16string> recipients;
    message.GetRecipients(recipients);
    const std::u16string subject = message.GetSubject();
    const std::u16string from = message.GetFrom();
    for (const auto* list : {&message.attachments, &message.embedded})
    {
        for (const auto& file : *list)
        {
            if (file.external == 0)
                ::unlink(WideToNarrow(file.path, 65001, 65001).c_str());
        }
    }
    return 0;
}
