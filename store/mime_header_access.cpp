/*
 * Reads and writes header fields of a message or its parts through the part's headerMap, keyed by
 * lower-cased name. Readers find names in any case, can strip CR LF TAB folds and decode encoded
 * words, reading raw 8-bit bytes in the code page RawHeaderCodePage picks. The typed getters fall
 * back to a default only when the field is absent. Writers go through StoreHeader, which replaces
 * or appends and counts changes per field; SetHeader then calls CarryPartChange, and RemoveHeader
 * does so only when something was erased.
 */
#include "store/mime_message.h"

#include "text/address_lists.h"
#include "text/codepage.h"
#include "text/encoded_words.h"
#include "text/header_values.h"
#include "text/charsets.h"
#include "text/nocase.h"
#include "text/numbers.h"

namespace {

const std::string kFold = "\r\n\t";

// Each CR LF TAB is deleted whole rather than turned into a space, so "a,\r\n\tb" becomes "a,b"; a
// CR LF followed by a space stays.
void RemoveFolds(std::string& value)
{
    std::string out;
    out.reserve(value.size());
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t at = value.find(kFold, from);
        if (at == std::string::npos)
        {
            out.append(value, from, std::string::npos);
            break;
        }
        out.append(value, from, at - from);
        from = at + kFold.size();
    }
    value.swap(out);
}

} // namespace

const std::string* CMimeMessage::FindFieldValue(const CMimePart& part, std::string_view fieldName)
{
    // An empty name finds nothing; otherwise the name is folded to lower case before lookup.
    if (fieldName.empty())
        return nullptr;
    const auto it = part.headerMap.find_any_case(fieldName);
    return it == part.headerMap.end() ? nullptr : &it->second.value;
}

bool CMimeMessage::FindHeaderValue(const CMimePart& part, const std::string& fieldName, std::string& value,
                                   bool unfold) const
{
    // Cleared first, so a missing field leaves value empty and returns false.
    value.clear();
    const std::string* found = FindFieldValue(part, fieldName);
    if (found == nullptr)
        return false;
    value = *found;
    if (unfold)
        RemoveFolds(value);
    return true;
}

bool CMimeMessage::GetHeader(const CMimePart& part, const std::string& fieldName, std::u16string& text,
                             bool unfold, bool decode) const
{
    const std::string* found = FindFieldValue(part, fieldName);
    // Unlike FindHeaderValue, a missing field returns before text is cleared, so text keeps what
    // it held.
    if (found == nullptr)
        return false;
    // The value is copied only when its folds are taken out.
    std::string unfolded;
    if (unfold)
    {
        unfolded = *found;
        RemoveFolds(unfolded);
        found = &unfolded;
    }
    text.clear();
    // All-ASCII values pass code page 0, so RawHeaderCodePage is consulted only for 8-bit bytes;
    // without decoding, encoded words stay as written.
    if (decode) {
        // Raw 8-bit bytes are read in the charset the part names (see DecodeHeaderValue).
        DecodeHeaderValue(*found, text, IsAsciiBytes(*found) ? 0 : RawHeaderCodePage(part));
    } else
        text = NarrowToWideKeepingBytes(*found, 65001, 65001);
    return true;
}

std::uint16_t CMimeMessage::GetHeaderShort(const CMimePart& part, const std::string& fieldName,
                                           std::uint16_t defaultValue) const
{
    std::u16string text;
    if (!GetHeader(part, fieldName, text, false, false))
        return defaultValue;
    // A present but non-numeric value does not fall back to defaultValue; the conversion's result
    // is returned.
    return TextToUShort(text, false);
}

std::int32_t CMimeMessage::GetHeaderLong(const CMimePart& part, const std::string& fieldName,
                                         std::int32_t defaultValue) const
{
    std::u16string text;
    if (!GetHeader(part, fieldName, text, false, false))
        return defaultValue;
    return static_cast<std::int32_t>(TextToLong(text, false));
}

bool CMimeMessage::GetHeaderBool(const CMimePart& part, const std::string& fieldName, bool defaultValue) const
{
    std::string value;
    if (!FindHeaderValue(part, fieldName, value, false))
        return defaultValue;
    // Only the exact text "1" is true; any other present value, such as "true", gives false, not
    // the default.
    return value == "1";
}

void CMimeMessage::GetAllHeaders(const CMimePart& part, std::string& out, bool unfold) const
{
    // Appends to out without clearing it, in the map's walk order, each field as name, ": ", raw
    // value and CR LF.
    for (const auto& [key, field] : part.headerMap)
    {
        out += field.name;
        out += ": ";
        out += field.value;
        out += "\r\n";
    }
    // Unfolding runs over all of out, including text it held before the call.
    if (unfold)
        RemoveFolds(out);
}

void CMimeMessage::RemoveEmptyHeaders(CMimePart& part)
{
    for (auto it = part.headerMap.begin(); it != part.headerMap.end();)
    {
        // Unlike RemoveHeader, dropping empty fields here does not call CarryPartChange.
        if (it->second.value.empty())
            it = part.headerMap.erase(it);
        else
            ++it;
    }
}

std::int32_t CMimeMessage::GetPartCodePage(const CMimePart& part) const
{
    std::string value;
    if (!FindHeaderValue(part, "Content-Type", value, false))
        return defaultCodePage;
    return ContentTypeCodePageA(value, defaultCodePage);
}

std::int32_t CMimeMessage::RawHeaderCodePage(const CMimePart& part) const
{
    // The code page a Content-Type declares, UTF-8 when it names none; 0 when the part has no
    // Content-Type.
    const auto declared = [](const CMimePart& of) {
        const std::string* contentType = FindFieldValue(of, "Content-Type");
        return contentType != nullptr ? ContentTypeCodePageA(*contentType, kCodePageUtf8) : 0;
    };
    // A part's own charset reads the bytes of its fields where it is one they can be written in.
    if (!IsRoot(part))
    {
        // Tested with no raw bytes; a result of 0 falls through to the message's answer.
        if (const int own = ::RawHeaderCodePage({}, declared(part)); own != 0)
            return own;
    }
    // The message's answer is found once: every reading of its fields gives the same text.
    if (!rawHeaderCodePage_)
        rawHeaderCodePage_ = ::RawHeaderCodePage(rawHeaderBlock_, declared(*this));
    return *rawHeaderCodePage_;
}

namespace {

std::u16string ReadNamedField(const CMimeMessage& message, const char* fieldName, bool unfold)
{
    std::u16string text;
    // The found flag is ignored, so a missing field reads as empty text.
    message.GetHeader(message, fieldName, text, unfold, true);
    return text;
}

} // namespace

std::u16string CMimeMessage::GetFrom() const { return ReadNamedField(*this, "From", false); }
std::u16string CMimeMessage::GetSubject() const { return ReadNamedField(*this, "Subject", false); }
// Address fields are unfolded, so folds between addresses vanish before SplitAddressList sees
// them.
std::u16string CMimeMessage::GetTo() const { return ReadNamedField(*this, "To", true); }
std::u16string CMimeMessage::GetCc() const { return ReadNamedField(*this, "CC", true); }
std::u16string CMimeMessage::GetBcc() const { return ReadNamedField(*this, "BCC", true); }
std::u16string CMimeMessage::GetReplyTo() const { return ReadNamedField(*this, "Reply-To", true); }

void CMimeMessage::GetRecipients(std::vector<std::u16string>& list) const
{
    // list is not cleared here; To, CC and BCC are passed to SplitAddressList in that order.
    SplitAddressList(GetTo(), list);
    SplitAddressList(GetCc(), list);
    SplitAddressList(GetBcc(), list);
}

void CMimeMessage::GetSenders(std::vector<std::u16string>& list) const
{
    SplitAddressList(GetFrom(), list);
}

void CMimeMessage::GetAddresses(std::vector<std::u16string>& list, bool recipients) const
{
    if (recipients)
        GetRecipients(list);
    else
        GetSenders(list);
}

bool CMimeMessage::IsAppendableField(const std::string& fieldName)
{
    return CompareNoCaseA(fieldName, "Subject") == 0 || CompareNoCaseA(fieldName, "To") == 0 ||
           CompareNoCaseA(fieldName, "CC") == 0 || CompareNoCaseA(fieldName, "BCC") == 0;
}

std::string CMimeMessage::GetAppendSeparator(const std::string& fieldName)
{
    if (CompareNoCaseA(fieldName, "Subject") == 0)
        return " ";
    // StoreHeader appends only to Subject, To, CC and BCC, so it never gets the ";" fold below.
    if (CompareNoCaseA(fieldName, "To") == 0 || CompareNoCaseA(fieldName, "CC") == 0 ||
        CompareNoCaseA(fieldName, "BCC") == 0)
        return ", ";
    return ";\r\n\t";
}

void CMimeMessage::SetHeader(CMimePart& part, const std::string& fieldName, const std::string& value, bool append)
{
    StoreHeader(part, fieldName, value, append);
    CarryPartChange(part);
}

void CMimeMessage::StoreHeader(CMimePart& part, const std::string& fieldName, const std::string& value,
                               bool append)
{
    // An empty name or an empty appended value stores nothing, yet SetHeader still calls
    // CarryPartChange.
    if (fieldName.empty() || (append && value.empty()))
        return;
    // Appending to any field other than Subject, To, CC or BCC replaces it instead.
    if (append && !IsAppendableField(fieldName))
        append = false;
    const std::string key = ToLowerA(fieldName);
    const auto it = part.headerMap.find(key);
    if (it != part.headerMap.end())
    {
        STR_MIME_HEADER& field = it->second;
        // An empty existing value is replaced, so no leading separator appears; Subject "Hi"
        // appended with "Re" gives "Hi Re". The stored name keeps the case it was first written
        // with.
        if (append && !field.value.empty())
            field.value += GetAppendSeparator(fieldName) + value;
        else
            field.value = value;
        // The change count stops at INT16_MAX instead of wrapping.
        if (field.changes < INT16_MAX)
            ++field.changes;
    }
    else
        part.headerMap.insert_or_assign(key, STR_MIME_HEADER{fieldName, value, 1});
}

void CMimeMessage::SetHeaderText(CMimePart& part, const std::string& fieldName, const std::u16string& value,
                                 bool append)
{
    SetHeader(part, fieldName, WideToNarrow(value, 65001, 65001), append);
}

void CMimeMessage::SetHeaderShort(CMimePart& part, const std::string& fieldName, std::int16_t value, bool append)
{
    SetHeaderText(part, fieldName, ShortToText(value, false, false), append);
}

void CMimeMessage::SetHeaderLong(CMimePart& part, const std::string& fieldName, std::int32_t value, bool append)
{
    SetHeaderText(part, fieldName, LongToText(value, false, false), append);
}

void CMimeMessage::SetHeaderULong(CMimePart& part, const std::string& fieldName, std::uint32_t value, bool append)
{
    SetHeaderText(part, fieldName, ULongToText(value, false, false), append);
}

void CMimeMessage::SetHeaderByte(CMimePart& part, const std::string& fieldName, std::uint8_t value)
{
    // Widened to int16 and always replaces, never appends.
    SetHeaderShort(part, fieldName, static_cast<std::int16_t>(value), false);
}

void CMimeMessage::RemoveHeader(CMimePart& part, const std::string& fieldName)
{
    // Lower-cased as StoreHeader stores keys; CarryPartChange runs only when a field was erased.
    if (part.headerMap.erase(ToLowerA(fieldName)) > 0)
        CarryPartChange(part);
}
