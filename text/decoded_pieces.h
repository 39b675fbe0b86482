// Bytes in a code page read as UTF-16 text piece by piece, so that a long text can be checksummed
// or searched without holding all of its units at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The bytes decoded into each piece are about this many, a character's bytes more at most.
constexpr std::size_t kDecodedPieceBytes = 65536;

// What happens to the line ends of the bytes before they are decoded.
enum class PieceLineEnds {
    AsTheyAre,
    MadeCrLf, // every LF that no CR precedes becomes CR LF, as EndLinesWithCrLf does
};

// Calls take with consecutive pieces of NarrowToWideKeepingBytes(bytes, codePage, fallbackCodePage)
// (of the bytes with their line ends made CR LF first, when asked): the pieces joined are exactly
// that text. The bytes are cut only where the code page's decoder
// starts afresh (UTF-8 before a byte that continues no sequence, UTF-16 between units that are not
// a surrogate pair, UTF-32 between units, single-byte code pages anywhere); a code page whose
// decoder keeps a state (UTF-7, ISO-2022, the double-byte ones) is decoded in one piece. Empty bytes
// give no piece. False when a piece could not be decoded; the pieces given so far are then no
// guide to the text, and the caller decodes the bytes whole.
[[nodiscard]] bool DecodeInPieces(std::string_view bytes, int codePage, int fallbackCodePage, PieceLineEnds lineEnds,
                    const std::function<void(std::u16string_view)>& take,
                    std::size_t pieceBytes = kDecodedPieceBytes);
