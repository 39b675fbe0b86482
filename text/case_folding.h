// Comparison of texts without regard to case in every script: Unicode's full case folding.
#pragma once

#include <string_view>

// Whether the two texts are equal under Unicode's full case folding ("Ärger" and "ärger",
// "Отчёт" and "отчёт", "Straße" and "STRASSE"). Units that are no character (a lone surrogate)
// compare as themselves.
bool EqualsFoldingCase(std::u16string_view first, std::u16string_view second);
