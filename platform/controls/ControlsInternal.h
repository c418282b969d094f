// Internals of the controls unit shared with the widget-set unit.
#pragma once

#include <string>
#include <vector>

namespace platform {
class TControl;
namespace detail {
// Topmost controls (shown forms) whose peers are attached, oldest first.
std::vector<TControl*> AttachedRoots();

// ---- UTF-8 characters in byte positions ----
// Text is UTF-8 and positions count bytes; a caret, a selection or an edit
// never falls inside a character. A byte that is no part of a well-formed
// sequence counts as a character of its own.

// Bytes of the character that starts at Pos (at least 1 inside the text).
int Utf8CharSize(const std::string& S, int Pos);
// The start of the character that holds byte Pos; the text's size at or past its end.
int Utf8CharStart(const std::string& S, int Pos);
// The start of the character after the one at Pos, and of the one before it.
int Utf8NextChar(const std::string& S, int Pos);
int Utf8PrevChar(const std::string& S, int Pos);
// How many characters the text holds.
int Utf8Length(const std::string& S);
// The text's characters, each as its own UTF-8 text.
std::vector<std::string> Utf8Chars(const std::string& S);
} // namespace detail
} // namespace platform
