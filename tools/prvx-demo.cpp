// prvx-demo PLATFORM_ROOT [--import NAME=DIR]...: makes a complete mail client environment under
// the platform root: the registry values that start-up reads, a stub client executable and a
// message store with its database and folders full of generated messages, among them duplicate
// groups of every kind. --import adds a store folder NAME holding copies of DIR's ".eml" files.
// The messages are the same on every run. An existing store is left alone (exit code 1).
#include "platform/knownfolders.h"
#include "platform/registry.h"
#include "platform/versionblock.h"
#include "tests/support/pefixture.h"
#include "tests/support/xorshift_random.h"
#include "text/base64.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "tools/esewriter/storetables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Flag bits that Make and copyOf put into DemoMessage.flags, which main copies into each message
// row.
constexpr uint32_t kUnread = 0x2;
constexpr uint32_t kFlagged = 0x800;

// Every demo store is the same: its generator always starts from this seed.
constexpr uint32_t kDemoSeed = 0x2545F491u;

// A display name and an address. An empty name makes Address write the bare address.
struct DemoPerson
{
    std::u16string name;
    std::string address;
};

// One language of the demo: its code page and charset name, and texts written in it.
struct DemoLanguage
{
    // codePage is what BodyText and HtmlBody convert the texts into. charset is the name written
    // into the Content-Type and the HTML meta, so the two agree.
    int codePage;
    std::string charset;
    std::vector<std::u16string> subjects;
    std::vector<std::u16string> paragraphs;
};

// The body layouts BuildMessage writes: one plain or HTML part; plain and HTML alternatives; plain
// text mixed with an attachment; or plain text beside HTML with a related inline picture.
enum class DemoKind { Plain, Html, Alternative, Attachment, InlineImage };

// The full text of one message, plus the subject, Message-ID, flags and priority that main copies
// into its message row.
struct DemoMessage
{
    std::string bytes;
    std::u16string subject;
    std::string messageId;
    uint32_t flags = 0;
    // 3 is the value BuildMessage treats as normal; it writes no priority headers for it.
    int32_t priority = 3;
};

// One store folder. inDatabase false gives message files with no folder or message rows. feed
// names the files item-XXXXXXXX.rss instead of msg-XXXXXXXX.eml.
struct DemoFolder
{
    int32_t id = 0;
    int32_t parentId = 0;
    std::u16string name;
    std::u16string storedPath; // "\" separators, relative to the store root
    std::u16string accountId = u"Local Store";
    bool inDatabase = true;
    bool feed = false;
    std::vector<DemoMessage> messages;
};

// What one generated message is made of; BuildMessage turns it into message text.
struct DemoSpec
{
    DemoPerson from;
    std::vector<DemoPerson> to;
    std::u16string subject;
    std::time_t date = 0;
    std::string messageId;
    std::vector<std::string> received;
    // 1 or 5 adds X-Priority and Importance headers; any other value adds neither.
    int32_t priority = 3;
    DemoKind kind = DemoKind::Plain;
    // Points into the static Languages() table, so it stays valid for the whole program.
    const DemoLanguage* language = nullptr;
    std::vector<std::u16string> body;
    std::string attachmentName;
    // Feeds the attachment text or picture, the inline image's Content-ID and the multipart
    // boundary.
    uint32_t attachmentSeed = 0;
};

// Built once on first call. Entry 0 is the UTF-8 language that RandomSpec favours.
const std::vector<DemoLanguage>& Languages()
{
    static const std::vector<DemoLanguage> languages = {
        {65001, "utf-8",
         {u"Quarterly report", u"Lunch on Friday?", u"Minutes of the project meeting", u"Your order has shipped",
          u"Holiday photos", u"Invoice 2041", u"Welcome to the team", u"Server maintenance tonight",
          u"Draft of the proposal", u"Book club: next title", u"Flight itinerary", u"Reminder: dentist"},
         {u"Please find the figures below; the totals changed a little since last week.",
          u"Let me know what you think before the end of the day.",
          u"The meeting moved to room 4 on the second floor.",
          u"Thanks again for your help with the move, it went smoothly.",
          u"Attached is the latest version with the changes we discussed.",
          u"We will send a tracking number as soon as the parcel leaves the depot."}},
        {28591, "iso-8859-1",
         {u"Réunion de lundi", u"Déjeuner à la brasserie", u"Über das Wochenende", u"Café et croissants"},
         {u"Voici le compte rendu de la réunion, avec les décisions prises.",
          u"Wir treffen uns um halb zwölf vor dem Bahnhof, bitte pünktlich sein.",
          u"Le café est servi à dix heures dans la salle à manger."}},
        {1251, "windows-1251",
         {u"Отчёт за квартал", u"Встреча в пятницу", u"Поздравляю с днём рождения"},
         {u"Добрый день! Высылаю отчёт за прошлый квартал.", u"Встреча состоится в пятницу в десять часов.",
          u"Спасибо за помощь, всё прошло отлично."}},
        {20866, "koi8-r",
         {u"Новости клуба", u"Расписание поездов"},
         {u"В субботу клуб открыт с девяти утра.", u"Поезд отправляется в 7:45 с третьего пути."}},
        {932, "shift_jis",
         {u"会議のお知らせ", u"新年のご挨拶"},
         {u"来週の会議は月曜日の午後二時からです。", u"本年もどうぞよろしくお願いいたします。"}},
    };
    return languages;
}

const std::vector<DemoPerson>& People()
{
    // The entry with an empty display name gives a From that is only an address.
    static const std::vector<DemoPerson> people = {
        {u"Alice Morgan", "alice.morgan@example.com"},  {u"Bob Chen", "bob@example.org"},
        {u"Carla Díaz", "carla.diaz@example.net"},     {u"Dmitri Иванов", "dmitri@example.ru"},
        {u"Eve O'Neill", "eve.oneill@example.com"},    {u"Fumiko 山田", "fumiko@example.jp"},
        {u"", "noreply@shop.example.com"},            {u"Günter Müller", "gunter@example.de"},
        {u"Helpdesk", "helpdesk+tickets@example.com"}, {u"Isabelle Lefèvre", "isabelle@example.fr"},
    };
    return people;
}

// The demo mailbox itself: the sender of sent messages and the sole first recipient of received
// ones.
const DemoPerson kOwner = {u"Demo User", "demo.user@example.com"};

bool IsAscii(const std::u16string& text)
{
    // True only when every UTF-16 unit is below 0x80. An empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

std::string Base64(const std::string& bytes)
{
    // Encodes into a buffer of twice the input size plus 8, then trims it to the length the
    // encoder returns. The loop below then gives every LF that lacks a CR in front a CR, so lines
    // end in CR LF like the rest of the message text.
    std::string output(bytes.size() * 2 + 8, '\0');
    std::size_t length = StreamBase64Encode(bytes.data(), bytes.size(), output.data(), output.size());
    output.resize(length);
    std::string lines; // CR LF line ends
    for (char c : output) {
        if (c == '\n' && (lines.empty() || lines.back() != '\r'))
            lines += '\r';
        lines += c;
    }
    return lines;
}

std::string QuotedPrintable(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t lineLength = 0;
    // A CR LF pair is copied as a hard line break and restarts the line count. Printable ASCII
    // other than '=', and the space, stay as they are; every other byte becomes =XX. Before any
    // piece that would take the line past 75 characters, a soft break "=" CR LF is written. For
    // example, after 74 characters a 0xE9 byte gives "=E9", which would make 77, so the break
    // comes first.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A lone CR or LF is not a line break here; it is encoded as =0D or =0A.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += "\r\n";
            ++i;
            lineLength = 0;
            continue;
        }
        std::string piece;
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ')
            piece = std::string(1, static_cast<char>(c));
        else
            piece = {'=', kHex[c >> 4], kHex[c & 15]};
        if (lineLength + piece.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    }
    return out;
}

// A header text: as it is when plain ASCII, else one encoded word (B or Q by turns).
std::string HeaderText(const std::u16string& text, bool base64)
{
    // ASCII text is written as it stands, with no encoded word, whatever base64 says.
    if (IsAscii(text))
        return WideToNarrow(text, 20127, 65001);
    std::string bytes = WideToNarrow(text, 65001, 65001);
    if (base64)
        return "=?utf-8?B?" + Base64EncodeText(bytes, kBase64NoLineBreaks) + "?=";
    // The Q form keeps only letters and digits, turns a space into '_' and turns every other UTF-8
    // byte into =XX. For example, "é" becomes "=C3=A9".
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : bytes) {
        if (c == ' ')
            encoded += '_';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            encoded += static_cast<char>(c);
        else
            encoded += {'=', kHex[c >> 4], kHex[c & 15]};
    }
    return "=?utf-8?Q?" + encoded + "?=";
}

std::string Address(const DemoPerson& person, bool base64)
{
    if (person.name.empty())
        return person.address;
    std::string name = HeaderText(person.name, base64);
    // An ASCII name that contains an apostrophe is put in double quotes. An encoded word is never
    // quoted.
    if (IsAscii(person.name) && person.name.find(u'\'') != std::u16string::npos)
        name = "\"" + name + "\"";
    return name + " <" + person.address + ">";
}

std::string DateText(std::time_t when)
{
    // gmtime_r fills the UTC fields. tm_wday and tm_mon index the name tables, and the zone is
    // always written as +0000.
    std::tm utc {};
    ::gmtime_r(&when, &utc);
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string ReceivedLine(const std::string& relay, std::time_t when)
{
    // Every part of the line comes from the time alone, so the same time always gives the same
    // line. The last octet when % 250 + 1 runs from 1 to 250; for example, a time of 1000 gives
    // .1. Continuation lines start with a tab so that the field folds.
    return "Received: from " + relay + " (" + relay + " [192.0.2." + std::to_string(when % 250 + 1) +
           "])\r\n\tby mx.example.com with ESMTP id " + std::to_string(when % 99991) + ";\r\n\t" + DateText(when);
}

// A small picture: a valid 1x1 PNG whose colour depends on the seed.
std::string PngBytes(uint32_t seed)
{
    // Only the three bytes taken from the seed's low bytes vary between calls; everything else is
    // fixed, so equal seeds give equal pictures.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde", 25);
    png += std::string("\0\0\0\x0cIDAT\x08\xd7", 10);
    png += {static_cast<char>(0x63), static_cast<char>(seed & 0xFF), static_cast<char>((seed >> 8) & 0xFF),
            static_cast<char>((seed >> 16) & 0xFF), 0, 0, 0, 0, 0, 0};
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

std::string AttachmentBytes(const std::string& name, uint32_t seed)
{
    // A name ending in ".png" gets the picture. Any other name gets a text of 20 + seed % 40
    // numbered lines (20 to 59), whose numbers wrap modulo 2^32 in the multiplication.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
        return PngBytes(seed);
    std::string text = "Demo attachment " + name + "\r\n";
    for (uint32_t i = 0; i < 20 + seed % 40; ++i)
        text += "Line " + std::to_string(i) + ": " + std::to_string(seed * 2654435761u + i) + "\r\n";
    return text;
}

std::string BodyText(const DemoSpec& spec)
{
    // Each paragraph is followed by a blank line, then come the signature separator "-- " and the
    // sender's name. The whole text is converted into the language's code page.
    std::u16string text;
    for (const std::u16string& paragraph : spec.body)
        text += paragraph + u"\r\n\r\n";
    text += u"-- \r\n" + spec.from.name;
    return WideToNarrow(text, spec.language->codePage, 65001);
}

std::string HtmlBody(const DemoSpec& spec, const std::string& imageCid)
{
    // The meta charset repeats the part's charset. When imageCid is non-empty, an img that refers
    // to "cid:" plus that id is added; it must match the Content-ID that BuildMessage writes,
    // without its angle brackets.
    std::u16string html = u"<html><head><meta charset=\"" + NarrowToWide(spec.language->charset, 65001, 65001) +
                          u"\"></head><body>";
    for (const std::u16string& paragraph : spec.body)
        html += u"<p>" + paragraph + u"</p>";
    if (!imageCid.empty())
        html += u"<p><img src=\"cid:" + NarrowToWide(imageCid, 65001, 65001) + u"\" alt=\"logo\"></p>";
    html += u"<p><b>" + spec.from.name + u"</b></p></body></html>";
    return WideToNarrow(html, spec.language->codePage, 65001);
}

std::string TextPart(const std::string& type, const DemoSpec& spec, const std::string& bytes)
{
    // Chooses the transfer encoding: 7bit when every byte is below 0x80, base64 for code pages 932
    // and 1251, and quoted-printable for every other text with high bytes.
    bool plainAscii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string part = "Content-Type: " + type + "; charset=\"" + spec.language->charset + "\"\r\n";
    if (plainAscii)
        return part + "Content-Transfer-Encoding: 7bit\r\n\r\n" + bytes + "\r\n";
    if (spec.language->codePage == 932 || spec.language->codePage == 1251)
        return part + "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(bytes) + "\r\n";
    return part + "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + QuotedPrintable(bytes) + "\r\n";
}

std::string Multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts)
{
    // Writes the multipart header with its boundary and a preamble line. Each part follows a
    // "--boundary" line, and "--boundary--" closes the body.
    std::string text = "Content-Type: multipart/" + subtype + ";\r\n\tboundary=\"" + boundary + "\"\r\n\r\n" +
                       "This is a multi-part message in MIME format.\r\n";
    for (const std::string& part : parts)
        text += "\r\n--" + boundary + "\r\n" + part;
    return text + "\r\n--" + boundary + "--\r\n";
}

std::string BuildMessage(const DemoSpec& spec)
{
    std::string text;
    for (const std::string& received : spec.received)
        text += received + "\r\n";
    // The date picks the header encodings. From uses B when the date is even and Subject uses B
    // when it is odd, so a non-ASCII From and Subject always use different forms. To uses B when
    // the date divides by 3.
    text += "From: " + Address(spec.from, spec.date % 2 == 0) + "\r\n";
    std::string to;
    for (const DemoPerson& person : spec.to)
        to += (to.empty() ? "" : ",\r\n\t") + Address(person, spec.date % 3 == 0);
    text += "To: " + to + "\r\n";
    text += "Subject: " + HeaderText(spec.subject, spec.date % 2 == 1) + "\r\n";
    text += "Date: " + DateText(spec.date) + "\r\n";
    text += "Message-ID: " + spec.messageId + "\r\n";
    if (spec.priority != 3) {
        text += "X-Priority: " + std::string(spec.priority == 1 ? "1 (Highest)" : "5 (Lowest)") + "\r\n";
        text += "Importance: " + std::string(spec.priority == 1 ? "High" : "Low") + "\r\n";
    }
    text += "MIME-Version: 1.0\r\n";
    // Built from the date and the attachment seed. The inline-image layout appends "_rel" for its
    // inner part so that the two nested boundaries differ.
    std::string boundary = "----=_Part_" + std::to_string(spec.date) + "_" + std::to_string(spec.attachmentSeed);
    switch (spec.kind) {
    case DemoKind::Plain:
        text += TextPart("text/plain", spec, BodyText(spec));
        break;
    case DemoKind::Html:
        text += TextPart("text/html", spec, HtmlBody(spec, std::string()));
        break;
    case DemoKind::Alternative:
        text += Multipart("alternative", boundary,
                          {TextPart("text/plain", spec, BodyText(spec)), TextPart("text/html", spec, HtmlBody(spec, ""))});
        break;
    case DemoKind::Attachment: {
        std::string bytes = AttachmentBytes(spec.attachmentName, spec.attachmentSeed);
        // Tests for ".png" anywhere in the name, while AttachmentBytes checks the suffix; for the
        // names RandomSpec picks from, the two tests agree.
        bool picture = spec.attachmentName.find(".png") != std::string::npos;
        std::string attachment = "Content-Type: " + std::string(picture ? "image/png" : "text/plain") + ";\r\n\tname=\"" +
                                 spec.attachmentName + "\"\r\nContent-Transfer-Encoding: base64\r\n" +
                                 "Content-Disposition: attachment;\r\n\tfilename=\"" + spec.attachmentName + "\"\r\n\r\n" +
                                 Base64(bytes) + "\r\n";
        text += Multipart("mixed", boundary, {TextPart("text/plain", spec, BodyText(spec)), attachment});
        break;
    }
    case DemoKind::InlineImage: {
        // Written in angle brackets in the Content-ID header, and without them in HtmlBody's cid:
        // reference.
        std::string cid = "logo" + std::to_string(spec.attachmentSeed) + "@demo.example.com";
        std::string image = "Content-Type: image/png;\r\n\tname=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
                            "Content-ID: <" + cid + ">\r\nContent-Disposition: inline;\r\n\tfilename=\"logo.png\"\r\n\r\n" +
                            Base64(PngBytes(spec.attachmentSeed)) + "\r\n";
        std::string related = Multipart("related", boundary + "_rel", {TextPart("text/html", spec, HtmlBody(spec, cid)), image});
        // The outer alternative holds the plain text and a related part; the related part holds
        // the HTML and the picture it shows.
        text += Multipart("alternative", boundary, {TextPart("text/plain", spec, BodyText(spec)), related});
        break;
    }
    }
    return text;
}

// Every random choice comes from m_random, so the exact order of RandomSpec, Make and Random()
// draws fixes every message. Adding, removing or reordering a draw changes everything generated
// after it.
class CDemoBuilder
{
  public:
    DemoSpec RandomSpec(bool sent)
    {
        DemoSpec spec;
        // A language is picked and then, if Chance(45) holds, replaced by the UTF-8 entry. Both
        // draws happen every time, so the draw count stays the same.
        spec.language = &m_random.Pick(Languages());
        if (m_random.Chance(45))
            spec.language = &Languages()[0];
        DemoPerson other = m_random.Pick(People());
        // sent swaps the roles: the owner writes to the picked person; otherwise the picked person
        // writes to the owner. The optional second recipient may repeat someone.
        spec.from = sent ? kOwner : other;
        spec.to = {sent ? other : kOwner};
        if (m_random.Chance(25))
            spec.to.push_back(m_random.Pick(People()));
        spec.subject = m_random.Pick(spec.language->subjects);
        if (m_random.Chance(20))
            spec.subject = (m_random.Chance(50) ? u"Re: " : u"Fw: ") + spec.subject;
        // Each spec moves the clock on by at least 1800 seconds, so dates rise strictly from one
        // spec to the next.
        m_clock += 1800 + m_random.Below(86400);
        spec.date = m_clock;
        spec.messageId = "<" + std::to_string(m_clock) + "." + std::to_string(m_random.Next()) + "@demo.example.com>";
        if (!sent) {
            // Only received messages get Received lines: the first is dated 5 seconds after the
            // message, and the optional second 2 seconds after.
            spec.received.push_back(ReceivedLine("relay" + std::to_string(m_random.Below(4)) + ".example.net", spec.date + 5));
            if (m_random.Chance(50))
                spec.received.push_back(ReceivedLine("smtp.example.org", spec.date + 2));
        }
        // Gives 1 when the first Chance holds; the second Chance is drawn only when the first
        // fails and gives 5; otherwise the priority is 3.
        spec.priority = m_random.Chance(10) ? 1 : m_random.Chance(8) ? 5 : 3;
        uint32_t kind = m_random.Below(10);
        // Below(10) values under 4 give Plain, 4 gives Html, 5 and 6 give Alternative, 7 and 8
        // give Attachment, and the rest give InlineImage.
        spec.kind = kind < 4 ? DemoKind::Plain : kind < 5 ? DemoKind::Html : kind < 7 ? DemoKind::Alternative
                  : kind < 9 ? DemoKind::Attachment : DemoKind::InlineImage;
        uint32_t paragraphs = 1 + m_random.Below(4);
        for (uint32_t i = 0; i < paragraphs; ++i)
            spec.body.push_back(m_random.Pick(spec.language->paragraphs));
        static const std::vector<std::string> names = {"report.txt", "notes.txt", "photo.png", "chart.png", "list.txt"};
        // The name and seed are drawn for every kind, even kinds without an attachment, so each
        // spec uses a fixed set of draws after the body.
        spec.attachmentName = m_random.Pick(names);
        spec.attachmentSeed = m_random.Next();
        return spec;
    }

    DemoMessage Make(const DemoSpec& spec)
    {
        DemoMessage message;
        message.bytes = BuildMessage(spec);
        message.subject = spec.subject;
        message.messageId = spec.messageId;
        message.priority = spec.priority;
        // Flags come from the same generator, so making a message again from an unchanged spec
        // advances the sequence and may give other flags.
        message.flags = (m_random.Chance(30) ? kUnread : 0) | (m_random.Chance(8) ? kFlagged : 0);
        return message;
    }

    CXorShiftRandom& Random() { return m_random; }

  private:
    CXorShiftRandom m_random{kDemoSeed};
    // Only RandomSpec advances this value.
    std::time_t m_clock = 1262304000; // 2010-01-01
};

// The demo's folders, messages and duplicate groups.
std::vector<DemoFolder> MakeDemoFolders()
{
    // The code below refers to folders by their index in this vector, not by id: 1 Inbox, 2 Sent
    // Items, 3 Drafts, 6 Projects, 7 Old Archive, 9 Demo News.
    std::vector<DemoFolder> folders = {
        {1, 0, u"Storage Folders", u"Storage Folders", u"Local Store", true, false, {}},
        {2, 1, u"Inbox", u"Storage Folders\\Inbox", u"Local Store", true, false, {}},
        {3, 1, u"Sent Items", u"Storage Folders\\Sent Items", u"Local Store", true, false, {}},
        {4, 1, u"Drafts", u"Storage Folders\\Drafts", u"Local Store", true, false, {}},
        {5, 1, u"Deleted Items", u"Storage Folders\\Deleted Items", u"Local Store", true, false, {}},
        {6, 1, u"Junk E-mail", u"Storage Folders\\Junk E-mail", u"Local Store", true, false, {}},
        {7, 2, u"Projects", u"Storage Folders\\Inbox\\Projects", u"Local Store", true, false, {}},
        {8, 1, u"Old Archive", u"Storage Folders\\Old Archive", u"Local Store", false, false, {}},
        {20, 0, u"Your feeds", u"Your feeds", u"Feeds", true, true, {}},
        {21, 20, u"Demo News", u"Your feeds\\Demo News", u"Feeds", true, true, {}},
    };
    // Index and count pairs. Folders 0 and 8 get no messages, and the messages for indexes 2 and 3
    // are built as sent ones.
    const std::vector<std::pair<std::size_t, int>> counts = {{1, 110}, {2, 40}, {3, 8},  {4, 30},
                                                             {5, 25},  {6, 30}, {7, 15}, {9, 20}};
    CDemoBuilder builder;
    for (const auto& [index, count] : counts)
        for (int i = 0; i < count; ++i)
            folders[index].messages.push_back(builder.Make(builder.RandomSpec(index == 2 || index == 3)));

    CXorShiftRandom& random = builder.Random();
    // A copy keeps the bytes, subject and Message-ID and only draws new flags, so its file is
    // byte-identical to the original.
    auto copyOf = [&](const DemoMessage& message) {
        DemoMessage copy = message;
        copy.flags = random.Chance(50) ? kUnread : 0;
        return copy;
    };
    // Exact copies within a folder (some of them three times).
    for (int i = 0; i < 15; ++i) {
        // Rounds 0, 3, 6, 9 and 12 copy within Projects and the rest within Inbox. Rounds 0, 5 and
        // 10 add a second copy, giving three identical messages. The copy is taken by value before
        // push_back, so a reallocation of the vector does no harm.
        DemoFolder& folder = folders[i % 3 == 0 ? 6 : 1];
        DemoMessage copy = copyOf(folder.messages[random.Below(static_cast<uint32_t>(folder.messages.size()))]);
        folder.messages.push_back(copy);
        if (i % 5 == 0)
            folder.messages.push_back(copyOf(copy));
    }
    // Exact copies across folders.
    const std::vector<std::size_t> targets = {4, 5, 6, 7};
    for (int i = 0; i < 15; ++i) {
        // Below(110) picks among the first 110 Inbox messages, which are the generated ones
        // because copies were appended after them. The reference stays valid because Inbox is
        // never a target. The targets cycle through Deleted Items, Junk E-mail, Projects and Old
        // Archive.
        const DemoMessage& original = folders[1].messages[random.Below(110)];
        folders[targets[i % targets.size()]].messages.push_back(copyOf(original));
    }
    // Copies that differ only in their Received fields, same Message-Id with other bodies, and
    // the same body under another Message-Id.
    for (int i = 0; i < 30; ++i) {
        // Each round stores one message in Inbox and then alters the spec. Rounds 0 to 9 put an
        // extra Received line in front, 10 to 19 replace the body, and 20 to 29 give a new
        // Message-ID. The altered message goes to Inbox on even rounds and to Old Archive on odd
        // ones.
        DemoSpec spec = builder.RandomSpec(false);
        DemoMessage first = builder.Make(spec);
        folders[1].messages.push_back(first);
        if (i < 10) {
            spec.received.insert(spec.received.begin(), ReceivedLine("backup-mx.example.com", spec.date + 60));
        } else if (i < 20) {
            spec.body = {u"A different text under the same Message-Id, number " + NarrowToWide(std::to_string(i), 65001, 65001)};
        } else {
            spec.messageId = "<resent." + std::to_string(i) + "." + std::to_string(random.Next()) + "@demo.example.com>";
        }
        folders[i % 2 == 0 ? 1 : 7].messages.push_back(builder.Make(spec));
    }
    return folders;
}

bool WriteFileBytes(const fs::path& path, const std::string& bytes)
{
    // Replaces any earlier content. The result is the stream state after close, so it is false if
    // opening, writing or closing failed.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

fs::path FolderDirectory(const fs::path& storeRoot, const std::u16string& storedPath)
{
    std::u16string path = storedPath;
    // Backslashes become slashes and the UTF-8 form is appended to the store root, so "Storage
    // Folders\Inbox" gives storeRoot/Storage Folders/Inbox.
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return storeRoot / WideToNarrow(path, 65001, 65001);
}

bool SetRegistryText(HKEY hive, const char16_t* key, const char16_t* name, const std::u16string& value)
{
    HKEY opened {};
    // Creates or opens the key, writes the value as REG_SZ and always closes the key. The size is
    // in bytes and counts the terminating zero, so "abc" gives 8. Returns true only when both
    // calls return 0.
    if (RegCreateKeyW(hive, key, &opened) != 0)
        return false;
    long result = RegSetValueExW(opened, name, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                                 static_cast<uint32_t>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(opened);
    return result == 0;
}

// A folder named NAME holding DIR's ".eml" files, read in name order.
bool ImportFolder(const std::string& name, const std::string& directory, int32_t id, DemoFolder& folder)
{
    // The name becomes a directory under Storage Folders and part of storedPath, so empty names,
    // dot names and names with a separator are refused.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
        std::fprintf(stderr, "prvx-demo: the folder name \"%s\" cannot be used\n", name.c_str());
        return false;
    }
    std::vector<fs::path> files;
    std::error_code error;
    // Only the top level of DIR is listed. An entry whose type cannot be read is skipped, but a
    // failed listing stops the import.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && ToLowerA(it->path().extension().string()) == ".eml")
            files.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "prvx-demo: cannot list %s: %s\n", directory.c_str(), error.message().c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    folder.id = id;
    // The imported folder sits under Storage Folders (id 1), with the id main passes in.
    folder.parentId = 1;
    folder.name = NarrowToWide(name, 65001, 65001);
    folder.storedPath = u"Storage Folders\\" + folder.name;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        DemoMessage message;
        // Reads the whole file. Any failure other than reaching the end aborts the import. The
        // subject and Message-ID stay empty, so main writes these files but adds no message rows
        // for them.
        message.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "prvx-demo: cannot read %s\n", file.string().c_str());
            return false;
        }
        folder.messages.push_back(std::move(message));
    }
    return true;
}

int Usage()
{
    // Exit code 2 marks wrong use, apart from the 1 used for failures.
    std::fprintf(stderr, "usage: prvx-demo PLATFORM_ROOT [--import NAME=DIR]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")
        return Usage();
    std::vector<std::pair<std::string, std::string>> imports;
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        // After the root, only "--import NAME=DIR" pairs are accepted. The split is at the first
        // '=', so DIR may itself contain '='.
        if (argument != "--import" || i + 1 >= argc)
            return Usage();
        std::string pair = argv[++i];
        std::size_t equals = pair.find('=');
        if (equals == std::string::npos)
            return Usage();
        imports.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    try {
        fs::path platformRoot = fs::absolute(argv[1]);
        fs::create_directories(platformRoot);
        // Set in this process before the store, registry and known-folder calls that follow.
        setenv("PRVX_PLATFORM_ROOT", platformRoot.c_str(), 1);
        const fs::path storeRoot = platformRoot / "Windows Live Mail";
        // Checked before anything but the platform root is created, so an existing store is never
        // touched.
        if (fs::exists(storeRoot)) {
            std::fprintf(stderr, "prvx-demo: %s exists already; remove it to make a new demo store\n",
                         storeRoot.c_str());
            return 1;
        }

        std::vector<DemoFolder> folders = MakeDemoFolders();
        for (std::size_t i = 0; i < imports.size(); ++i) {
            DemoFolder folder;
            // Imported folders get ids 100, 101 and so on in argument order. A failure stops
            // before any store file is written.
            if (!ImportFolder(imports[i].first, imports[i].second, static_cast<int32_t>(100 + i), folder))
                return 1;
            folders.push_back(std::move(folder));
        }

        // The store: folders with message files, then the database that lists them.
        STR_ESE_TABLE folderTable = MakeFoldersTable();
        STR_ESE_TABLE messageTable = MakeMessagesTable();
        // Ids rise across all folders, so each file name and row id is unique; the first file is
        // msg-00000100.eml.
        uint32_t nextId = 0x100;
        std::size_t messageCount = 0;
        for (const DemoFolder& folder : folders) {
            fs::path directory = FolderDirectory(storeRoot, folder.storedPath);
            fs::create_directories(directory);
            // Only folders with inDatabase get a folder row, but every folder gets its directory
            // and files.
            if (folder.inDatabase)
                AddFolderRow(folderTable, {folder.id, folder.name, folder.storedPath, folder.accountId, folder.parentId});
            for (const DemoMessage& message : folder.messages) {
                uint32_t id = nextId++;
                char name[32];
                std::snprintf(name, sizeof name, "%s-%08X.%s", folder.feed ? "item" : "msg", id, folder.feed ? "rss" : "eml");
                if (!WriteFileBytes(directory / name, message.bytes)) {
                    std::fprintf(stderr, "prvx-demo: cannot write %s\n", (directory / name).c_str());
                    return 1;
                }
                ++messageCount;
                // A message row needs its folder in the database and a non-empty Message-ID. Old
                // Archive and imported messages exist only as files, though messageCount counts
                // every file written.
                if (folder.inDatabase && !message.messageId.empty())
                    AddMessageRow(messageTable, {static_cast<int32_t>(id), folder.id, static_cast<int32_t>(message.flags),
                                                 message.priority, static_cast<int32_t>(message.bytes.size()),
                                                 message.subject, message.messageId});
            }
        }
        // A note in the store folder that is no message.
        WriteFileBytes(FolderDirectory(storeRoot, u"Storage Folders\\Inbox") / "notes.txt", "Not a message.\r\n");

        STR_ESE_DATABASE database;
        // The database is written only after every message file, with the folder table first.
        database.tables = {folderTable, messageTable};
        std::string error;
        if (!WriteEseDatabase((storeRoot / "Mail.MSMessageStore").string(), database, &error)) {
            std::fprintf(stderr, "prvx-demo: cannot write the store database: %s\n", error.c_str());
            return 1;
        }

        // The client: a stub executable where start-up looks for it, and its registry values.
        std::u16string programFiles;
        // A false result means no program files folder was found under the platform root, and the
        // run ends with 1.
        if (!SHGetFolderPathW(CSIDL_PROGRAM_FILES, programFiles)) {
            std::fprintf(stderr, "prvx-demo: no program files folder under %s\n", platformRoot.c_str());
            return 1;
        }
        fs::path clientFolder = fs::path(WideToNarrow(programFiles, 65001, 65001)) / "Windows Live" / "Mail";
        fs::create_directories(clientFolder);
        VersionBlockInfo version;
        // The file and product versions get the same four parts, matching the FileVersion and
        // ProductVersion strings below.
        version.fileVersion[0] = version.productVersion[0] = 15;
        version.fileVersion[1] = version.productVersion[1] = 4;
        version.fileVersion[2] = version.productVersion[2] = 3555;
        version.fileVersion[3] = version.productVersion[3] = 308;
        version.strings = {{u"FileDescription", u"Windows Live Mail (demo stub)"},
                           {u"FileVersion", u"15.4.3555.0308"},
                           {u"ProductVersion", u"15.4.3555.0308"}};
        if (!WriteFileBytes(clientFolder / "wlmail.exe", BuildPeImage(BuildVersionBlock(version), false))) {
            std::fprintf(stderr, "prvx-demo: cannot write the client executable\n");
            return 1;
        }
        std::u16string clientPath = NarrowToWide((clientFolder / "wlmail.exe").string(), 65001, 65001);
        std::u16string storePath = NarrowToWide(storeRoot.string(), 65001, 65001);
        // The store root goes under the current user and the client's App Paths entry under the
        // machine hive. Both must succeed; if the first fails, the second is not attempted.
        if (!SetRegistryText(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", u"Store Root", storePath) ||
            !SetRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe",
                             nullptr, clientPath)) {
            std::fprintf(stderr, "prvx-demo: cannot write the registry values\n");
            return 1;
        }
        // The folder count includes the feed folders and any imported ones.
        std::printf("Demo store: %s (%zu folders, %zu messages)\n", storeRoot.c_str(), folders.size(), messageCount);
        return 0;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "prvx-demo: %s\n", exception.what());
        return 1;
    }
}
