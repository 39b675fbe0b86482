// Loads arbitrary bytes as a message text in every load mode. The first byte picks the mode.
#include "store/mime_message.h"
#include "system/procquery.h"
#include "text/codepage.h"

#include <cstdint>
#include <cstdio>
#include <string>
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
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const std::u16string folder = GetTempFolder();
    CMimeMessage message;
    message.LoadFromText(text.c_str(), folder, mode);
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
