// Prints what the MIME reader makes of a message file: the part tree, the root's header walk,
// the plain and HTML texts and the files written for attachments and embedded parts.
// Usage: prvx-mimedump FILE [MODE]   (MODE: a load mode number, 12 by default)

#include "platform/fd_io.h"
#include "store/mime_message.h"
#include "system/procquery.h"
#include "text/codepage.h"
#include "text/native_path.h"

#include "tools/tool_usage.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, 65001, 65001);
}

// Prints a part and, depth first, all its children, each a parent before its own children. The
// empty string padded to depth * 2 gives the indent: the root at depth 1 gets 2 spaces and a
// grandchild 6. The enum fields print as plain numbers, and an empty string field is left off the
// line.
void PrintPart(const CMimePart& part, int depth)
{
    std::printf("%*s#%d kind=%d encoding=%d disposition=%d codepage=%d headerLength=%u", depth * 2, "",
                static_cast<int>(part.number), static_cast<int>(part.kind), static_cast<int>(part.transferEncoding),
                static_cast<int>(part.disposition), static_cast<int>(part.codePage), part.headerLength);
    if (!part.contentType.empty())
        std::printf(" type=[%s]", part.contentType.c_str());
    if (!part.name.empty())
        std::printf(" name=[%s]", part.name.c_str());
    if (!part.fileName.empty())
        std::printf(" filename=[%s]", part.fileName.c_str());
    if (!part.contentId.empty())
        std::printf(" id=[%s]", part.contentId.c_str());
    if (!part.savedPath.empty())
        std::printf(" saved=[%s]", ToNativePath(part.savedPath).c_str());
    std::printf("\n");
    for (const CMimePart& child : part.children)
        PrintPart(child, depth + 1);
}

// Prints the count, then one line per record. A record counts as "written" when its exists field
// is nonzero.
void PrintFiles(const char* title, const std::vector<STR_FILE_INFO>& files)
{
    std::printf("%s: %zu\n", title, files.size());
    for (const STR_FILE_INFO& file : files)
        std::printf("  [%s] %s (%s)\n", Utf8(file.partName).c_str(), ToNativePath(file.path).c_str(),
                    file.exists != 0 ? "written" : "missing");
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-mimedump FILE [MODE]\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {}))
        return *exit;
    if (argc < 2 || argc > 3)
        return PrintUsage(kUsage, false);
    int mode = MimeLoadScan;
    if (argc == 3)
    {
        const std::string text = argv[2];
        // from_chars takes no leading '+' and no spaces. An empty argument fails with an error
        // code.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), mode);
        // The check that the whole text was read turns "12x" away: from_chars stops at 'x' and
        // reports success.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        {
            std::fprintf(stderr, "prvx-mimedump: bad mode %s\n", argv[2]);
            return 2;
        }
    }
    CMimeMessage message;
    const std::u16string path = NarrowToWide(argv[1], 65001, 65001);
    const bool loaded = message.LoadFromFile(path, GetTempFolder(), 0, 0, static_cast<MimeLoadMode>(mode));
    std::printf("loaded: %s\n", loaded ? "yes" : "no");
    std::printf("parts:\n");
    // The message itself is the root part, so the tree walk starts from it at depth 1.
    PrintPart(message, 1);
    // The header map is walked bucket by bucket. The order therefore follows the hashing and the
    // bucket count, not the order of the fields in the file.
    std::printf("headers (walk order, %zu buckets):\n", message.headerMap.bucket_count());
    for (const auto& [key, field] : message.headerMap)
        std::printf("  %s: %s\n", field.name.c_str(), field.value.c_str());
    std::printf("plain text:\n%s\n", Utf8(message.plainText).c_str());
    std::printf("html text:\n%s\n", Utf8(message.htmlText).c_str());
    PrintFiles("attachments", message.attachments);
    PrintFiles("embedded", message.embedded);
    // A failed load still prints all that was read and exits with 1. A bad mode exits earlier with
    // 2.
    return loaded ? 0 : 1;
}
