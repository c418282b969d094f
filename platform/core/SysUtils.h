// Run-time string routines of the component layer; the number and date
// pictures (FormatFloat, FormatDateTime, FormatSettings) are in Formats.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Formats.h"

namespace platform {

/// Removes leading and trailing characters with codes 0 to 32 (blanks,
/// tabs, line breaks, control characters); TrimLeft only the leading ones,
/// TrimRight only the trailing ones. Bytes beyond ASCII stay, so UTF-8 text
/// stays whole.
///@{
std::string Trim(const std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
///@}
/// Changes only the letters a to z: for identifiers, keywords and names.
/// Text the user sees ignores case with UnicodeUpperCase (UnicodeCase.h).
///@{
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
///@}
/// Case-insensitive over a to z only (names; see UnicodeCompareText):
/// CompareText is negative, zero or positive by bytes after upper-casing
/// a to z, SameText whether it is zero.
///@{
int CompareText(const std::string& A, const std::string& B);
bool SameText(const std::string& A, const std::string& B);
///@}
/// Decimal digits, with "-" before a negative value.
std::string IntToStr(int64_t Value);
/// Decimal digits with an optional sign, blanks around them allowed, within
/// the range of int. Raises Exception "'`<S>`' is not a valid integer value."
/// on bad input.
int StrToInt(const std::string& S);
/// As StrToInt, returning Default on bad input.
int StrToIntDef(const std::string& S, int Default);

} // namespace platform
