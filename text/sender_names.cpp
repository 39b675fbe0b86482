// The display name of a sender text.
#include "text/sender_names.h"

#include "text/trim.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

char* TrimSpace(char* text)
{
    return TrimSpaceInPlaceA(text);
}

char16_t* TrimSpace(char16_t* text)
{
    return TrimSpaceInPlaceW(text);
}

template <typename Char>
std::size_t Length(const Char* text)
{
    return std::basic_string_view<Char>(text).size();
}

// Works in place: one scan sets the start and end indexes of the name, which is then moved to the
// front. An angle address ends the scan at its ">", and a comment ends it at its matching ")".
template <typename Char>
Char* ExtractDisplayName(Char* text)
{
    if (text == nullptr)
        return nullptr;
    static constexpr char kByWayOf[] = "(by way of ";
    const std::basic_string<Char> byWayOf(kByWayOf, kByWayOf + sizeof kByWayOf - 1);
    // Everything from the first "(by way of " on is cut off, case-sensitively.
    const auto cut = std::basic_string_view<Char>(text).find(byWayOf);
    if (cut != std::basic_string_view<Char>::npos)
        text[cut] = 0;
    TrimSpace(text);

    std::size_t length = Length(text);
    if (length == 0)
        return text;
    std::ptrdiff_t start = 0;
    std::ptrdiff_t end = static_cast<std::ptrdiff_t>(length) - 1;
    bool inAngle = false;
    bool inQuotes = false;
    bool escaped = false;
    int depth = 0;
    std::ptrdiff_t angleAt = -1;
    for (std::ptrdiff_t i = 0; text[i] != 0; ++i) {
        const Char c = text[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\') {
            escaped = true;
        } else if (c == '<' && depth == 0 && !inQuotes) {
            inAngle = true;
            angleAt = i;
            if (i > 0)
                end = i - 1;
        } else if (c == '>' && inAngle) {
            // end is still the last index only when "<" stood first, so "<a@b>" gives "a@b"; when
            // text follows ">", as in "<a@b> Name", that text is the name.
            if (i == end) {
                start = angleAt + 1;
                end = i - 1;
            } else if (end < angleAt) {
                // A name came first: what follows the address joins it.
                const std::size_t tail = Length(text + i + 1);
                // The tail moves left over the address, so the buffer never grows: "Name <a@b> Jr"
                // becomes "Name  Jr".
                std::copy(text + i + 1, text + i + 1 + tail, text + end + 1);
                end += static_cast<std::ptrdiff_t>(tail);
                text[end + 1] = 0;
            } else {
                start = i + 1;
            }
            break;
        } else if (c == '(' && !inAngle && !inQuotes) {
            // Only the outermost comment counts, and its content is the name, as in "a@b (Name)".
            if (depth == 0)
                start = i + 1;
            ++depth;
        } else if (c == ')' && depth > 0) {
            if (depth == 1) {
                end = i - 1;
                break;
            }
            --depth;
        } else if (c == '"' && !inAngle && depth == 0) {
            inQuotes = !inQuotes;
        }
    }
    const std::ptrdiff_t kept = std::max<std::ptrdiff_t>(0, end - start + 1);
    std::copy(text + start, text + start + kept, text);
    text[kept] = 0;
    TrimSpace(text);

    // One quote or parenthesis is dropped from each end: a quoted name before <a@b> is kept with
    // its quotes, which go here.
    if (text[0] == '"' || text[0] == '(') {
        length = Length(text);
        std::copy(text + 1, text + length + 1, text);
        length -= 1;
        if (length > 0 && (text[length - 1] == '"' || text[length - 1] == ')'))
            text[length - 1] = 0;
        TrimSpace(text);
    }
    return text;
}

} // namespace

std::string GetSenderNameA(const std::string& sender)
{
    if (sender.empty())
        return {};
    // Copied into a NUL-terminated buffer because the extraction writes into it; the result string
    // ends at the first NUL.
    std::vector<char> buffer(sender.begin(), sender.end());
    buffer.push_back('\0');
    return ExtractDisplayNameInPlaceA(buffer.data());
}

char* ExtractDisplayNameInPlaceA(char* sender)
{
    return ExtractDisplayName(sender);
}

char16_t* ExtractDisplayNameInPlace(char16_t* sender)
{
    return ExtractDisplayName(sender);
}
