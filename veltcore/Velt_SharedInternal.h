// Velt_Shared internals: the escape-aware text routines that
// AppendFilter is built from. Not part of the public interface; the tests
// include this header.
//
// Escape convention: scanning from the left, an escape character and the
// character after it form one unit; that second character is literal, and
// the escape character itself is never found or counted. A character that
// the scan reaches as a unit of its own is "unescaped". An escape character
// at the very end escapes nothing.
//
// Positions count from 1, 0 meaning none. Every routine is a pure function
// and accepts any text.
#pragma once

#include <string>

#include "veltcore/Velt_Shared.h"

namespace velt {

// True when Ch occurs anywhere in Text.
bool ContainsChar(const std::string& Text, char Ch);

// EndsWith(Text, ' ').
bool EndsWithBlank(const std::string& Text);

// Appends one blank when Text is not empty and does not already end with one.
void AddSeparatingBlank(std::string& Text);

// True when Text ends with Ch and either has length 1 or the character before
// the last is not EscapeChar. Looks at that one character only: "a\\*" does
// not count as ending with '*' (AppendFilter relies on that).
bool EndsWithUnescaped(const std::string& Text, char Ch, char EscapeChar);

// Position of the first unescaped character of the set Chars at or after
// StartPos (a StartPos below 1 counts as 1), 0 if none. The escape character
// is never found, even when it is in the set.
int FindUnescapedChar(const std::string& Text, const std::string& Chars, int StartPos,
    char EscapeChar);

// Number of unescaped occurrences of Ch in Text.
int CountUnescapedChar(const std::string& Text, char Ch, char EscapeChar);

// Text with EscapeChar put before each unescaped character of the set Chars.
// Idempotent; an empty set leaves the text unchanged.
std::string EscapeChars(const std::string& Text, const std::string& Chars, char EscapeChar);

// Text with its escape characters removed: each escape character is dropped
// and the character after it taken literally; a trailing lone one is dropped.
std::string UnescapeString(const std::string& Text, char EscapeChar);

// Text as exactly one quoted literal.
// - A text that already is one well-formed literal (begins with QuoteChar and,
//   scanning from its second character, its first unescaped QuoteChar is its
//   last character) is returned unchanged.
// - Any other text is wrapped: QuoteChar, EscapeChars(Text, QuoteChar), the
//   trailing run of escape characters of that doubled (so that the closing
//   quote is never escaped: C:\ gives 'C:\\'), QuoteChar.
// So a value can never leave a literal unterminated ('C:\'), and a lone
// quote character or 'a' OR 'b' is never taken for an already quoted text.
// QuoteChar and EscapeChar are expected to differ.
std::string QuoteString(const std::string& Text, char QuoteChar, char EscapeChar);

// Text with the unescaped multi and single wildcards replaced by the target
// ones and each escape character by the target escape character; the
// character after an escape character is left as it is. Same length.
std::string TranslateWildcards(const std::string& Text, char MultiWildcard,
    char SingleWildcard, char EscapeChar, char TargetMultiWildcard,
    char TargetSingleWildcard, char TargetEscapeChar);

// The number of names in a ";" list: positions holding ";" or the last
// one, a position that is both counting once. No trimming.
int CountFieldNames(const std::string& FieldNames);

// The fields every order of a detail table keeps first, as a ";" list: the
// table's own fields of its master link (its DetailFields, else the fields
// named like the master's MasterFields). Empty for a table without a master
// source and for anything that is not a table. The title sort and the sort
// combo box both build their orders on it.
std::string LeadingSortFieldNames(const platform::TDataSet* DataSet);

} // namespace velt
