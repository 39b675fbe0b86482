// Generated message files for the benchmarks: a folder of messages with a plain and an HTML
// body, optionally with two Base64 attachments of 48 KB, removed with the object.
#pragma once

#include "tests/support/scratch_folder.h"
#include "text/codepage.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// Builds Base64-looking text for a payload of the given size: bytes / 3 * 4 characters, with any
// remainder dropped, so 48 * 1024 bytes gives 65536 characters. A CR LF follows every 76th
// character and one more ends the text; when the count is a multiple of 76, the text ends in an
// empty line.
inline std::string Base64Lines(std::size_t bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes / 3 * 4; ++i)
    {
        // The characters are picked by (i * 7 + i / 5) % 64. Nothing is really encoded, and every
        // call with the same size returns the same text.
        out.push_back(alphabet[(i * 7 + i / 5) % 64]);
        if (++column == 76)
        {
            out += "\r\n";
            column = 0;
        }
    }
    return out + "\r\n";
}

// Builds one message as text: headers numbered by index, then an outer multipart/mixed part
// holding a multipart/alternative part. That inner part carries the same 60-line paragraph once as
// plain text and once wrapped in HTML.
inline std::string MakeMessage(int index, bool withAttachments)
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
        // Each attachment adds 65536 Base64 characters plus their line breaks, so a message with
        // attachments is far larger than one without.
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

// 64 generated message files in a fresh folder, with a "parts" folder for saved attachments.
class GeneratedMessageFiles
{
public:
    // Writes the 64 messages in binary mode, so their CR LF line ends reach the file as built.
    // Bytes()[i] is the length of the file at Paths()[i], since both are pushed in the same pass.
    explicit GeneratedMessageFiles(bool withAttachments)
    {
        const std::filesystem::path folder = m_scratch.Path();
        std::filesystem::create_directories(folder / "parts");
        for (int i = 0; i < 64; ++i)
        {
            const std::string text = MakeMessage(i, withAttachments);
            const auto path = folder / ("m" + std::to_string(i) + ".eml");
            std::ofstream(path, std::ios::binary) << text;
            m_paths.push_back(NarrowToWide(path.string(), 65001, 65001));
            m_bytes.push_back(text.size());
        }
        m_parts = NarrowToWide((folder / "parts").string(), 65001, 65001);
    }
    GeneratedMessageFiles(const GeneratedMessageFiles&) = delete;
    GeneratedMessageFiles& operator=(const GeneratedMessageFiles&) = delete;

    const std::vector<std::u16string>& Paths() const { return m_paths; }
    const std::vector<std::size_t>& Bytes() const { return m_bytes; }
    const std::u16string& PartsFolder() const { return m_parts; }

private:
    // Owns the folder that holds the message files and the parts folder; the stored paths point
    // into it.
    ScratchFolder m_scratch;
    std::vector<std::u16string> m_paths;
    std::vector<std::size_t> m_bytes;
    std::u16string m_parts;
};
