/*
 * Fills feed items and channels from Dublin Core child elements. Each field takes the text of the
 * first listed child that exists, and only while the field is still empty, so values set earlier
 * win. Dates are converted through their RFC 822 form.
 */
#include "mailclient/mail_client_host.h"

#include "system/xml_document.h"
#include "text/rfc822_date.h"

namespace {

// The text of the first child of that name, the "dc:" prefix part of the name.
bool ChildText(const CXmlElement& element, const char* name, std::u16string& text)
{
    // The child is looked up by its full name, prefix included, such as "dc:title".
    const CXmlElement child = element.FindChild(name);
    if (!child)
        return false;
    // A child that is present but has empty text still counts as found, so the search ends with
    // the field left empty.
    text = child.GetText();
    return true;
}

void FillFrom(const CXmlElement& element, std::u16string& field, std::initializer_list<const char*> names)
{
    // A field that is already set is never overwritten, and none of its names are looked at.
    if (!field.empty())
        return;
    for (const char* name : names) {
        if (ChildText(element, name, field))
            return;
    }
}

} // namespace

void CMailClientHost::ReadDublinCoreItem(const CXmlElement& element, STR_FEED_ITEM& item, int32_t& time)
{
    // The title falls back to the subject only when the item has no title child.
    FillFrom(element, item.title, {"dc:title", "dc:subject"});
    FillFrom(element, item.author, {"dc:creator", "dc:publisher"});
    FillFrom(element, item.contributor, {"dc:contributor"});
    FillFrom(element, item.description, {"dc:description"});
    std::u16string date;
    // Unlike the text fields, the item's time is replaced whenever a date child exists, even if a
    // time was set before.
    if (ChildText(element, "dc:date", date))
        time = static_cast<int32_t>(DateTextToUnixTime(DateTextToRfc822(date, false), 1));
}

void CMailClientHost::ReadDublinCoreChannel(const CXmlElement& element, STR_FEED_CHANNEL& channel)
{
    FillFrom(element, channel.title, {"dc:title", "dc:subject"});
    // Unlike the item, the channel's author may also come from the contributor when neither a
    // creator nor a publisher is present.
    FillFrom(element, channel.author, {"dc:creator", "dc:publisher", "dc:contributor"});
    FillFrom(element, channel.description, {"dc:description"});
    FillFrom(element, channel.identifier, {"dc:identifier"});
    std::u16string date;
    // The channel's date text is only set when it is still empty, and it is kept in RFC 822 form
    // rather than as a time.
    if (channel.dateText.empty() && ChildText(element, "dc:date", date))
        channel.dateText = DateTextToRfc822(date, true);
}
