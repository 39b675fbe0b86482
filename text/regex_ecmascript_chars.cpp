/*
 * Builds once, on first use, a table of ECMAScript case classes for every basic-plane unit from
 * ICU's root-locale upper casing. The canonical unit, the class members and the sorted folding
 * list are all answered from that table. The space and word tests are fixed lists.
 */
#include "text/regex_ecmascript_chars.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <unordered_map>

namespace {

class CaseClasses {
public:
    static const CaseClasses& Get()
    {
        static const CaseClasses classes;
        return classes;
    }

    // Units outside 0 to 0xFFFF have no entry and stand for themselves.
    wchar_t Canonical(wchar_t c) const { return c >= 0 && c < kUnits ? canonical_[static_cast<size_t>(c)] : c; }

    const std::vector<char16_t>& Members(wchar_t c) const
    {
        const auto found = members_.find(static_cast<char16_t>(Canonical(c)));
        static const std::vector<char16_t> none;
        // Units from 0x10000 up get the empty list, even where the low 16 bits of their canonical
        // value name a class.
        return c < kUnits && found != members_.end() ? found->second : none;
    }

    const std::vector<char16_t>& Folding() const { return folding_; }

private:
    static constexpr wchar_t kUnits = 0x10000;

    CaseClasses() : canonical_(kUnits)
    {
        for (wchar_t c = 0; c < kUnits; ++c) {
            const UChar unit = static_cast<UChar>(c);
            UChar upper[4];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = u_strToUpper(upper, 4, &unit, 1, "", &status);
            wchar_t canonical = c;
            // Only a one-unit upper case counts, and never one that turns a non-ASCII unit into
            // ASCII; ICU's "SS" for U+00DF has length 2, so U+00DF keeps itself.
            if (U_SUCCESS(status) && length == 1 && !(c >= 0x80 && upper[0] < 0x80))
                canonical = upper[0];
            canonical_[static_cast<size_t>(c)] = canonical;
            members_[static_cast<char16_t>(canonical)].push_back(static_cast<char16_t>(c));
        }
        // Classes with a single member are dropped, so Members gives the empty list for a unit
        // with nothing alike. Every member of the rest goes into folding_, which is sorted once
        // all are in.
        for (auto at = members_.begin(); at != members_.end();) {
            if (at->second.size() < 2) {
                at = members_.erase(at);
                continue;
            }
            folding_.insert(folding_.end(), at->second.begin(), at->second.end());
            ++at;
        }
        std::sort(folding_.begin(), folding_.end());
    }

    std::vector<wchar_t> canonical_;
    std::unordered_map<char16_t, std::vector<char16_t>> members_;
    std::vector<char16_t> folding_;
};

} // namespace

wchar_t EcmaScriptCanonical(wchar_t c)
{
    return CaseClasses::Get().Canonical(c);
}

wchar_t EcmaScriptCaseRepresentative(wchar_t c)
{
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + L'a';
    // 'Q' and 'q' both give 'q'; other ASCII stays, and non-ASCII units give their canonical
    // (upper) unit.
    return c < 0x80 ? c : EcmaScriptCanonical(c);
}

const std::vector<char16_t>& EcmaScriptCaseClass(wchar_t c)
{
    return CaseClasses::Get().Members(c);
}

const std::vector<char16_t>& EcmaScriptFoldingCharacters()
{
    return CaseClasses::Get().Folding();
}

bool IsEcmaScriptSpace(wchar_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool IsEcmaScriptWordCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}
