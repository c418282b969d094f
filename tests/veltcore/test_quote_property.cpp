// Velt_Shared: every quoted literal that QuoteString or AppendFilter produces
// is exactly one well-formed literal, over many generated texts.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "veltcore/Velt_Shared.h"
#include "veltcore/Velt_SharedInternal.h"

using namespace velt;

namespace {

// Each property case checks a batch of texts, so that one run sees thousands.
constexpr size_t Batch = 25;

// Reads Text as a quoted literal the way a filter parser would: it opens at
// the first character, an escape character takes the next one literally, and
// the first unescaped quote character closes it. True when it closes exactly
// at the last character; Content receives what the literal stands for.
bool ReadsAsOneLiteral(const std::string& Text, char Quote, char Esc, std::string* Content = nullptr) {
    if (Text.size() < 2 || Text[0] != Quote) return false;
    std::string C;
    for (size_t I = 1; I < Text.size(); ++I) {
        if (Text[I] == Esc) {
            if (I + 1 == Text.size()) return false; // the closing quote is escaped away
            C += Text[++I];
        } else if (Text[I] == Quote) {
            if (Content) *Content = C;
            return I + 1 == Text.size();
        } else {
            C += Text[I];
        }
    }
    return false; // never closed
}

// Letters, blanks, apostrophes, backslashes and both kinds of wildcard.
rc::Gen<std::string> GenText() {
    const auto Plain = rc::gen::container<std::string>(
        rc::gen::elementOf(std::string("aZ '\\*?%_!")));
    // Wrapped in apostrophes now and then, so that the "already quoted"
    // branch is taken often.
    return rc::gen::oneOf(Plain, rc::gen::map(Plain, [](std::string S) { return "'" + S + "'"; }));
}

rc::Gen<std::vector<std::string>> GenTexts() {
    return rc::gen::container<std::vector<std::string>>(Batch, GenText());
}

} // namespace

RC_GTEST_PROP(QuoteProperty, QuoteStringAlwaysGivesOneLiteral, ()) {
    for (const std::string& Text : *GenTexts()) {
        const std::string Quoted = QuoteString(Text, '\'', '\\');
        if (!ReadsAsOneLiteral(Quoted, '\'', '\\'))
            RC_FAIL("text [" + Text + "] quoted [" + Quoted + "] is not one literal");
        // A literal is left as it is, so quoting is idempotent.
        if (QuoteString(Quoted, '\'', '\\') != Quoted)
            RC_FAIL("text [" + Text + "] quoted [" + Quoted + "] is quoted again");
    }
}

RC_GTEST_PROP(QuoteProperty, QuoteStringWithAnotherEscapeGivesOneLiteral, ()) {
    for (const std::string& Text : *GenTexts()) {
        const std::string Quoted = QuoteString(Text, '\'', '!');
        if (!ReadsAsOneLiteral(Quoted, '\'', '!'))
            RC_FAIL("text [" + Text + "] quoted [" + Quoted + "] is not one literal");
    }
}

// A text that is not already a literal, and whose escape characters are all
// at its end, reads back from its literal as it was: apostrophes inside and
// trailing backslashes (a path like C:\) survive.
RC_GTEST_PROP(QuoteProperty, TextWithoutInnerEscapesReadsBack, ()) {
    const auto Body = *rc::gen::container<std::string>(rc::gen::elementOf(std::string("aZ '*?")));
    const auto Trailing = *rc::gen::inRange<size_t>(0, 5);
    const std::string Text = Body + std::string(Trailing, '\\');
    RC_PRE(!ReadsAsOneLiteral(Text, '\'', '\\'));
    std::string Content;
    RC_ASSERT(ReadsAsOneLiteral(QuoteString(Text, '\'', '\\'), '\'', '\\', &Content));
    RC_ASSERT(Content == Text);
}

// Whatever the user types, the condition ends in one well-formed literal
// right after "<field> <operator> ".
RC_GTEST_PROP(QuoteProperty, AppendFilterNeverLeavesALiteralOpen, ()) {
    const std::string Wildcards = *rc::gen::element<std::string>("", "*?", "*?\\", "*?!");
    const std::string TargetWildcards = *rc::gen::element<std::string>("", "%_", "%_\\", "%_!");
    const bool CaseSensitive = *rc::gen::arbitrary<bool>();
    const bool CaseSensitiveContaining = *rc::gen::arbitrary<bool>();
    const char Esc = Wildcards.size() == 3 ? Wildcards[2] : '\\';
    for (const std::string& Text : *GenTexts()) {
        std::string BoolOperator, FieldName = "NAME", Corrected, Value = Text;
        std::string Operator = *rc::gen::element<std::string>(
            "=", "<>", ">=", "like", "containing", "starting with");
        const std::string Result = AppendFilter("", BoolOperator, FieldName, Operator, Value,
            Corrected, true, CaseSensitive, Wildcards, TargetWildcards, CaseSensitiveContaining,
            true);
        const bool Wrapped = Result.rfind("UPPER(NAME) ", 0) == 0;
        const std::string Prefix = (Wrapped ? "UPPER(NAME) " : "NAME ") + Operator + " ";
        if (Result.rfind(Prefix, 0) != 0 || !ReadsAsOneLiteral(Result.substr(Prefix.size()), '\'', Esc))
            RC_FAIL("value [" + Text + "] wildcards [" + Wildcards + "] target [" + TargetWildcards +
                    "] gives [" + Result + "]");
    }
}
