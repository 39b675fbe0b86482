// ECMAScript's characters for the regular-expression search: its case classes for a search that
// ignores case, its white space, its word characters. Characters are code points (a surrogate
// pair is one character); those beyond the basic plane have no case.
#pragma once

#include <vector>

// The unit a character stands for when case is ignored (ECMAScript's Canonicalize without the
// unicode flag): its upper case where that is one unit, unless that is ASCII for a character
// beyond ASCII ("\u00DF" stays, its upper case being "SS"; "\u017F" stays rather than becoming
// "S"). Two characters are alike when they stand for the same unit.
wchar_t EcmaScriptCanonical(wchar_t c);

// The character compared in place of c when case is ignored: the lower-case letter for ASCII
// (whose class holds ASCII letters only), the canonical unit for the others.
wchar_t EcmaScriptCaseRepresentative(wchar_t c);

// The characters alike to c, c among them; empty for a character that has no other.
const std::vector<char16_t>& EcmaScriptCaseClass(wchar_t c);

// Every character that has another alike to it, in order.
const std::vector<char16_t>& EcmaScriptFoldingCharacters();

// White space and line terminators: what "\s" matches.
bool IsEcmaScriptSpace(wchar_t c);

// A-Z, a-z, 0-9 and "_": what "\w" matches and "\b" looks at.
bool IsEcmaScriptWordCharacter(wchar_t c);
