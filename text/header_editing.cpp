// Editing header fields inside a raw header text.
#include "text/header_editing.h"

#include "text/nocase.h"
#include "text/split.h"
#include "text/stringhash.h"
#include "text/trim.h"
#include "text/wrapping.h"

#include <algorithm>

namespace {

const std::u16string kLineEnd = u"\r\n";
const std::u16string kFolding = u"\r\n\t";

// Which continuation lines a field line holds: those folded with a TAB (what the editing of whole
// fields treats as part of its field), or those folded with a TAB or a blank (RFC 5322's folding).
enum class Folds { TabOnly, TabOrBlank };

// The lines of the text split at CR LF (empty lines kept), each holding its folded continuation
// lines with their foldings. Working on these instead of a placeholder keeps any text intact.
std::vector<std::u16string> FieldLines(const std::u16string& text, Folds folds = Folds::TabOnly)
{
    std::vector<std::u16string> lines;
    for (std::u16string& piece : SplitToVector(text, kLineEnd, true)) {
        const bool folded =
            !piece.empty() && (piece.front() == u'\t' || (folds == Folds::TabOrBlank && piece.front() == u' '));
        if (!lines.empty() && folded)
            lines.back() += kLineEnd + piece;
        else
            lines.push_back(std::move(piece));
    }
    return lines;
}

std::u16string Ending(const std::u16string& text)
{
    if (text.ends_with(u"\r\n\r\n"))
        return u"\r\n\r\n";
    if (text.ends_with(kLineEnd))
        return kLineEnd;
    return {};
}

bool HoldsFieldSeparator(const std::u16string& line)
{
    return line.find(u": ") != std::u16string::npos;
}

// A field value as it can stand in a header: every line break in it (CR LF, a lone CR or a lone
// LF) becomes CR LF and continues the field, a TAB put after it where no blank or TAB follows,
// so that a value never ends the field, starts another one or ends the header block.
std::u16string FieldValue(const std::u16string& value)
{
    if (value.find_first_of(u"\r\n") == std::u16string::npos)
        return value;
    std::u16string result;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char16_t c = value[at];
        if (c != u'\r' && c != u'\n') {
            result += c;
            continue;
        }
        if (c == u'\r' && at + 1 < value.size() && value[at + 1] == u'\n')
            ++at;
        if (at + 1 >= value.size())
            break; // a break that ends the value ends nothing
        result += kLineEnd;
        if (value[at + 1] != u' ' && value[at + 1] != u'\t')
            result += u'\t';
    }
    return result;
}

} // namespace

std::u16string RemoveHeaderField(const std::u16string& header, const std::u16string& name)
{
    const std::u16string ending = Ending(header);
    std::u16string result;
    bool previousDropped = false;
    for (const std::u16string& line : FieldLines(header)) {
        if (BeginsWithNoCaseW(line, name) || (previousDropped && !HoldsFieldSeparator(line))) {
            previousDropped = true;
            continue;
        }
        previousDropped = false;
        result += line + kLineEnd;
    }
    return TrimRightWhiteSpace(result) + ending;
}

void SetHeaderField(std::u16string& header, const std::u16string& name, const std::u16string& value, bool add)
{
    const std::u16string ending = Ending(header);
    const std::u16string fieldValue = FieldValue(value);
    std::u16string result;
    bool found = false;
    for (const std::u16string& line : FieldLines(header)) {
        if (BeginsWithNoCaseW(line, name)) {
            result += name + u": " + fieldValue + kLineEnd;
            found = true;
        } else {
            result += line + kLineEnd;
        }
    }
    TrimRightWhiteSpace(result);
    if (!found && add)
        result += kLineEnd + name + u": " + fieldValue;
    header = result + ending;
}

void SetTextContentType(std::u16string& header, short html)
{
    static const std::u16string kField = u"Content-Type: ";
    std::u16string result;
    // A fold right after the ";" belongs to the parameters whichever blank begins it.
    for (const std::u16string& line : FieldLines(header, Folds::TabOrBlank)) {
        if (!BeginsWithNoCaseW(line, kField)) {
            result += line + kLineEnd;
            continue;
        }
        const std::u16string oldValue = line.substr(kField.size());
        // The parameters keep what follows the ";" whole, a fold (CR LF and a TAB or blank) after it too.
        const auto semicolon = oldValue.find(u';');
        const std::u16string parameters =
            semicolon == std::u16string::npos ? std::u16string() : oldValue.substr(semicolon + 1);
        std::u16string newValue = html == 1 ? u"text/html" : u"text/plain";
        if (parameters.find_first_not_of(u" \t\r\n") != std::u16string::npos) {
            const bool spaced = parameters[0] == u' ' || parameters[0] == u'\t' || parameters[0] == u'\r';
            newValue += (spaced ? u";" : u"; ") + parameters;
        }
        result += kField + newValue + kLineEnd;
    }
    header = TrimRightWhiteSpace(result);
}

void SetHeaderParameterA(std::string& value, const std::string& name, const std::string& parameterValue)
{
    static const std::string kBlanks = " \r\n\t";
    // The new value as a quoted string: a quote or backslash in it is escaped with a backslash and
    // a line break becomes a blank, so that it can neither end the value nor the header line.
    std::string quoted = "\"";
    for (char c : parameterValue) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c == '\r' || c == '\n' ? ' ' : c;
    }
    quoted += '"';
    const std::vector<std::string> pieces = SplitTextA(value, ";", false);
    value.clear();
    bool found = false;
    for (const std::string& rawPiece : pieces) {
        const std::string piece = TrimRightA(TrimLeftA(rawPiece, kBlanks), kBlanks);
        const auto equals = piece.find('=');
        if (equals == std::string::npos) {
            value += piece + "; ";
            continue;
        }
        const std::string pieceName = piece.substr(0, equals);
        std::string pieceValue = piece.substr(equals + 1);
        if (CompareNoCaseA(pieceName, name) == 0) {
            pieceValue = quoted;
            found = true;
        }
        value += pieceName + "=" + pieceValue + "; ";
    }
    value = TrimRightA(value, "; ");
    if (!found) {
        if (!value.empty())
            value += "; ";
        value += name + "=" + quoted;
    }
}

void FoldHeaderText(std::u16string& text)
{
    text = WrapWithPrefix(text, 78, u"");
    std::replace(text.begin(), text.end(), u'\t', u' ');
    ReplaceAllW(text, kLineEnd, kFolding);
}

void AddUniqueMessageId(std::u16string& ids, std::u16string id)
{
    if (id.empty())
        return;
    const std::vector<std::u16string> words = SplitToVector(ids, u" ", false);
    TrimWhiteSpace(id);
    if (!id.starts_with(u'<'))
        id.insert(0, 1, u'<');
    if (!id.ends_with(u'>'))
        id.push_back(u'>');
    const bool present =
        std::any_of(words.begin(), words.end(), [&id](const std::u16string& word) { return CompareNoCaseW(word, id) == 0; });
    TrimWhiteSpace(ids);
    if (present || id.size() <= 2)
        return;
    if (!ids.empty())
        ids.push_back(u' ');
    ids += id;
}

void HashWords(const std::u16string& text, std::vector<int>& hashes)
{
    for (std::u16string word : SplitToVector(text, u" ", false)) {
        if (!TrimWhiteSpace(word).empty())
            hashes.push_back(HashStringW(word.c_str(), false));
    }
}
