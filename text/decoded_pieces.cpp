#include "text/decoded_pieces.h"

#include "text/codepage.h"
#include "text/line_endings.h"

#include <algorithm>
#include <climits>

namespace {

enum class CutRule { Anywhere, Utf8, Utf16LE, Utf16BE, Utf32, Whole };

CutRule RuleFor(int codePage)
{
    switch (codePage) {
    case kCodePageUtf8:
        return CutRule::Utf8;
    case kCodePageUtf16LE:
        return CutRule::Utf16LE;
    case kCodePageUtf16BE:
        return CutRule::Utf16BE;
    case kCodePageUtf32LE:
    case kCodePageUtf32BE:
        return CutRule::Utf32;
    default:
        return IsSingleByteCodePage(codePage) ? CutRule::Anywhere : CutRule::Whole;
    }
}

bool IsHighSurrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Where a piece that would end at `end` (inside the bytes) ends under the rule; after `start`.
std::size_t CutBefore(std::string_view bytes, std::size_t start, std::size_t end, CutRule rule)
{
    const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    switch (rule) {
    case CutRule::Utf8: {
        // A byte that continues no sequence starts afresh. No sequence is longer than four
        // bytes, so after three continuation bytes in a row the next one is a stray byte of
        // its own and the cut may stand before it.
        for (std::size_t at = end; at > start && at + 3 >= end; --at)
            if ((byte(at) & 0xC0) != 0x80)
                return at;
        return end;
    }
    case CutRule::Utf16LE:
    case CutRule::Utf16BE: {
        std::size_t at = end - (end - start) % 2;
        if (at - start >= 4) {
            const unsigned last = rule == CutRule::Utf16LE ? byte(at - 2) | (byte(at - 1) << 8)
                                                           : (byte(at - 2) << 8) | byte(at - 1);
            if (IsHighSurrogate(last))
                at -= 2;
        }
        return at > start ? at : end;
    }
    case CutRule::Utf32: {
        const std::size_t at = end - (end - start) % 4;
        return at > start ? at : end;
    }
    case CutRule::Anywhere:
    case CutRule::Whole:
        break;
    }
    return end;
}

} // namespace

bool DecodeInPieces(std::string_view bytes, int codePage, int fallbackCodePage, PieceLineEnds lineEnds,
                    const std::function<void(std::u16string_view)>& take, std::size_t pieceBytes)
{
    if (bytes.empty())
        return true;
    const bool madeCrLf = lineEnds == PieceLineEnds::MadeCrLf && bytes.find('\n') != std::string_view::npos;
    if (!IsValidCodePage(codePage))
        codePage = fallbackCodePage;
    std::size_t wholeSize = bytes.size(); // with the CRs put in
    if (madeCrLf) {
        for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
            if (at == 0 || bytes[at - 1] != '\r')
                ++wholeSize;
    }
    // Where the whole text would not decode at all, each byte is a unit of its own.
    const bool byteUnits = !IsValidCodePage(codePage) || wholeSize > static_cast<std::size_t>(INT32_MAX);
    const CutRule rule = byteUnits ? CutRule::Anywhere : RuleFor(codePage);
    // A CR put in is a character of its own only where every byte below 0x80 is one: elsewhere
    // (UTF-16, UTF-32, the code pages decoded whole) the bytes are changed whole first.
    if (madeCrLf && rule != CutRule::Anywhere && rule != CutRule::Utf8) {
        std::string changed(bytes);
        EndLinesWithCrLf(changed);
        return DecodeInPieces(changed, codePage, fallbackCodePage, PieceLineEnds::AsTheyAre, take, pieceBytes);
    }
    pieceBytes = std::max<std::size_t>(pieceBytes, 16);
    std::u16string piece;
    std::string changed;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.size();
        if (rule != CutRule::Whole && bytes.size() - start > pieceBytes)
            end = CutBefore(bytes, start, start + pieceBytes, rule);
        std::string_view part = bytes.substr(start, end - start);
        if (madeCrLf) {
            // The CR goes before its LF, in the LF's piece; the LF's CR may end the piece before.
            changed.clear();
            std::size_t from = 0;
            for (std::size_t at = part.find('\n'); at != std::string_view::npos; at = part.find('\n', at + 1)) {
                const char before = at > 0 ? part[at - 1] : start > 0 ? bytes[start - 1] : '\0';
                if (before != '\r') {
                    changed.append(part.substr(from, at - from));
                    changed.push_back('\r');
                    from = at;
                }
            }
            changed.append(part.substr(from));
            part = changed;
        }
        if (byteUnits) {
            piece.clear();
            for (const char b : part) {
                const auto value = static_cast<unsigned char>(b);
                piece.push_back(value < 0x80 ? static_cast<char16_t>(value) : static_cast<char16_t>(kKeptByteBase + value));
            }
        } else if (!DecodeCodePageKeepingBytes(codePage, part, piece)) {
            return false;
        }
        take(piece);
        start = end;
    }
    return true;
}
