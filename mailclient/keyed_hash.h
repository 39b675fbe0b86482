// A keyed hash of short texts, and a reversible scrambler. Both take their key from the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Algorithm ids of the keyed hash.
constexpr uint32_t CALG_MD5 = 0x8003;
constexpr uint32_t CALG_SHA1 = 0x8004;

// The HMAC of the text under the key as lower-case hexadecimal: 32 digits for CALG_MD5, 40 for
// CALG_SHA1, empty for any other id. The hash covers the UTF-8 bytes of the whole text and of
// the whole key (an unpaired surrogate counts as U+FFFD).
std::u16string ComputeKeyedHashHex(const std::u16string& text, const std::u16string& key, uint32_t algorithm);
// The same over bytes.
std::u16string ComputeKeyedHashHexBytes(std::string_view text, std::string_view key, uint32_t algorithm);

// The scrambler hides a text from a casual look and nothing more: anyone who has the text and
// tries a handful of keys reads it. Never use it to protect a password or any other secret.
//
// The characters in reverse order, each XORed with the low 16 bits of the sum of the key's
// UTF-16 units (an empty key only reverses). With the decimal flag the result is the
// scrambled characters' codes in decimal, in the same order, joined by "-".
std::u16string ScrambleText(const std::u16string& text, const std::u16string& key, bool decimal);

// The inverse of ScrambleText for the same key and flag. With the decimal flag the text is
// cut at "-" (empty pieces dropped), each piece read by its leading digits.
std::u16string UnscrambleText(const std::u16string& text, const std::u16string& key, bool decimal);
