// Letter case of UTF-8 text as the user sees it: every letter, by Unicode's
// simple case mapping (one code point for one, so a text keeps its number
// of characters). Wherever velt ignores letter case for the user (filters,
// Locate, the order of a value list) it uses these; identifiers, keywords
// and names keep the ASCII UpperCase and SameText of SysUtils.
//
// Bytes that are not UTF-8 stay as they are and compare as themselves.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// Unicode's simple uppercase mapping of one code point; C itself when it
/// has none (ß, a capital, a digit).
char32_t UnicodeUpper(char32_t C);

/// Every letter of S upper-cased by UnicodeUpper.
std::string UnicodeUpperCase(const std::string& S);

/// Compares UnicodeUpperCase(A) with UnicodeUpperCase(B) by bytes, which is
/// code point order; negative, zero or positive.
int UnicodeCompareText(const std::string& A, const std::string& B);
/// UnicodeCompareText(A, B) is zero: the texts differ at most in case.
bool UnicodeSameText(const std::string& A, const std::string& B);

/// The order of a list that ignores case: by the letters ignoring accents
/// and case (the first character of each one's canonical decomposition,
/// upper-cased: "Éclair" before "Zeta"), then by accents ("E" before "É").
/// Zero for texts that differ in case only; a caller whose order must be
/// total breaks that tie by bytes (capitals first).
int UnicodeCollateText(const std::string& A, const std::string& B);

/// The code points whose uppercase is UnicodeUpper(C), C's own among them,
/// in ascending order: for "i" they are I, i and the dotless ı.
std::vector<char32_t> UnicodeCaseVariants(char32_t C);

/// Every code point beyond ASCII that UnicodeUpper changes (From) and what
/// it becomes (To), as UTF-8 texts of as many characters each, ready for a
/// database's character-for-character mapping.
void UnicodeUpperPairs(std::string& From, std::string& To);

/// UTF-8 decoding as this unit reads text: the code point at S[I] and its
/// length in bytes, or false for a byte that starts no valid sequence (an
/// overlong form, a surrogate, a stray continuation byte), which then stands
/// for itself: the caller then takes that one byte. I must be inside S; C
/// and Length mean nothing after false.
bool DecodeUtf8(const std::string& S, size_t I, char32_t& C, size_t& Length);
/// Appends the UTF-8 form of the code point C to S. C must be a Unicode
/// scalar value (not a surrogate, at most U+10FFFF): it is not checked.
void AppendUtf8(std::string& S, char32_t C);

} // namespace platform
