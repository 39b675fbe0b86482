// Text from outside the program as a widget shows it.
#include "text/shown_text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <memory>

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kWavingBlackFlag = 0x1F3F4;
constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopDirectionalIsolate = u'\u2069';

bool IsMark(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool IsPictograph(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
}

// A letter or mark of a script other than Latin's ASCII: where a joiner between two of them
// changes how they are drawn.
bool JoinsLetters(char32_t c)
{
    return c > 0x7F && (u_isalpha(static_cast<UChar32>(c)) || IsMark(c));
}

bool IsVariationSelector(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F;
}

bool IsTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

// The code point at the place (a lone surrogate as it stands), and the place after it.
char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t& next)
{
    const char16_t unit = text[at];
    if (U16_IS_LEAD(unit) && at + 1 < text.size() && U16_IS_TRAIL(text[at + 1])) {
        next = at + 2;
        return U16_GET_SUPPLEMENTARY(unit, text[at + 1]);
    }
    next = at + 1;
    return unit;
}

// Whether a character that draws nothing by itself is kept where it stands: it joins, selects
// or tags the characters around it.
bool KeptBetween(char32_t c, char32_t before, char32_t after)
{
    if (c == kZeroWidthJoiner && (IsPictograph(before) || IsPictograph(after)))
        return IsPictograph(after) || IsMark(after) || after == 0xFE0F;
    if (c == kZeroWidthJoiner || c == kZeroWidthNonJoiner)
        return JoinsLetters(before) && JoinsLetters(after);
    if (IsVariationSelector(c))
        return IsPictograph(before) || (before > 0x7F && u_isalpha(static_cast<UChar32>(before)));
    return false;
}

// Whether the text holds a character that runs from right to left (a Hebrew or Arabic letter, an
// Arabic digit). Without one, and with every control of direction written by its code, the text
// lays out from left to right with the words around it in their order: it needs no isolate.
bool HoldsRightToLeft(std::u16string_view text)
{
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        switch (u_charDirection(static_cast<UChar32>(CodePointAt(text, at, next)))) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_ARABIC_NUMBER:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool SeparatesAddressLabels(char16_t c)
{
    return c == u'@' || c == u'.' || c == u'<' || c == u'>';
}

// Each address (a word holding "@") from left to right, its labels between "@", "." and the
// brackets apart from each other: the labels and the separators stand in their written order
// however the letters around run, and only a label's own letters may run from right to left.
std::u16string WithAddressesInOrder(const std::u16string& text)
{
    std::u16string ordered;
    ordered.reserve(text.size() + 16);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && text[end] != u' ' && text[end] != u',' && text[end] != u';')
            ++end;
        if (end == at) {
            ordered += text[at++];
            continue;
        }
        const std::u16string_view word(text.data() + at, end - at);
        if (word.find(u'@') == std::u16string_view::npos) {
            ordered.append(word);
        } else {
            ordered += u'\u2066';
            std::size_t label = 0;
            for (std::size_t i = 0; i <= word.size(); ++i) {
                if (i < word.size() && !SeparatesAddressLabels(word[i]))
                    continue;
                if (i > label)
                    ordered += kFirstStrongIsolate + std::u16string(word.substr(label, i - label)) + kPopDirectionalIsolate;
                if (i < word.size())
                    ordered += word[i];
                label = i + 1;
            }
            ordered += kPopDirectionalIsolate;
        }
        at = end;
    }
    return ordered;
}

// Whether the word is an address: it holds "@".
bool IsAddressWord(std::u16string_view word)
{
    return word.find(u'@') != std::u16string_view::npos;
}

// One entry of a list (a name and its address, or either alone): its words each in order, the
// words of the name together as a first-strong isolate, each address as WithAddressesInOrder
// writes it, the blanks between them outside.
void AppendEntryInOrder(std::u16string& ordered, std::u16string_view entry)
{
    std::size_t name = std::u16string_view::npos; // where the name's words start
    std::size_t nameEnd = 0;                      // and end
    const auto flushName = [&] {
        if (name == std::u16string_view::npos)
            return;
        ordered += kFirstStrongIsolate;
        ordered.append(entry.substr(name, nameEnd - name));
        ordered += kPopDirectionalIsolate;
        name = std::u16string_view::npos;
    };
    std::size_t blanks = 0; // where the blanks since the last word start
    for (std::size_t at = 0; at < entry.size();) {
        if (entry[at] == u' ') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < entry.size() && entry[end] != u' ')
            ++end;
        const std::u16string_view word = entry.substr(at, end - at);
        if (IsAddressWord(word)) {
            flushName();
            ordered.append(entry.substr(blanks, at - blanks));
            ordered += WithAddressesInOrder(std::u16string(word));
            blanks = end;
        } else {
            if (name == std::u16string_view::npos) {
                ordered.append(entry.substr(blanks, at - blanks));
                name = at;
            }
            nameEnd = end;
            blanks = end;
        }
        at = end;
    }
    flushName();
    ordered.append(entry.substr(blanks));
}

// A list as it is written: its separators (",", ";" and ":" outside quoted strings and comments)
// outside every isolate, each entry between them in order (AppendEntryInOrder), the
// whole from left to right.
std::u16string ListInOrder(std::u16string_view text)
{
    std::u16string ordered = u"\u2066";
    bool quoted = false;
    int comment = 0;
    std::size_t entry = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        const char16_t c = at < text.size() ? text[at] : u',';
        if (at < text.size()) {
            if (quoted) {
                if (c == u'\\' && at + 1 < text.size())
                    ++at;
                else if (c == u'"')
                    quoted = false;
                continue;
            }
            if (comment > 0) {
                if (c == u'(')
                    ++comment;
                else if (c == u')')
                    --comment;
                continue;
            }
            if (c == u'"') {
                quoted = true;
                continue;
            }
            if (c == u'(') {
                comment = 1;
                continue;
            }
            if (c != u',' && c != u';' && c != u':')
                continue;
        }
        AppendEntryInOrder(ordered, text.substr(entry, at - entry));
        if (at < text.size())
            ordered += c;
        entry = at + 1;
    }
    ordered += kPopDirectionalIsolate;
    return ordered;
}

icu::BreakIterator* CharacterBreaks()
{
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return breaks.get();
}

// Appends one user-perceived character (start to end of text) as it is shown.
bool CodedAsWell(char32_t c, ShownTextCoding coding)
{
    switch (coding) {
    case ShownTextCoding::AllButAscii: return c < 0x20 || c > 0x7E;
    case ShownTextCoding::UnseenAndLookalike: return ShownTextLooksBlank(c);
    case ShownTextCoding::Unseen: break;
    }
    return false;
}

void AppendCluster(std::u16string& shown, std::u16string_view text, std::size_t start, std::size_t end,
                   char32_t before, const ShownTextOptions& options)
{
    bool carried = false; // a character drawn as itself stands before, to carry a mark
    bool flagTags = false; // the tags of a flag's sequence, kept after its black flag
    std::size_t marks = 0;
    for (std::size_t at = start, next = start; at < end; at = next) {
        const char32_t c = CodePointAt(text, at, next);
        char32_t after = 0;
        if (next < text.size()) {
            std::size_t ignored = 0;
            after = CodePointAt(text, next, ignored);
        }
        flagTags = c == kWavingBlackFlag || (flagTags && IsTag(c));
        const bool kept = KeptBetween(c, before, after) || (IsTag(c) && flagTags);
        bool byCode = (ShownTextByCode(c) && !kept) || CodedAsWell(c, options.coding);
        if (!byCode && IsMark(c)) {
            ++marks;
            byCode = !carried || marks > kShownTextMostStackedMarks;
        } else if (!IsMark(c)) {
            marks = 0;
        }
        if (byCode) {
            shown += CodeText(c);
            carried = false;
        } else {
            if (c == u'&' && options.mnemonics == ShownTextMnemonics::Escaped)
                shown += u'&';
            shown.append(text.substr(at, next - at));
            carried = !IsMark(c) || carried;
        }
        before = c;
    }
}

} // namespace

bool ShownTextByCode(char32_t c)
{
    if (c > 0x10FFFF || U_IS_SURROGATE(c))
        return true;
    const UChar32 point = static_cast<UChar32>(c);
    switch (u_charType(point)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        break;
    }
    // U+2800 draws a blank; U+FFFC and the noncharacters are not drawn as text.
    return c == 0x2800 || c == 0xFFFC || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE ||
           u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

bool ShownTextLooksBlank(char32_t c)
{
    return c != U' ' && c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::u16string CodeText(char32_t c)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string digits;
    for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4)
        digits.insert(digits.begin(), kDigits[rest & 0xF]);
    return u"<U+" + digits + u">";
}

std::u16string ShownText(std::u16string_view text, const ShownTextOptions& options)
{
    std::u16string shown;
    if (text.empty())
        return shown;
    const std::size_t most = options.mostUnits < 1 ? 1 : options.mostUnits;
    icu::BreakIterator* breaks = CharacterBreaks();
    const icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
    if (breaks != nullptr)
        breaks->setText(alias);
    std::size_t fitsWithCut = 0; // the shown length after the last whole character that leaves room for the cut mark
    bool cut = false;
    char32_t before = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start + 1;
        if (breaks != nullptr) {
            const int32_t following = breaks->following(static_cast<int32_t>(start));
            end = following == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(following);
        } else {
            CodePointAt(text, start, end);
        }
        AppendCluster(shown, text, start, end, before, options);
        if (shown.size() > most) {
            cut = true;
            break;
        }
        if (shown.size() < most)
            fitsWithCut = shown.size();
        std::size_t last = end - 1;
        if (U16_IS_TRAIL(text[last]) && last > start && U16_IS_LEAD(text[last - 1]))
            --last;
        std::size_t ignored = 0;
        before = CodePointAt(text, last, ignored);
        start = end;
    }
    if (cut) {
        shown.resize(fitsWithCut);
        shown += kShownTextCut;
    }
    if (!HoldsRightToLeft(shown))
        return shown;
    if (options.form == ShownTextForm::List)
        return ListInOrder(shown);
    shown = WithAddressesInOrder(shown);
    if (options.place == ShownTextPlace::InLine)
        return kFirstStrongIsolate + shown + kPopDirectionalIsolate;
    return shown;
}

std::u16string ShownTextInLine(std::u16string_view text, std::size_t mostUnits)
{
    return ShownText(text, {ShownTextPlace::InLine, ShownTextMnemonics::None, mostUnits, ShownTextCoding::Unseen});
}

std::u16string ShownListInLine(std::u16string_view text, std::size_t mostUnits)
{
    return ShownText(text, {ShownTextPlace::InLine, ShownTextMnemonics::None, mostUnits, ShownTextCoding::Unseen,
                            ShownTextForm::List});
}

std::u16string ShownMenuText(std::u16string_view text)
{
    return ShownText(text, {ShownTextPlace::Alone, ShownTextMnemonics::Escaped, kShownTextMostMenuUnits,
                            ShownTextCoding::Unseen});
}

std::u16string ShownText(const OutsideText& text, const ShownTextOptions& options)
{
    return ShownText(std::u16string_view(text.Raw()), options);
}

std::u16string ShownTextInLine(const OutsideText& text, std::size_t mostUnits)
{
    return ShownTextInLine(std::u16string_view(text.Raw()), mostUnits);
}

std::u16string ShownListInLine(const OutsideText& text, std::size_t mostUnits)
{
    return ShownListInLine(std::u16string_view(text.Raw()), mostUnits);
}

std::u16string ShownMenuText(const OutsideText& text)
{
    return ShownMenuText(std::u16string_view(text.Raw()));
}

std::u16string OwnTextInLine(std::u16string_view text)
{
    if (!HoldsRightToLeft(text))
        return std::u16string(text);
    return kFirstStrongIsolate + std::u16string(text) + kPopDirectionalIsolate;
}
