// Throughput of the MIME reader on generated messages: the duplicate search's full load
// (mode 12) and its header-only load (mode 14), on text-only messages and on messages with
// Base64 attachments. Reports MB/s (bytes_per_second) and messages/s (items_per_second).
#include "store/mime_message.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::string Base64Lines(std::size_t bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes / 3 * 4; ++i)
    {
        out.push_back(alphabet[(i * 7 + i / 5) % 64]);
        if (++column == 76)
        {
            out += "\r\n";
            column = 0;
        }
    }
    return out + "\r\n";
}

std::string MakeMessage(int index, bool withAttachments)
{
    std::string m;
    m += "Received: from mx.example.org by mail.example.org; Mon, 7 Dec 2026 10:00:00 +0000\r\n";
    m += "From: Sender " + std::to_string(index) + " <sender@example.org>\r\n";
    m += "To: Reader <reader@example.org>, Other <other@example.org>\r\n";
    m += "Subject: Generated message number " + std::to_string(index) + "\r\n";
    m += "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n";
    m += "Message-ID: <" + std::to_string(index) + "@example.org>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n";
    m += "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n";
    std::string paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += "The quick brown fox jumps over the lazy dog, line " + std::to_string(i) + ".\r\n";
    m += "--inner\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    m += paragraph;
    m += "--inner\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    m += "<html><body><p>" + paragraph + "</p></body></html>\r\n";
    m += "--inner--\r\n";
    if (withAttachments)
    {
        for (int a = 0; a < 2; ++a)
        {
            m += "--outer\r\nContent-Type: application/octet-stream; name=\"data" + std::to_string(a) + ".bin\"\r\n";
            m += "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment\r\n\r\n";
            m += Base64Lines(48 * 1024);
        }
    }
    m += "--outer--\r\n";
    return m;
}

class MessageFiles
{
public:
    explicit MessageFiles(bool withAttachments)
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("prvx-mime-bench-" + std::to_string(::getpid()) + (withAttachments ? "-a" : "-t"));
        std::filesystem::create_directories(folder_ / "parts");
        for (int i = 0; i < 64; ++i)
        {
            const std::string text = MakeMessage(i, withAttachments);
            const auto path = folder_ / ("m" + std::to_string(i) + ".eml");
            std::ofstream(path, std::ios::binary) << text;
            paths_.push_back(NarrowToWide(path.string(), 65001, 65001));
            bytes_.push_back(text.size());
        }
        parts_ = NarrowToWide((folder_ / "parts").string(), 65001, 65001);
    }
    ~MessageFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void Run(benchmark::State& state, MimeLoadMode mode)
    {
        std::size_t bytes = 0;
        std::size_t messages = 0;
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < paths_.size(); ++i)
            {
                CMimeMessage message;
                if (!message.LoadFromFile(paths_[i], parts_, 0, 0, mode))
                    state.SkipWithError("load failed");
                for (const auto& file : message.attachments)
                    ::unlink(WideToNarrow(file.path, 65001, 65001).c_str());
                benchmark::DoNotOptimize(message.plainText.data());
                bytes += bytes_[i];
                ++messages;
            }
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
        state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    }

private:
    std::filesystem::path folder_;
    std::vector<std::u16string> paths_;
    std::vector<std::size_t> bytes_;
    std::u16string parts_;
};

void BM_LoadTextOnly(benchmark::State& state)
{
    MessageFiles files(false);
    files.Run(state, static_cast<MimeLoadMode>(state.range(0)));
}
BENCHMARK(BM_LoadTextOnly)->Arg(MimeLoadScan)->Arg(MimeLoadHeaders);

void BM_LoadWithAttachments(benchmark::State& state)
{
    MessageFiles files(true);
    files.Run(state, static_cast<MimeLoadMode>(state.range(0)));
}
BENCHMARK(BM_LoadWithAttachments)->Arg(MimeLoadScan)->Arg(MimeLoadHeaders);

} // namespace
