// Velt_Shared: the text and wildcard helpers, as tables of the
// edge cases that catch real faults (escape-aware scanning above all).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltcore/Velt_Shared.h"
#include "veltcore/Velt_SharedInternal.h"

using namespace velt;

namespace {

const char BS = '\\';

// Shows a text with its invisible characters, for the traces.
std::string Show(const std::string& S) {
    std::string R = "\"";
    for (char C : S) {
        if (static_cast<unsigned char>(C) < 32)
            R += "<" + std::to_string(int(static_cast<unsigned char>(C))) + ">";
        else
            R += C;
    }
    return R + "\"";
}

} // namespace

// --- first and last character, brackets -----------------------------------

TEST(SharedText, BeginsWithAndEndsWithLookAtOneCharacterExactly) {
    struct Case { std::string Text; char Ch; bool Begins, Ends; };
    const std::vector<Case> Cases = {
        {"", 'a', false, false},
        {"", '\0', false, false},           // the empty text has no NUL either
        {"a", 'a', true, true},
        {"ab", 'a', true, false},
        {"ab", 'b', false, true},
        {"Ab", 'a', false, false},          // case-sensitive
        {" a ", 'a', false, false},         // no trimming
        {std::string("\0x", 2), '\0', true, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text) + " '" + C.Ch + "'");
        EXPECT_EQ(BeginsWith(C.Text, C.Ch), C.Begins);
        EXPECT_EQ(EndsWith(C.Text, C.Ch), C.Ends);
    }
}

TEST(SharedText, BracketStringTrimsAndBracketsOnce) {
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", "[]"},
        {"   ", "[]"},
        {"\t\r\n", "[]"},                    // codes 0..32 are trimmed
        {"  First Name  ", "[First Name]"},
        {"Name", "[Name]"},
        {"[First Name]", "[First Name]"},    // already in brackets
        {"  [a b]\t", "[a b]"},              // already in brackets after trimming
        {"[a", "[[a]"},                      // only begins with "["
        {"a]", "[a]]"},
        {"[", "[[]"},
        {"]", "[]]"},
        {"[]", "[]"},
    };
    for (const auto& [In, Out] : Cases) {
        SCOPED_TRACE(Show(In));
        EXPECT_EQ(BracketString(In), Out);
    }
}

TEST(SharedText, UnbracketStringTrimsAndRemovesEnclosingBracketsOnly) {
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"[]", ""},
        {" [ a b ] ", " a b "},              // the inside is not trimmed again
        {"  abc\t", "abc"},                  // no brackets: trimmed
        {"", ""},
        {"[", "["},                          // a lone "[" stays
        {"]", "]"},
        {"[a", "[a"},
        {"a]", "a]"},
        {"[[a]]", "[a]"},                    // one pair only
        {"[a] [b]", "a] [b"},                // brackets at both ends, whatever the inside
    };
    for (const auto& [In, Out] : Cases) {
        SCOPED_TRACE(Show(In));
        EXPECT_EQ(UnbracketString(In), Out);
    }
}

// --- small internal tests -------------------------------------------------

TEST(SharedText, ContainsCharEndsWithBlankAndAddSeparatingBlank) {
    EXPECT_FALSE(ContainsChar("", 'a'));
    EXPECT_TRUE(ContainsChar("abc", 'c'));
    EXPECT_FALSE(ContainsChar("abc", 'C'));
    EXPECT_TRUE(ContainsChar(std::string("a\0b", 3), '\0'));
    EXPECT_FALSE(ContainsChar("abc", '\0'));

    EXPECT_FALSE(EndsWithBlank(""));
    EXPECT_TRUE(EndsWithBlank("a "));
    EXPECT_FALSE(EndsWithBlank("a\t"));      // a blank is the space only
    EXPECT_FALSE(EndsWithBlank(" a"));

    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", ""},                            // nothing to separate from
        {"a", "a "},
        {"a ", "a "},                        // never two blanks
        {"a\t", "a\t "},
    };
    for (const auto& [In, Out] : Cases) {
        SCOPED_TRACE(Show(In));
        std::string S = In;
        AddSeparatingBlank(S);
        EXPECT_EQ(S, Out);
    }
}

// --- escape-aware scanning ------------------------------------------------

TEST(SharedText, EndsWithUnescapedLooksAtOnePrecedingCharacter) {
    struct Case { std::string Text; char Ch, Esc; bool Expected; };
    const std::vector<Case> Cases = {
        {"", '*', BS, false},
        {"*", '*', BS, true},                // length 1
        {"a*", '*', BS, true},
        {"**", '*', BS, true},
        {"a", '*', BS, false},
        {"*a", '*', BS, false},
        {R"(\*)", '*', BS, false},
        {R"(a\*)", '*', BS, false},
        {R"(a\\*)", '*', BS, false},         // only one preceding character is looked at
        {R"(a\*)", '*', '!', true},          // the escape character is a parameter
        {"a!*", '*', '!', false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text));
        EXPECT_EQ(EndsWithUnescaped(C.Text, C.Ch, C.Esc), C.Expected);
    }
}

TEST(SharedText, FindUnescapedCharSkipsEscapeUnits) {
    struct Case { std::string Text, Set; int Start; char Esc; int Expected; };
    const std::vector<Case> Cases = {
        {"abc", "c", 1, BS, 3},
        {"abc", "xb", 1, BS, 2},             // any member of the set
        {"abc", "", 1, BS, 0},               // empty set
        {"", "a", 1, BS, 0},
        {"aba", "a", 2, BS, 3},              // at or after the start
        {"aba", "a", 3, BS, 3},
        {"abc", "a", 0, BS, 1},              // below 1 counts as 1
        {"abc", "a", 4, BS, 0},              // past the end
        {"abc", "a", 1000, BS, 0},
        {R"(a\*b*)", "*", 1, BS, 5},         // escaped one skipped
        {R"(\\*)", "*", 1, BS, 3},           // escaped escape: the * is unescaped
        {R"(\\\*)", "*", 1, BS, 0},
        {R"(a\b)", "\\", 1, BS, 0},          // the escape character is never found
        {R"(a\\b)", "\\", 1, BS, 0},
        {R"(a\)", "\\a", 2, BS, 0},          // a trailing escape character
        {R"(\*)", "*", 2, BS, 2},            // a start inside a unit scans from there
        {"a!*b*", "*", 1, '!', 5},
        {R"(a\*)", "*", 1, '!', 3},
        {"''", "'", 2, BS, 2},
        {R"('\'')", "'", 2, BS, 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text) + " set " + Show(C.Set) + " from " + std::to_string(C.Start));
        EXPECT_EQ(FindUnescapedChar(C.Text, C.Set, C.Start, C.Esc), C.Expected);
    }
}

TEST(SharedText, CountUnescapedCharCountsOnlyUnitsOfTheirOwn) {
    struct Case { std::string Text; char Ch, Esc; int Expected; };
    const std::vector<Case> Cases = {
        {"", '*', BS, 0},
        {"a*b*", '*', BS, 2},
        {"***", '*', BS, 3},
        {R"(a\*b)", '*', BS, 0},             // preceded by the escape character
        {R"(a\\*b)", '*', BS, 1},            // preceded by two of them
        {R"(\\\*)", '*', BS, 0},
        {R"(*\)", '*', BS, 1},
        {R"(a\\b)", '\\', BS, 0},            // the escape character is never counted
        {"!**", '*', '!', 1},
        {R"(\**)", '*', '!', 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text));
        EXPECT_EQ(CountUnescapedChar(C.Text, C.Ch, C.Esc), C.Expected);
    }
}

// --- escaping and unescaping ----------------------------------------------

TEST(SharedText, EscapeCharsEscapesUnescapedMembersOnceOnly) {
    struct Case { std::string Text, Set; char Esc; std::string Expected; };
    const std::vector<Case> Cases = {
        {"", "'", BS, ""},
        {"abc", "", BS, "abc"},              // empty set
        {"a'b", "'", BS, R"(a\'b)"},
        {"''", "'", BS, R"(\'\')"},
        {R"(a\'b)", "'", BS, R"(a\'b)"},     // already escaped
        {R"(a\)", "'", BS, R"(a\)"},         // a trailing escape character stays
        {R"(a\\')", "'", BS, R"(a\\\')"},    // after an escaped escape it is unescaped
        {"a%b_c", "%_", BS, R"(a\%b\_c)"},
        {R"(a\b)", "\\", BS, R"(a\b)"},      // escape character in the set: not found
        {"a'b", "'", '!', "a!'b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text) + " set " + Show(C.Set));
        const std::string Once = EscapeChars(C.Text, C.Set, C.Esc);
        EXPECT_EQ(Once, C.Expected);
        EXPECT_EQ(EscapeChars(Once, C.Set, C.Esc), Once) << "twice must equal once";
    }
}

TEST(SharedText, UnescapeStringTakesTheNextCharacterLiterally) {
    struct Case { std::string Text; char Esc; std::string Expected; };
    const std::vector<Case> Cases = {
        {"", BS, ""},
        {"abc", BS, "abc"},
        {R"(a\*b)", BS, "a*b"},
        {R"(a\\b)", BS, R"(a\b)"},           // two become one
        {R"(\\\\)", BS, R"(\\)"},
        {R"(a\)", BS, "a"},                  // a trailing lone one is dropped
        {R"(\)", BS, ""},
        {R"(\\\)", BS, R"(\)"},
        {R"(\'x)", BS, "'x"},
        {"a!!b!", '!', "a!b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text));
        EXPECT_EQ(UnescapeString(C.Text, C.Esc), C.Expected);
    }
}

// --- quoting --------------------------------------------------------------

TEST(SharedText, QuoteStringGivesExactlyOneLiteral) {
    struct Case { std::string Text; char Quote, Esc; std::string Expected; };
    const std::vector<Case> Cases = {
        {"", '\'', BS, "''"},
        {"abc", '\'', BS, "'abc'"},
        {"O'Brien", '\'', BS, R"('O\'Brien')"},
        {R"(a\'b)", '\'', BS, R"('a\'b')"},          // already escaped inside
        {"a'", '\'', BS, R"('a\'')"},                // ends but does not begin with it
        {"'a", '\'', BS, R"('\'a')"},
        // already one literal: unchanged
        {"''", '\'', BS, "''"},
        {"'abc'", '\'', BS, "'abc'"},
        {R"('it\'s')", '\'', BS, R"('it\'s')"},
        {R"('a\\')", '\'', BS, R"('a\\')"},
        // mend 2: begins and ends with the quote, but is not one literal
        {"'", '\'', BS, R"('\'')"},                  // a lone quote character
        {"'a' OR 'b'", '\'', BS, R"('\'a\' OR \'b\'')"},
        {"'it's'", '\'', BS, R"('\'it\'s\'')"},
        {R"('C:\')", '\'', BS, R"('\'C:\'')"},       // its closing quote is escaped
        // mend 1: the trailing run of escape characters is doubled
        {R"(C:\)", '\'', BS, R"('C:\\')"},
        {R"(a\\)", '\'', BS, R"('a\\\\')"},
        {R"(\)", '\'', BS, R"('\\')"},
        {R"(a'\)", '\'', BS, R"('a\'\\')"},
        {R"(a\b)", '\'', BS, R"('a\b')"},            // inner escape characters stay
        // other quote and escape characters
        {R"(say "hi")", '"', BS, R"("say \"hi\"")"},
        {"it's", '\'', '!', "'it!'s'"},
        {"a!", '\'', '!', "'a!!'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text));
        EXPECT_EQ(QuoteString(C.Text, C.Quote, C.Esc), C.Expected);
    }
}

// --- wildcard translation -------------------------------------------------

TEST(SharedText, TranslateWildcardsReplacesUnescapedWildcardsAndEscapes) {
    struct Case { std::string Text, Target; std::string Expected; };
    // Source wildcards "*?" with the backslash; Target: multi, single, escape.
    const std::vector<Case> Cases = {
        {"", "%_\\", ""},
        {"a*b?c", "%_\\", "a%b_c"},
        {"**??", "%_\\", "%%__"},
        {R"(a\*b\?)", "%_\\", R"(a\*b\?)"},  // escaped ones stay literal
        {R"(\\*)", "%_\\", R"(\\%)"},        // after an escaped escape: translated
        {"50%_x", "%_\\", "50%_x"},          // nothing else changes
        {R"(a\)", "%_\\", R"(a\)"},
        {R"(a\*b*)", "%_!", "a!*b%"},        // the escape character is translated too
        {R"(\\)", "%_!", R"(!\)"},           // but not the character it escapes
        {"*?", "?*\\", "?*"},                // a replacement is never translated again
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Text) + " to " + Show(C.Target));
        const std::string Out =
            TranslateWildcards(C.Text, '*', '?', '\\', C.Target[0], C.Target[1], C.Target[2]);
        EXPECT_EQ(Out, C.Expected);
        EXPECT_EQ(Out.size(), C.Text.size());
    }
}
