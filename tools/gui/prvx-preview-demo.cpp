// prvx-preview-demo [--select N] FOLDER_OR_FILE...: the message preview pane beside a list of
// messages. A folder (such as a demo root made by prvx-demo) gives one message of each kind it
// holds: plain text, HTML, HTML with an embedded "cid:" image, with an attachment; files are
// listed as they are. --select picks the row shown first (0 by default).
#include "results/preview_pane.h"
#include "store/mime_message.h"
#include "system/procquery.h"
#include "text/nocase.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Sample
{
    QString label;
    std::u16string path;
};

// The first message of each kind under the folder, in path order.
void FindSamples(const fs::path& folder, std::vector<Sample>& samples)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && ToLowerA(it->path().extension().string()) == ".eml")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    const char* kinds[] = {"Plain text", "HTML", "HTML with an embedded image", "With an attachment"};
    bool found[4] = {false, false, false, false};
    for (const fs::path& file : files) {
        CMimeMessage message;
        const std::u16string path = file.u16string();
        if (!message.LoadFromFile(path, GetTempFolder(), 0, 0, MimeLoadDisplay))
            continue;
        int kind = !message.attachments.empty()                             ? 3
                   : message.htmlText.find(u"cid:") != std::u16string::npos ? 2
                   : !message.htmlText.empty()                              ? 1
                                                                            : 0;
        if (found[kind])
            continue;
        found[kind] = true;
        samples.push_back({QString::fromUtf8(kinds[kind]) + QStringLiteral(": ") +
                               QString::fromStdU16String(message.GetSubject()),
                           path});
        if (found[0] && found[1] && found[2] && found[3])
            break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int select = 0;
    std::vector<Sample> samples;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--select" && i + 1 < argc) {
            select = std::atoi(argv[++i]);
        } else if (fs::is_directory(arg)) {
            FindSamples(arg, samples);
        } else {
            samples.push_back(
                {QString::fromStdString(fs::path(arg).filename().string()), fs::path(arg).u16string()});
        }
    }
    if (samples.empty()) {
        std::fprintf(stderr, "usage: prvx-preview-demo [--select N] FOLDER_OR_FILE...\n");
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Parvex preview demo"));
    auto* layout = new QHBoxLayout(&window);
    auto* splitter = new QSplitter(&window);
    auto* list = new QListWidget(splitter);
    for (const Sample& sample : samples)
        list->addItem(sample.label);
    auto* pane = new cwbPreviewPaneClass(splitter);
    splitter->addWidget(list);
    splitter->addWidget(pane);
    splitter->setSizes({300, 700});
    layout->addWidget(splitter);
    QObject::connect(list, &QListWidget::currentRowChanged, pane, [pane, &samples](int row) {
        if (row >= 0 && row < static_cast<int>(samples.size()))
            pane->Navigate(samples[static_cast<size_t>(row)].path);
    });
    list->setCurrentRow(std::clamp(select, 0, static_cast<int>(samples.size()) - 1));
    window.resize(1000, 720);
    window.move(10, 10);
    window.show();
    return app.exec();
}
