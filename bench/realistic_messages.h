// Generated messages that look like the mail of a real store, for the scan benchmarks: sizes with
// a long tail (median about 3 KB, a few of several MB), long Received chains, folded headers,
// encoded words in several charsets, plain, quoted-printable and 8-bit bodies, one message in
// five multipart/alternative, one in ten with Base64 attachments. The same seed gives the same
// messages on every machine.
#pragma once

#include "tests/support/xorshift_random.h"
#include "text/base64.h"
#include "text/codepage.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace realistic_mail {

// One language of the generated mail: the charset its texts are written in and their words.
struct Language {
    int codePage;
    const char* charset;
    std::vector<std::u16string> words;
};

inline const std::vector<Language>& Languages()
{
    static const std::vector<Language> languages = {
        {20127, "us-ascii", {u"report", u"meeting", u"figures", u"project", u"schedule", u"review", u"budget",
                             u"draft", u"invoice", u"order", u"delivery", u"team", u"holiday", u"update",
                             u"minutes", u"plan", u"release", u"customer", u"server", u"backup", u"question"}},
        {65001, "utf-8", {u"réunion", u"Übersicht", u"naïve", u"café", u"€ 120", u"日本語", u"Grüße", u"señor",
                          u"projet", u"Straße", u"déjà", u"smörgåsbord", u"œuvre", u"Zürich", u"año", u"crème"}},
        {28591, "iso-8859-1", {u"réunion", u"été", u"équipe", u"façade", u"garçon", u"élève", u"à bientôt",
                               u"mañana", u"niño", u"corazón", u"über", u"Größe", u"año", u"déjà"}},
        {1252, "windows-1252", {u"“quoted”", u"résumé", u"naïve", u"€ 40", u"Grüße", u"coöperate", u"façade",
                                u"– dash –", u"œuvre", u"fiancée", u"Müller", u"Ærø"}},
        {28592, "iso-8859-2", {u"zażółć", u"gęślą", u"jaźń", u"Łódź", u"Kraków", u"příliš", u"žluťoučký",
                               u"kůň", u"úpěl", u"ďábelské", u"ódy", u"szczęście"}},
        {20866, "koi8-r", {u"отчёт", u"встреча", u"проект", u"бюджет", u"команда", u"сервер", u"вопрос",
                           u"ответ", u"завтра", u"неделя", u"заказ", u"доставка"}},
        {1251, "windows-1251", {u"привет", u"документ", u"договор", u"счёт", u"письмо", u"сегодня", u"работа",
                                u"отпуск", u"совещание", u"клиент"}},
    };
    return languages;
}

inline std::string Encode(const Language& language, const std::u16string& text)
{
    std::string bytes;
    if (!EncodeCodePage(language.codePage, text, bytes))
        bytes = WideToNarrow(text, 65001, 65001);
    return bytes;
}

inline std::u16string Sentence(CXorShiftRandom& random, const Language& language, int words)
{
    std::u16string text;
    for (int i = 0; i < words; ++i) {
        if (i != 0)
            text += u' ';
        text += language.words[random.Below(static_cast<uint32_t>(language.words.size()))];
    }
    return text;
}

// Base64 lines of 76 characters, each with its CR LF.
inline std::string Base64(const std::string& bytes)
{
    std::string out = Base64EncodeText(bytes, 0);
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    return out;
}

// Quoted-printable lines of at most 76 characters; the line breaks of the text stay hard breaks.
inline std::string QuotedPrintable(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t column = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            out += "\r\n";
            column = 0;
            ++at;
            continue;
        }
        const bool plain = c >= 33 && c <= 126 && c != '=';
        const std::size_t width = plain || c == ' ' ? 1 : 3;
        if (column + width > 75) {
            out += "=\r\n";
            column = 0;
        }
        if (plain || (c == ' ' && at + 1 < bytes.size() && bytes[at + 1] != '\r')) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        column += width;
    }
    return out;
}

// An encoded word of the text, "B" or "Q" encoded, split so that no word exceeds 75 characters.
inline std::string EncodedWords(const Language& language, const std::u16string& text, bool base64)
{
    const std::string bytes = Encode(language, text);
    std::string out;
    const std::size_t chunk = base64 ? 36 : 20;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::string piece = bytes.substr(at, chunk);
        if (!out.empty())
            out += "\r\n ";
        out += std::string("=?") + language.charset + (base64 ? "?B?" : "?Q?");
        if (base64) {
            out += Base64EncodeText(piece, kBase64NoLineBreaks);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            for (const char ch : piece) {
                const unsigned char c = static_cast<unsigned char>(ch);
                if (c == ' ') {
                    out += '_';
                } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
                    out += static_cast<char>(c);
                } else {
                    out += '=';
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
            }
        }
        out += "?=";
    }
    return out;
}

// A number between low and high, evenly spread on a log scale (a long tail to the high side).
inline std::size_t LogSpread(CXorShiftRandom& random, double low, double high)
{
    const double share = random.Below(1000000) / 1000000.0;
    return static_cast<std::size_t>(std::exp(std::log(low) + share * (std::log(high) - std::log(low))));
}

inline std::string DateText(int number, int dayShift)
{
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int day = (number / 97 + dayShift) % 28;
    return std::string(kDays[day % 7]) + ", " + std::to_string(1 + day) + " " + kMonths[number / 2719 % 12] + " 2022 " +
           std::to_string(10 + number % 12) + ":" + std::to_string(10 + number % 50) + ":" +
           std::to_string(10 + number % 47) + " +0100";
}

inline std::string ReceivedLine(CXorShiftRandom& random, int hop, const std::string& date)
{
    const uint32_t host = random.Below(200);
    return "Received: from relay" + std::to_string(host) + ".hop" + std::to_string(hop) + ".example.net (relay" +
           std::to_string(host) + ".hop" + std::to_string(hop) + ".example.net [198.51.100." +
           std::to_string(random.Below(250)) + "])\r\n\tby mx" + std::to_string(hop) +
           ".example.com (Postfix) with ESMTPS id " + std::to_string(random.Next()) +
           "\r\n\tfor <demo.user@example.com>; " + date + "\r\n";
}

// A body text of about the given size in the language: paragraphs of sentences, CR LF lines of
// at most 72 characters.
inline std::u16string BodyText(CXorShiftRandom& random, const Language& language, std::size_t bytes)
{
    std::u16string text;
    std::size_t column = 0;
    while (text.size() < bytes) {
        const std::u16string word = language.words[random.Below(static_cast<uint32_t>(language.words.size()))];
        if (column + word.size() + 1 > 72) {
            text += random.Below(6) == 0 ? u".\r\n\r\n" : u"\r\n";
            column = 0;
        } else if (column != 0) {
            text += u' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    return text + u".\r\n";
}

inline std::string HtmlOf(const std::string& text)
{
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head>\r\n<body><p>";
    for (const char c : text) {
        if (c == '\n')
            html += "<br>\n";
        else if (c != '\r')
            html += c;
    }
    return html + "</p></body></html>\r\n";
}

// The transfer encoding of a text part in the charset: 8-bit or quoted-printable text, 7-bit
// where it is plain ASCII.
inline std::string TextPart(CXorShiftRandom& random, const Language& language, const std::string& subtype,
                            const std::string& bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 128;
    const bool qp = !ascii && random.Below(2) == 0;
    std::string part = "Content-Type: text/" + subtype + "; charset=\"" + language.charset + "\"\r\n";
    part += std::string("Content-Transfer-Encoding: ") + (ascii ? "7bit" : qp ? "quoted-printable" : "8bit") + "\r\n\r\n";
    part += qp ? QuotedPrintable(bytes) : bytes;
    if (part.size() < 2 || part.compare(part.size() - 2, 2, "\r\n") != 0)
        part += "\r\n";
    return part;
}

// One message of the realistic corpus.
inline std::string MakeRealisticMessage(CXorShiftRandom& random, int number)
{
    const auto& languages = Languages();
    const Language& language = languages[random.Below(static_cast<uint32_t>(languages.size()))];
    const Language& english = languages[0];
    const std::string date = DateText(number, 0);

    std::string text;
    const int hops = 1 + static_cast<int>(random.Below(6));
    for (int hop = hops; hop > 0; --hop)
        text += ReceivedLine(random, hop, date);
    text += "Return-Path: <sender" + std::to_string(random.Below(500)) + "@example.org>\r\n";
    if (random.Below(3) == 0)
    {
        // The digests are one folded line each: the encoder's line break is no part of them.
        const auto digest = [](const std::string& bytes, std::size_t length) {
            std::string encoded = Base64(bytes);
            std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
            return encoded.substr(0, length);
        };
        text += "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org; s=mail;\r\n\th=from:to:subject:date:"
                "message-id;\r\n\tbh=" + digest(std::to_string(random.Next()) + std::to_string(random.Next()), 28) +
                ";\r\n\tb=" + digest(std::string(96, static_cast<char>('A' + random.Below(26))), 76) + "\r\n";
    }

    // The sender's name is an encoded word when it is not plain ASCII.
    const std::u16string name = Sentence(random, language, 2);
    const std::string sender = "sender" + std::to_string(random.Below(500)) + "@example.org";
    text += "From: " + (language.codePage == 20127 ? Encode(language, name) : EncodedWords(language, name, random.Below(2) == 0)) +
            " <" + sender + ">\r\n";
    // Recipients: one to a dozen, folded one to a line.
    const int recipients = 1 + static_cast<int>(LogSpread(random, 1, 12));
    text += "To: ";
    for (int r = 0; r < recipients; ++r) {
        if (r != 0)
            text += ",\r\n\t";
        text += "Reader " + std::to_string(random.Below(900)) + " <reader" + std::to_string(random.Below(900)) +
                "@example.com>";
    }
    text += "\r\n";
    if (random.Below(4) == 0)
        text += "Cc: Copy " + std::to_string(random.Below(100)) + " <copy@example.com>\r\n";
    // The subject: plain ASCII, or encoded words (long ones folded); one in four a reply.
    const std::u16string subject = Sentence(random, language, 2 + static_cast<int>(random.Below(8)));
    text += std::string("Subject: ") + (random.Below(4) == 0 ? "Re: " : "") +
            (language.codePage == 20127 ? Encode(language, subject)
                                        : EncodedWords(language, subject, random.Below(2) == 0)) +
            "\r\n";
    text += "Date: " + date + "\r\n";
    text += "Message-ID: <" + std::to_string(number) + "." + std::to_string(random.Next()) + "@mail.example.org>\r\n";
    if (random.Below(5) == 0)
        text += "X-Priority: " + std::to_string(1 + random.Below(5)) + "\r\n";
    if (random.Below(3) == 0)
        text += "X-Mailer: Generated Mailer 4." + std::to_string(random.Below(10)) + "\r\n";
    text += "MIME-Version: 1.0\r\n";

    // Most bodies are short, a few long (log spread: the median near 800 bytes).
    const std::size_t bodyBytes = LogSpread(random, 100, 6000);
    const std::string body = Encode(language, BodyText(random, language, bodyBytes));
    const uint32_t kind = random.Below(100);
    const std::string boundary = "----=_Part_" + std::to_string(number) + "_" + std::to_string(random.Next());
    if (kind < 20) {
        text += "Content-Type: multipart/alternative;\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
        text += "This is a multi-part message in MIME format.\r\n\r\n";
        text += "--" + boundary + "\r\n" + TextPart(random, language, "plain", body);
        text += "--" + boundary + "\r\n" + TextPart(random, language, "html", HtmlOf(body));
        text += "--" + boundary + "--\r\n";
    } else if (kind < 30) {
        text += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
        text += "--" + boundary + "\r\n" + TextPart(random, language, "plain", body);
        const int attachments = 1 + static_cast<int>(random.Below(3) == 0);
        for (int a = 0; a < attachments; ++a) {
            // Attachments of 2 KB to 400 KB; one in forty of several MB.
            const std::size_t size = random.Below(40) == 0 ? 2000000 + random.Below(4000000) : LogSpread(random, 2000, 400000);
            std::string data(size, '\0');
            for (std::size_t i = 0; i < size; i += 4) {
                const uint32_t value = random.Next();
                for (std::size_t b = 0; b < 4 && i + b < size; ++b)
                    data[i + b] = static_cast<char>(value >> (8 * b));
            }
            const std::string fileName = Encode(english, Sentence(random, english, 1)) + std::to_string(a) + ".pdf";
            text += "--" + boundary + "\r\nContent-Type: application/pdf;\r\n\tname=\"" + fileName + "\"\r\n";
            text += "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n\tfilename=\"" + fileName +
                    "\"\r\n\r\n";
            text += Base64(data);
        }
        text += "--" + boundary + "--\r\n";
    } else {
        text += TextPart(random, language, "plain", body);
    }
    return text;
}

// The copy kinds of the corpus.
enum class CopyKind { Exact, ExtraReceived, Near };

// A copy of an earlier message: the same bytes; the same with one more relay in front (as when
// a message comes in twice by two routes); or a near copy: a mailing list's footer added to the
// end and its own header line, which no exact comparison takes for the original.
inline std::string MakeCopy(CXorShiftRandom& random, const std::string& original, CopyKind kind, int number)
{
    switch (kind) {
    case CopyKind::Exact:
        return original;
    case CopyKind::ExtraReceived:
        return ReceivedLine(random, 9, DateText(number, 1)) + original;
    case CopyKind::Near:
        break;
    }
    std::string copy = "List-Id: <team.lists.example.com>\r\n" + original;
    copy += "_______________________________________________\r\nteam mailing list " + std::to_string(number) + "\r\n";
    return copy;
}

} // namespace realistic_mail
