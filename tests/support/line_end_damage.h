// Damages to the line ends of a text file, as disks, copies and editors leave them: one line end
// lost (two lines joined), one line end changed into another byte (CR alone, VT, FF, NUL, a blank),
// or every line end saved as a lone CR.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class LineEndDamage { Removed, Cr, Vt, Ff, Nul, Blank, CrOnlyFile };

inline const std::vector<LineEndDamage> kLineEndDamages = {LineEndDamage::Removed, LineEndDamage::Cr,
                                                           LineEndDamage::Vt,      LineEndDamage::Ff,
                                                           LineEndDamage::Nul,     LineEndDamage::Blank,
                                                           LineEndDamage::CrOnlyFile};

inline const char* LineEndDamageName(LineEndDamage damage)
{
    switch (damage) {
    case LineEndDamage::Removed: return "line end removed";
    case LineEndDamage::Cr: return "line end changed to CR";
    case LineEndDamage::Vt: return "line end changed to VT";
    case LineEndDamage::Ff: return "line end changed to FF";
    case LineEndDamage::Nul: return "line end changed to NUL";
    case LineEndDamage::Blank: return "line end changed to a blank";
    default: return "CR-only file";
    }
}

// The positions of the line ends (CR LF or LF) of a text: where each starts and how long it is.
inline std::vector<std::pair<std::size_t, std::size_t>> LineEndsOf(const std::string& text)
{
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ends.emplace_back(at, 2);
            ++at;
        } else if (text[at] == '\n') {
            ends.emplace_back(at, 1);
        }
    }
    return ends;
}

// The text with the line end number `which` (of LineEndsOf) damaged, or every line end for a
// CR-only file.
inline std::string DamageLineEnd(const std::string& text, LineEndDamage damage, std::size_t which)
{
    const auto ends = LineEndsOf(text);
    if (damage == LineEndDamage::CrOnlyFile) {
        std::string out;
        std::size_t from = 0;
        for (const auto& [at, length] : ends) {
            out += text.substr(from, at - from) + "\r";
            from = at + length;
        }
        return out + text.substr(from);
    }
    if (ends.empty())
        return text;
    const auto [at, length] = ends[which % ends.size()];
    std::string replacement;
    switch (damage) {
    case LineEndDamage::Removed: break;
    case LineEndDamage::Cr: replacement = "\r"; break;
    case LineEndDamage::Vt: replacement = "\v"; break;
    case LineEndDamage::Ff: replacement = "\f"; break;
    case LineEndDamage::Nul: replacement = std::string(1, '\0'); break;
    default: replacement = " "; break;
    }
    return text.substr(0, at) + replacement + text.substr(at + length);
}
