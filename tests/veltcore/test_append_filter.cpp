// Velt_Shared: AppendFilter. The worked examples as one table, then the edge cases and the failure messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Exception.h"
#include "veltcore/Velt_Shared.h"

using namespace velt;

namespace {

// The arguments of one call; the defaults are those of the worked examples.
struct Args {
    std::string FilterText = "";
    std::string BoolOperator = "";
    std::string FieldName = "NAME";
    std::string Operator = "=";
    std::string Value = "";
    bool Quoted = true;
    bool CaseSensitive = false;
    std::string Wildcards = "*?";
    std::string TargetWildcards = "%_";
    bool CaseSensitiveContaining = false;
    bool Exceptions = false;
};

// What a call gives back: the returned text and every by-reference parameter.
struct Outcome {
    std::string Result;
    std::string Operator;
    std::string Value;
    std::string CorrectedValue;
    std::string BoolOperator = "";
    std::string FieldName = "NAME";
};

Outcome Call(Args A, std::string CorrectedValue = "garbage from the caller") {
    Outcome O;
    O.Result = AppendFilter(A.FilterText, A.BoolOperator, A.FieldName, A.Operator, A.Value,
        CorrectedValue, A.Quoted, A.CaseSensitive, A.Wildcards, A.TargetWildcards,
        A.CaseSensitiveContaining, A.Exceptions);
    O.Operator = A.Operator;
    O.Value = A.Value;
    O.CorrectedValue = CorrectedValue;
    O.BoolOperator = A.BoolOperator;
    O.FieldName = A.FieldName;
    return O;
}

struct Row {
    Args In;
    Outcome Out;
};

void ExpectRows(const std::vector<Row>& Rows) {
    for (const auto& R : Rows) {
        SCOPED_TRACE("operator '" + R.In.Operator + "' value '" + R.In.Value + "' field '" +
                     R.In.FieldName + "' filter '" + R.In.FilterText + "'");
        const Outcome O = Call(R.In);
        EXPECT_EQ(O.Result, R.Out.Result);
        EXPECT_EQ(O.Operator, R.Out.Operator);
        EXPECT_EQ(O.Value, R.Out.Value);
        EXPECT_EQ(O.CorrectedValue, R.Out.CorrectedValue);
        EXPECT_EQ(O.BoolOperator, R.Out.BoolOperator);
        EXPECT_EQ(O.FieldName, R.Out.FieldName);
    }
}

std::string MessageOf(const Args& A) {
    try {
        Call(A);
    } catch (const platform::Exception& E) {
        return E.Message();
    }
    return "(no exception)";
}

} // namespace

// The worked examples, row by row.
TEST(AppendFilter, WorkedExamples) {
    const std::vector<Row> Rows = {
        {{.Operator = "=", .Value = "ab*"},
         {"UPPER(NAME) STARTING WITH 'AB'", "STARTING WITH", "AB", "ab"}},
        {{.Operator = "=", .Value = "*ab*"},
         {"NAME CONTAINING 'ab'", "CONTAINING", "ab", "ab"}},
        {{.Operator = "=", .Value = "*ab*", .CaseSensitive = true},
         {"NAME LIKE '%ab%'", "LIKE", "%ab%", "*ab*"}},
        {{.Operator = "=", .Value = "*ab*", .CaseSensitiveContaining = true},
         {"UPPER(NAME) LIKE '%AB%'", "LIKE", "%AB%", "*ab*"}},
        {{.Operator = "=", .Value = "a?c"},
         {"UPPER(NAME) LIKE 'A_C'", "LIKE", "A_C", "a?c"}},
        {{.Operator = "=", .Value = "a_b*c"},
         {R"(UPPER(NAME) LIKE 'A\_B%C')", "LIKE", R"(A\_B%C)", "a_b*c"}},
        {{.Operator = "=", .Value = "50%*off"},
         {R"(UPPER(NAME) LIKE '50\%%OFF')", "LIKE", R"(50\%%OFF)", "50%*off"}},
        {{.Operator = "<>", .Value = R"(a\*b*)"},
         {"UPPER(NAME) STARTING WITH 'A*B'", "STARTING WITH", "A*B", R"(a\*b)"}},
        {{.Operator = "=", .Value = R"(a\*b)"},
         {"UPPER(NAME) = 'A*B'", "=", "A*B", R"(a\*b)"}},
        {{.Operator = "=", .Value = "O'Brien"},
         {R"(UPPER(NAME) = 'O\'BRIEN')", "=", "O'BRIEN", "O'Brien"}},
        {{.Operator = "containing", .Value = "ab"},
         {"NAME CONTAINING 'ab'", "CONTAINING", "ab", "ab"}},
        {{.Operator = "containing", .Value = "ab", .CaseSensitiveContaining = true},
         {"UPPER(NAME) CONTAINING 'AB'", "CONTAINING", "AB", "ab"}},
        {{.Operator = "containing", .Value = "ab", .CaseSensitive = true},
         {"NAME LIKE '%ab%'", "LIKE", "%ab%", "ab"}},
        {{.Operator = "like", .Value = "ab%"},
         {"UPPER(NAME) LIKE 'AB%'", "LIKE", "AB%", "ab%"}},
        {{.Operator = "=", .Value = "*"},
         {"UPPER(NAME) STARTING WITH ''", "STARTING WITH", "", ""}},
        {{.Operator = "=", .Value = "**"},
         {"NAME CONTAINING ''", "CONTAINING", "", ""}},
        {{.Operator = "=", .Value = "*a"},
         {"UPPER(NAME) LIKE '%A'", "LIKE", "%A", "*a"}},
        {{.Operator = "=", .Value = "a?c", .TargetWildcards = ""},
         {"UPPER(NAME) LIKE 'A?C'", "LIKE", "A?C", "a?c"}},
        {{.Operator = "=", .Value = "ab*", .Wildcards = "", .TargetWildcards = ""},
         {"UPPER(NAME) = 'AB*'", "=", "AB*", "ab*"}},
        {{.Operator = "=", .Value = ""},
         {"UPPER(NAME) = ''", "=", "", ""}},
        {{.Operator = "  is null  ", .Value = "any"},
         {"NAME IS NULL", "IS NULL", "any", ""}},
        {{.FieldName = "AMOUNT", .Operator = ">", .Value = "100", .Quoted = false},
         {"AMOUNT > 100", ">", "100", "100", "", "AMOUNT"}},
        {{.FieldName = "  First Name  ", .Operator = "=", .Value = "x"},
         {"UPPER([First Name]) = 'X'", "=", "X", "x", "", "[First Name]"}},
        {{.FilterText = "A = 1 ", .BoolOperator = "  or  ", .Operator = "=", .Value = "x"},
         {"A = 1 OR UPPER(NAME) = 'X'", "=", "X", "x", "OR"}},
        {{.FilterText = "A = 1", .BoolOperator = "", .Operator = "=", .Value = "x"},
         {"A = 1 AND UPPER(NAME) = 'X'", "=", "X", "x", "AND"}},
        {{.FilterText = "A = 1", .FieldName = "AMOUNT", .Operator = ">", .Value = "", .Quoted = false},
         {"A = 1", ">", "", "", "AND", "AMOUNT"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, ConnectorAndFieldName) {
    const std::vector<Row> Rows = {
        // The first condition: no connector, no leading blank, BoolOperator untouched.
        {{.BoolOperator = " or ", .Value = "x"}, {"UPPER(NAME) = 'X'", "=", "X", "x", " or "}},
        {{.FilterText = " \t ", .BoolOperator = " or ", .Value = "x"},
         {"UPPER(NAME) = 'X'", "=", "X", "x", " or "}},
        // Trailing blanks of the text so far: exactly one blank on each side.
        {{.FilterText = "  A = 1   ", .BoolOperator = "and", .Value = "x"},
         {"A = 1 AND UPPER(NAME) = 'X'", "=", "X", "x", "AND"}},
        // The connector comes back upper-cased.
        {{.FilterText = "A = 1", .BoolOperator = " Or ", .Value = "x"},
         {"A = 1 OR UPPER(NAME) = 'X'", "=", "X", "x", "OR"}},
        // A name in brackets stays; unusual characters other than the blank do not bracket.
        {{.FieldName = "[First Name]", .Value = "x"},
         {"UPPER([First Name]) = 'X'", "=", "X", "x", "", "[First Name]"}},
        {{.FieldName = " Name$1-a ", .Value = "x"},
         {"UPPER(Name$1-a) = 'X'", "=", "X", "x", "", "Name$1-a"}},
        {{.FieldName = "First Name", .Operator = "is not null"},
         {"[First Name] IS NOT NULL", "IS NOT NULL", "", "", "", "[First Name]"}},
        {{.FieldName = "First Name", .Operator = ">", .Value = "5", .Quoted = false},
         {"[First Name] > 5", ">", "5", "5", "", "[First Name]"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, OperatorNormalisation) {
    const std::vector<Row> Rows = {
        {{.Operator = " <> ", .Value = "x"}, {"UPPER(NAME) <> 'X'", "<>", "X", "x"}},
        {{.Operator = "is not null", .Value = "x"}, {"NAME IS NOT NULL", "IS NOT NULL", "x", ""}},
        // An unquoted value goes in exactly as passed.
        {{.FieldName = "AMOUNT", .Operator = "between", .Value = "1 and 2", .Quoted = false},
         {"AMOUNT BETWEEN 1 and 2", "BETWEEN", "1 and 2", "1 and 2", "", "AMOUNT"}},
        {{.FieldName = "AMOUNT", .Operator = ">", .Value = " 1e3", .Quoted = false},
         {"AMOUNT >  1e3", ">", " 1e3", " 1e3", "", "AMOUNT"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, WildcardsChooseTheOperator) {
    const std::vector<Row> Rows = {
        // Both kinds, the multi wildcard not at the end, three of them: LIKE.
        {{.Value = "a*b?"}, {"UPPER(NAME) LIKE 'A%B_'", "LIKE", "A%B_", "a*b?"}},
        {{.Value = "a*b"}, {"UPPER(NAME) LIKE 'A%B'", "LIKE", "A%B", "a*b"}},
        {{.Value = "a*b*"}, {"UPPER(NAME) LIKE 'A%B%'", "LIKE", "A%B%", "a*b*"}},
        {{.Value = "*a*b*"}, {"UPPER(NAME) LIKE '%A%B%'", "LIKE", "%A%B%", "*a*b*"}},
        {{.Value = "***"}, {"UPPER(NAME) LIKE '%%%'", "LIKE", "%%%", "***"}},
        // The single wildcard anywhere, even with a trailing multi wildcard.
        {{.Value = "ab?*"}, {"UPPER(NAME) LIKE 'AB_%'", "LIKE", "AB_%", "ab?*"}},
        // Two multi wildcards alone, case-sensitive: LIKE with two percent signs.
        {{.Value = "**", .CaseSensitive = true}, {"NAME LIKE '%%'", "LIKE", "%%", "**"}},
        // The user's operator is replaced whatever it was.
        {{.Operator = "like", .Value = "ab*"},
         {"UPPER(NAME) STARTING WITH 'AB'", "STARTING WITH", "AB", "ab"}},
        {{.Operator = ">=", .Value = "*ab*"}, {"NAME CONTAINING 'ab'", "CONTAINING", "ab", "ab"}},
        // Escaped wildcards are literal: no change of operator, no translation,
        // and the escape character goes for any operator but LIKE.
        {{.Value = R"(a\?b)"}, {"UPPER(NAME) = 'A?B'", "=", "A?B", R"(a\?b)"}},
        {{.Value = R"(\*a\*)"}, {"UPPER(NAME) = '*A*'", "=", "*A*", R"(\*a\*)"}},
        {{.Value = R"(\*ab*)"}, {"UPPER(NAME) STARTING WITH '*AB'", "STARTING WITH", "*AB", R"(\*ab)"}},
        {{.Value = R"(*a\*b*)"}, {"NAME CONTAINING 'a*b'", "CONTAINING", "a*b", R"(a\*b)"}},
        {{.Value = R"(a\?b*c)"}, {R"(UPPER(NAME) LIKE 'A\?B%C')", "LIKE", R"(A\?B%C)", R"(a\?b*c)"}},
        // Escape, escape, multi wildcard: not "ends with unescaped", so LIKE,
        // and the pattern keeps the escaped escape character.
        {{.Value = R"(a\\*)"}, {R"(UPPER(NAME) LIKE 'A\\%')", "LIKE", R"(A\\%)", R"(a\\*)"}},
        // A STARTING WITH value keeps a literal backslash as one character.
        {{.Value = R"(a\\b*)"},
         {R"(UPPER(NAME) STARTING WITH 'A\B')", "STARTING WITH", R"(A\B)", R"(a\\b)"}},
        // Characters that are wildcards only in the target stay literal in LIKE.
        {{.Value = "%_?"}, {R"(UPPER(NAME) LIKE '\%\__')", "LIKE", R"(\%\__)", "%_?"}},
        // ... and are not escaped for the other operators.
        {{.Value = "%_*"}, {"UPPER(NAME) STARTING WITH '%_'", "STARTING WITH", "%_", "%_"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, WildcardDefinitions) {
    const std::vector<Row> Rows = {
        // Empty Wildcards: no wildcard or escape processing at all.
        {{.Value = R"(a\*b?)", .Wildcards = ""},
         {R"(UPPER(NAME) = 'A\*B?')", "=", R"(A\*B?)", R"(a\*b?)"}},
        {{.Operator = "containing", .Value = "ab", .CaseSensitive = true, .Wildcards = ""},
         {"NAME CONTAINING 'ab'", "CONTAINING", "ab", "ab"}},
        // Empty TargetWildcards: the source wildcards go into the pattern unchanged.
        {{.Value = "a*b", .TargetWildcards = ""}, {"UPPER(NAME) LIKE 'A*B'", "LIKE", "A*B", "a*b"}},
        // A wrong TargetWildcards length is not looked at without a wildcard.
        {{.Value = "ab", .TargetWildcards = "%"}, {"UPPER(NAME) = 'AB'", "=", "AB", "ab"}},
        // Three characters: the third is the escape character, in the target too.
        {{.Value = "a!*b*", .Wildcards = "*?!", .TargetWildcards = "%_"},
         {"UPPER(NAME) STARTING WITH 'A*B'", "STARTING WITH", "A*B", "a!*b"}},
        {{.Value = R"(a\b?)", .Wildcards = "*?!", .TargetWildcards = "%_"},
         {R"(UPPER(NAME) LIKE 'A\B_')", "LIKE", R"(A\B_)", R"(a\b?)"}},
        {{.Value = "O'B%?", .Wildcards = "*?!", .TargetWildcards = "%_"},
         {"UPPER(NAME) LIKE 'O!'B!%_'", "LIKE", "O'B!%_", "O'B%?"}},
        {{.Value = "a#b*", .Wildcards = "#+", .TargetWildcards = "%_"},
         {"UPPER(NAME) LIKE 'A%B*'", "LIKE", "A%B*", "a#b*"}},
        // A target escape character of its own (left to the implementer): the
        // LIKE pattern carries it, any other operator's value is literal.
        {{.Value = R"(a\*b?)", .TargetWildcards = "%_!"},
         {"UPPER(NAME) LIKE 'A!*B_'", "LIKE", "A!*B_", R"(a\*b?)"}},
        {{.Value = R"(a\*b*)", .TargetWildcards = "%_!"},
         {"UPPER(NAME) STARTING WITH 'A*B'", "STARTING WITH", "A*B", R"(a\*b)"}},
        {{.Value = "a!b*", .TargetWildcards = "%_!"},
         {"UPPER(NAME) STARTING WITH 'A!B'", "STARTING WITH", "A!B", "a!b"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, CaseAndQuoting) {
    const std::vector<Row> Rows = {
        // Only a to z are upper-cased; the field is wrapped all the same.
        {{.Value = "\xE4x\xFC"}, {"UPPER(NAME) = '\xE4X\xFC'", "=", "\xE4X\xFC", "\xE4x\xFC"}},
        {{.Value = "ab", .CaseSensitive = true}, {"NAME = 'ab'", "=", "ab", "ab"}},
        // A value already wrapped in apostrophes is not quoted again ...
        {{.Value = "'ab'"}, {"UPPER(NAME) = 'AB'", "=", "'AB'", "'ab'"}},
        // ... but only when it is one literal.
        {{.Value = "'a' or 'b'"},
         {R"(UPPER(NAME) = '\'A\' OR \'B\'')", "=", "'A' OR 'B'", "'a' or 'b'"}},
        {{.Value = "'"}, {R"(UPPER(NAME) = '\'')", "=", "'", "'"}},
        // The closing apostrophe is never escaped.
        {{.Value = R"(C:\\)"}, {R"(UPPER(NAME) = 'C:\\')", "=", R"(C:\)", R"(C:\\)"}},
        {{.Value = R"(C:\)", .Wildcards = ""}, {R"(UPPER(NAME) = 'C:\\')", "=", R"(C:\)", R"(C:\)"}},
        {{.Value = R"(C:\\*)"},
         {R"(UPPER(NAME) LIKE 'C:\\%')", "LIKE", R"(C:\\%)", R"(C:\\*)"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, SkippedConditionsReturnTheTrimmedTextWithoutConnector) {
    const std::vector<Row> Rows = {
        {{.FilterText = " A = 1 ", .BoolOperator = "or", .Operator = "  ", .Value = "x"},
         {"A = 1", "", "x", "", "OR"}},
        {{.Operator = "", .Value = "x"}, {"", "", "x", ""}},
        {{.FilterText = "A = 1 ", .Operator = ">", .Value = "", .Quoted = false},
         {"A = 1", ">", "", "", "AND"}},
    };
    ExpectRows(Rows);
}

TEST(AppendFilter, AnUnquotedValueMustBeOneLiteral) {
    // Numbers and TRUE/FALSE go in exactly as typed...
    for (const char* V : {"100", "-3.5", "+2", ".5", "7.", "1e3", "2.5E-4", " 42 ", "TRUE", "false"}) {
        Outcome O = Call({.FieldName = "AMOUNT", .Operator = ">", .Value = V, .Quoted = false});
        EXPECT_EQ(O.Result, std::string("AMOUNT > ") + V) << V;
    }
    // ...anything else could change the condition or the SQL around it.
    for (const char* V : {"1) OR (1=1", "1; DROP TABLE orders", "12abc", "1 2", "--1", "'1'", "e5", ".", "1e",
                          "0x10", "1 OR AMOUNT IS NULL"}) {
        try {
            Call({.FieldName = "AMOUNT", .Operator = ">", .Value = V, .Quoted = false});
            ADD_FAILURE() << V;
        } catch (const platform::Exception& E) {
            EXPECT_EQ(E.Message(), std::string("AppendFilter() Value is not a number: '") + V + "'.");
        }
    }
}

TEST(AppendFilter, OnlyTheFilterSyntaxsConnectorsAndOperatorsGoIn) {
    EXPECT_EQ(Call({.FieldName = "QTY", .Operator = "between", .Value = "1 and 5", .Quoted = false}).Result,
              "QTY BETWEEN 1 and 5");
    EXPECT_EQ(Call({.FieldName = "QTY", .Operator = "not  between", .Value = "-1 AND 2.5", .Quoted = false}).Result,
              "QTY NOT  BETWEEN -1 AND 2.5");
    struct Case { Args In; std::string Message; };
    const std::vector<Case> Cases = {
        {{.FilterText = "A = 1", .BoolOperator = "or 1=1 or"}, "AppendFilter() Unknown connector: 'OR 1=1 OR'."},
        {{.FilterText = "A = 1", .BoolOperator = "xor"}, "AppendFilter() Unknown connector: 'XOR'."},
        {{.FilterText = "A = 1", .BoolOperator = "and not"}, "AppendFilter() Unknown connector: 'AND NOT'."},
        {{.FieldName = "AMOUNT", .Operator = ">", .Value = "x*", .Quoted = false},
         "AppendFilter() Value is not a number: 'x*'."},
        {{.Operator = "= 'x' OR NAME ="}, "AppendFilter() Unknown operator: '= 'X' OR NAME ='."},
        {{.Operator = "IN"}, "AppendFilter() Unknown operator: 'IN'."},
        {{.Operator = "=="}, "AppendFilter() Unknown operator: '=='."},
        // Two blanks between the words: not the null test, and no
        // comparison either ("NAME IS  NULL 'X'" reads as nothing).
        {{.Operator = "is  null", .Value = "x"}, "AppendFilter() Unknown operator: 'IS  NULL'."},
        {{.Operator = "IS NOT\tNULL", .Value = "x"}, "AppendFilter() Unknown operator: 'IS NOT\tNULL'."},
        {{.FieldName = "QTY", .Operator = "between", .Value = "1 and 5 or 1=1", .Quoted = false},
         "AppendFilter() Value is not a number: '1 and 5 or 1=1'."},
        {{.FieldName = "QTY", .Operator = "between", .Value = "1 5", .Quoted = false},
         "AppendFilter() Value is not a number: '1 5'."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Message);
        EXPECT_EQ(MessageOf(C.In), C.Message);
    }
}

// A case-sensitive CONTAINING becomes LIKE '%value%': what the value holds
// of the pattern's wildcards and escape character matches only itself.
TEST(AppendFilter, ACaseSensitiveContainingKeepsItsValueLiteralInsideThePattern) {
    ExpectRows({
        {{.Operator = "containing", .Value = "50%", .CaseSensitive = true},
         {R"(NAME LIKE '%50\%%')", "LIKE", R"(%50\%%)", "50%"}},
        {{.Operator = "containing", .Value = "a_b", .CaseSensitive = true},
         {R"(NAME LIKE '%a\_b%')", "LIKE", R"(%a\_b%)", "a_b"}},
        {{.Operator = "containing", .Value = R"(a\\b)", .CaseSensitive = true},
         {R"(NAME LIKE '%a\\b%')", "LIKE", R"(%a\\b%)", R"(a\\b)"}},
        {{.Operator = "containing", .Value = "x!%", .CaseSensitive = true, .TargetWildcards = "%_!"},
         {"NAME LIKE '%x!!!%%'", "LIKE", "%x!!!%%", "x!%"}},
        {{.Operator = "containing", .Value = "ab", .CaseSensitive = true, .TargetWildcards = ""},
         {"NAME LIKE '%ab%'", "LIKE", "%ab%", "ab"}},
    });
}

TEST(AppendFilter, CorrectedValueIsEmptiedOnEntry) {
    EXPECT_EQ(Call({.Operator = "is null"}, "old").CorrectedValue, "");
    EXPECT_EQ(Call({.Operator = ""}, "old").CorrectedValue, "");
}

TEST(AppendFilter, FailureMessages) {
    struct Case { Args In; std::string Message; };
    const std::vector<Case> Cases = {
        {{.FieldName = " \t "}, "AppendFilter() FieldName is empty."},
        {{.FieldName = "", .Exceptions = true}, "AppendFilter() FieldName is empty."},
        {{.Operator = "  ", .Exceptions = true}, "AppendFilter() Operator can't be empty."},
        {{.Operator = ">", .Value = "", .Quoted = false, .Exceptions = true},
         "AppendFilter() Value must be set."},
        {{.Value = "x", .Wildcards = "*"},
         "AppendFilter() Wrong 'Wildcards' length: 1. Must be 0, 2 or 3."},
        {{.Value = "x", .Wildcards = "*?\\#"},
         "AppendFilter() Wrong 'Wildcards' length: 4. Must be 0, 2 or 3."},
        {{.Value = "ab*", .TargetWildcards = "%"},
         "AppendFilter() Wrong 'TargetWildcards' length: 1. Must be 0, 2 or 3."},
        {{.Value = "a?b", .TargetWildcards = "%_\\#######"},
         "AppendFilter() Wrong 'TargetWildcards' length: 10. Must be 0, 2 or 3."},
        // An apostrophe as escape character would let a value end its literal.
        {{.Value = "a''b", .Wildcards = "*?'"},
         "AppendFilter() The escape character of 'Wildcards' can't be an apostrophe."},
        {{.Value = "a*", .TargetWildcards = "%_'"},
         "AppendFilter() The escape character of 'TargetWildcards' can't be an apostrophe."},
        // A NUL would end the literal where the filter or a driver reads it.
        {{.Value = std::string("ab\0' OR 1=1", 11)}, "AppendFilter() Value holds a NUL character."},
        {{.Value = std::string("\0", 1), .Wildcards = ""}, "AppendFilter() Value holds a NUL character."},
        {{.Operator = "like", .Value = std::string("a*\0", 3)}, "AppendFilter() Value holds a NUL character."},
        // One quoted text cannot be BETWEEN's two values.
        {{.Operator = "between", .Value = ""}, "AppendFilter() Operator BETWEEN needs two values, not one quoted text."},
        {{.Operator = "not  between", .Value = "a and c"},
         "AppendFilter() Operator NOT BETWEEN needs two values, not one quoted text."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Message);
        EXPECT_EQ(MessageOf(C.In), C.Message);
    }
}

TEST(AppendFilter, WildcardsLengthIsCheckedOnlyForQuotedComparisons) {
    EXPECT_EQ(Call({.Operator = "is null", .Wildcards = "*"}).Result, "NAME IS NULL");
    EXPECT_EQ(Call({.Operator = ">", .Value = "1", .Quoted = false, .Wildcards = "*"}).Result,
        "NAME > 1");
    EXPECT_EQ(Call({.Operator = "", .Wildcards = "*"}).Result, "");
}

TEST(AppendFilter, ParametersNormalisedBeforeAFailureStayNormalised) {
    std::string Bool = " or ", Field = " First Name ", Op = " = ", Value = "x*", Corrected = "old";
    EXPECT_THROW(AppendFilter("A = 1", Bool, Field, Op, Value, Corrected, true, false, "*", "%_",
                     false, false),
        platform::Exception);
    EXPECT_EQ(Bool, "OR");
    EXPECT_EQ(Field, "[First Name]");
    EXPECT_EQ(Op, "=");
    EXPECT_EQ(Corrected, "x*");
}
