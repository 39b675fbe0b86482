// prvx-prompt-demo DUPLICATE ORIGINAL [--headers-compare N] [--criteria N]: the duplicate prompt
// over two message files (a demo root's store holds many pairs), as a scan in "Prompt for Action"
// mode shows it. The answer is printed ("3" Delete, "2" Mark, "1" Skip, "0" Add to Results) and
// the program ends. The window's place is read from and written to the settings under the
// platform root ($PRVX_PLATFORM_ROOT).
#include "controls/window_services.h"
#include "engine/prvx_app.h"
#include "platform/fd_io.h"
#include "results/form_prompt.h"
#include "store/mime_message.h"
#include "system/procquery.h"

#include "tools/tool_usage.h"
#include "text/native_path.h"
#include "system/path_text.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-prompt-demo DUPLICATE ORIGINAL [--headers-compare N] [--criteria N]\n";
    if (const std::optional<int> exit =
            UsageExit(argc, argv, kUsage, {{"--headers-compare", true}, {"--criteria", true}}))
        return *exit;
    std::vector<std::u16string> files;
    int headersCompare = 0, criteria = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headers-compare" && i + 1 < argc)
            headersCompare = std::atoi(argv[++i]);
        else if (arg == "--criteria" && i + 1 < argc)
            criteria = std::atoi(argv[++i]);
        else
            files.push_back(FromNativePath(std::filesystem::absolute(arg).string()));
    }
    if (files.size() != 2)
        return PrintUsage(kUsage, false);
    QApplication app(argc, argv);
    InstallWindowServices();
    theApp.m_Settings.m_productName = u"Parvex";
    theApp.m_strTempFolder = GetTempFolder();
    theApp.m_nHeadersCompare = headersCompare;
    theApp.m_nHeaderCriteria = static_cast<int16_t>(criteria);
    theApp.LoadNameLists();

    // The record the scan would fill from the store: here from the file's own header fields.
    STR_FILE_ITEM item;
    item.FilePath = files[0];
    item.OriginalFilePath = files[1];
    CMimeMessage message;
    if (message.LoadFromFile(files[0], theApp.m_strTempFolder, 0, 0, MimeLoadHeaders)) {
        item.From = message.GetFrom();
        item.Subject = message.GetSubject();
        item.To = message.GetTo();
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(ToNativePath(files[0])), error);
    item.Size = error ? 0 : static_cast<uint32_t>(size);
    item.SizeText = QString::number((item.Size + 1023) / 1024).toStdU16String();
    item.PriorityText = u"Normal";
    item.FolderName = GetFileNameFromPath(GetParentFolder(files[0], false), true);

    int32_t answer = -1;
    FormPrompt* prompt = OpenFormPrompt(item, nullptr, [&](int32_t action) {
        answer = action;
        QApplication::quit();
    });
    if (prompt == nullptr)
        return 1;
    app.exec();
    std::printf("%d\n", answer);
    return 0;
}
