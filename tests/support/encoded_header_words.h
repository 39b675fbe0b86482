// Header values holding any characters, written as a mailer writes them: encoded words.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <string>

// The text as base64 encoded words of at most 45 bytes each (a character is never split), folded
// onto lines of their own.
inline std::string FoldedEncodedWords(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string words;
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype length = std::min<qsizetype>(45, utf8.size() - at);
        while (at + length < utf8.size() && (static_cast<unsigned char>(utf8[at + length]) & 0xC0) == 0x80)
            --length;
        words += (words.empty() ? "" : "\r\n ") + std::string("=?utf-8?b?") +
                 utf8.mid(at, length).toBase64().toStdString() + "?=";
        at += length;
    }
    return words;
}
