/*
 * Turns resources of the current or a given resource module into UTF-16 text, derives the plain
 * label and the label with shortcut from a menu command's text, and returns fixed dialog filters,
 * mnemonic characters and a code remapping. The functions share no state, and each resource is
 * looked up by its type and id through the module's Find.
 */
#include "system/resource_texts.h"

#include "system/key_texts.h"
#include "text/codepage.h"
#include "text/nocase.h"

namespace {

void RemoveAmpersands(std::u16string& text) { std::erase(text, u'&'); }

void RemoveTrailingDots(std::u16string& text)
{
    while (!text.empty() && text.back() == u'.') text.pop_back();
}

} // namespace

size_t LoadResourceText(uint16_t id, const std::u16string& type, std::u16string& text, const CResourceModule* module)
{
    const CResourceModule& source = module ? *module : GetCurrentResourceModule();
    const std::string* bytes = source.Find(type, id);
    if (!bytes) return 0;
    text = NarrowToWide(*bytes, GetACP(), kCodePageUtf8);
    // The size returned is the resource's byte count, not the length of the converted text.
    return bytes->size();
}

std::u16string LoadHtmlResource(uint16_t id)
{
    const std::string* found = GetCurrentResourceModule().Find(RT_HTML_TYPE, id);
    if (!found) return {};
    const std::string& bytes = *found;
    // Each 16-bit unit is two bytes, low byte first, whatever the host's byte order; an odd last
    // byte belongs to no unit.
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    };
    auto utf16 = [&](size_t first, size_t count) {
        std::u16string text;
        text.reserve(count);
        for (size_t i = first; i < first + count; ++i) text.push_back(unit(i));
        return text;
    };
    const size_t units = bytes.size() / 2;
    if (bytes.size() >= 2 && unit(0) == 0xFEFF) return utf16(1, units - 1);
    // Ten bytes are five units, which is enough for "<html". The four letters after "<" are
    // compared upper-cased, so "<Html" matches too.
    if (bytes.size() >= 10 && unit(0) == u'<') {
        const char16_t* html = u"HTML";
        bool match = true;
        for (size_t i = 0; i < 4 && match; ++i) {
            match = UpperAscii(unit(i + 1)) == html[i];
        }
        if (match) return utf16(0, units);
    }
    return NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
}

void MenuTextToLabels(const std::u16string& menuText, std::u16string& label, std::u16string& labelWithShortcut,
                      bool clear)
{
    if (clear) {
        label.clear();
        labelWithShortcut.clear();
    }
    std::u16string plain = menuText;
    RemoveAmpersands(plain);
    // For example, "&Open...\tCtrl+O" gives "Open... [Ctrl+O]" here: the dots are not trailing
    // once "]" is appended. The label below becomes "Open".
    if (labelWithShortcut.empty()) {
        std::u16string text = plain;
        if (text.find(u'\t') != std::u16string::npos) {
            std::u16string replaced;
            for (char16_t c : text) {
                if (c == u'\t') replaced += u" [";
                else replaced.push_back(c);
            }
            text = replaced + u"]";
        }
        RemoveTrailingDots(text);
        labelWithShortcut = text;
    }
    if (label.empty()) {
        std::u16string text = plain;
        size_t cut = text.find(u'\t');
        // Text that already has the " [" form, as a label with shortcut does, is cut there as
        // well.
        if (cut == std::u16string::npos) cut = text.find(u" [");
        if (cut != std::u16string::npos) text.resize(cut);
        RemoveTrailingDots(text);
        label = text;
    }
}

std::u16string GetPictureFileFilter()
{
    // Each filter is a description followed by its patterns, each ended by "|".
    return u"Pictures (*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.tiff)|*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.tiff|";
}

std::u16string GetProgramFileFilter(bool scripts)
{
    return scripts ? u"Scripts (*.vb;*.vbs;*.js;*.pl;*.py)|*.vb;*.vbs;*.js;*.pl;*.py|"
                   : u"Applications (*.exe;*.bat;*.cmd)|*.exe;*.bat;*.cmd|";
}

char16_t GetMnemonicChar(const std::u16string& label)
{
    if (label.empty()) return u'Y';
    const size_t amp = label.find(u'&');
    if (amp == std::u16string::npos) return label.front();
    return amp + 1 < label.size() ? label[amp + 1] : u'\0';
}

uint16_t RemapCode(uint16_t code)
{
    // The table is the swap of the first and third bits that hot-key modifiers go through.
    return static_cast<uint16_t>(HotKeyToRegisterModifiers(code));
}
