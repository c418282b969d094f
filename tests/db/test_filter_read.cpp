// Reading filters without any database: the condition a text means, with
// its fields and typed literals, and the texts refused with their position,
// from fields that belong to no dataset.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/db/DBFilterInternal.h"

using namespace platform;

namespace {

// Builds seven typed fields that no dataset holds, reads filter texts against them, and compares
// the result as plain text. Read hands ReadFilter a lookup over those fields, and the two Show
// functions turn the returned condition tree back into a compact string, so the table of cases
// needs only one expected line per filter. Refusal does the same for texts that must fail, giving
// the error message instead. SetUp has to run before any reading, since the lookup searches the
// list it fills. The last test skips the reader's text errors and damages finished conditions to
// try the SQL writer.
class FilterReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const struct {
            const char* Name;
            TFieldType Type;
        } Fields[] = {
            {"name", TFieldType::ftString},  {"First Name", TFieldType::ftString}, {"qty", TFieldType::ftInteger},
            {"price", TFieldType::ftFloat},  {"paid", TFieldType::ftDate},         {"flag", TFieldType::ftBoolean},
            {"memo", TFieldType::ftBlob},
        };
        for (auto& F : Fields) {
            // The list keeps plain pointers and nothing here deletes them; each field is handed
            // Owner as its owner.
            auto* Field = new TField(&Owner);
            Field->SetFieldName(F.Name);
            Field->SetDataType(F.Type);
            FFields.push_back(Field);
        }
    }

    TField* Find(const std::string& Name) const {
        for (TField* F : FFields)
            if (SameText(F->FieldName(), Name)) return F;
        // A null result is how the reader learns that a name is unknown; it becomes the "Field
        // 'nosuch' not found." refusal.
        return nullptr;
    }

    TFilterCondition Read(const std::string& Text) const {
        // The condition returned points at the fixture's own fields, so it must not be used after
        // the fixture is gone.
        return ReadFilter(Text, [this](const std::string& N) { return Find(N); });
    }

    // The message ReadFilter refuses Text with, or "accepted".
    std::string Refusal(const std::string& Text) const {
        // Only EDatabaseError is turned into text; an exception of another type escapes and fails
        // the test.
        try {
            Read(Text);
        } catch (const EDatabaseError& E) {
            return E.Message();
        }
        return "accepted";
    }

    TComponent Owner{nullptr};
    std::vector<TField*> FFields;
};

// Operands: a field by its name, UPPER(name); literals by the value's kind:
// 5 an integer, ~1.5 a float, 'x' text, 'x'? text the field it meets cannot
// read.
std::string Show(const TFilterOperand& O) {
    // The two field kinds return at once, so the code below the switch may rely on having a
    // literal.
    switch (O.Kind) {
    case TFilterOperand::TKind::Field: return O.Field->FieldName();
    case TFilterOperand::TKind::Upper: return "UPPER(" + O.Field->FieldName() + ")";
    case TFilterOperand::TKind::Literal: break;
    }
    switch (O.Value.Kind()) {
    case TDbValueKind::Integer: return std::to_string(O.Value.AsInteger());
    case TDbValueKind::Float: {
        char B[32];
        // The tilde keeps a float apart from an integer of equal value: 5.0 shows as ~5, the
        // integer as 5.
        std::snprintf(B, sizeof B, "~%g", O.Value.AsFloat());
        return B;
    }
    // Quotes inside the text are not doubled, so O'BRIEN shows as 'O'BRIEN'.
    case TDbValueKind::Text: return "'" + O.Value.AsText() + "'" + (O.Foreign ? "?" : "");
    default: return "<value>";
    }
}

std::string Show(const TFilterCondition& C) {
    using K = TFilterCondition::TKind;
    // Calls Show again for each term, and the brackets keep the nesting visible: an AND inside an
    // OR shows as [[a and b] or c], while a flattened chain has a single pair.
    auto Terms = [&](const char* Sep) {
        std::string S;
        for (auto& T : C.Terms) S += (S.empty() ? "" : Sep) + Show(T);
        return "[" + S + "]";
    };
    const std::string Not = C.Negated ? "not " : "";
    // Indexed by the numeric value of C.Op, so the order here must follow the operator
    // enumeration.
    static const char* const Ops[] = {"=", "<>", "<", "<=", ">", ">="};
    switch (C.Kind) {
    case K::And: return Terms(" and ");
    case K::Or: return Terms(" or ");
    case K::Not: return "not " + Show(C.Terms[0]);
    case K::Compare: return Show(C.Operands[0]) + " " + Ops[int(C.Op)] + " " + Show(C.Operands[1]);
    // The two ends are stored as comparisons in Terms, not as operands: qty BETWEEN 1 AND 5 holds
    // qty >= 1 and qty <= 5.
    case K::Between: return Not + "between" + Terms(", ");
    case K::Like: return Show(C.Operands[0]) + " " + Not + "like " + C.Pattern;
    // Negation is not shown because the reader refuses NOT before STARTING.
    case K::StartingWith: return Show(C.Operands[0]) + " starts " + Show(C.Operands[1]);
    case K::Containing: return Show(C.Operands[0]) + " " + Not + "contains " + Show(C.Operands[1]);
    case K::IsNull: return Show(C.Operands[0]) + " is " + Not + "null";
    }
    return "?";
}

// Besides typing, the cases fix the tree's shape: chains of one operator merge even through
// parentheses, AND binds tighter than OR, a double NOT cancels out, and UPPER over a literal is
// worked out while reading.
TEST_F(FilterReadTest, TextsReadAsConditionsOnTheirFieldsWithTypedLiterals) {
    const struct {
        const char* Filter;
        const char* Condition;
    } Cases[] = {
        {"qty >= 5", "qty >= 5"},
        {"'5' <> qty", "5 <> qty"},                             // quoted or not, it meets an integer
        {"name = 5", "name = '5'"},                             // and a number meeting text is text
        {"price < 1.5", "price < ~1.5"},
        {"paid = ' 2024-01-05'", "paid = '2024-01-05'"},        // a date as its ISO text
        {"flag = 'true'", "flag = 1"},
        {"memo = 5", "memo = '5'"},
        {"qty != 'many'", "qty <> 'many'?"},                    // text no integer reads stays text
        {"qty = 1 OR qty = 2 OR (qty = 3 OR qty = 4)", "[qty = 1 or qty = 2 or qty = 3 or qty = 4]"},
        {"qty = 1 AND qty = 2 OR qty = 3", "[[qty = 1 and qty = 2] or qty = 3]"},
        {"NOT NOT qty = 1", "qty = 1"},
        {"NOT (qty = 1 AND [First Name] IS NOT NULL)", "not [qty = 1 and First Name is not null]"},
        {"UPPER(UPPER(name)) LIKE 'A\\_B%'", "UPPER(name) like A\\_B%"},
        {"name NOT LIKE 'C:\\\\%'", "name not like C:\\\\%"},
        {"UPPER(qty) = UPPER('o\\'brien')", "UPPER(qty) = 'O'BRIEN'"},
        {"UPPER('\xC3\xA9') = name", "'\xC3\x89' = name"},
        {"name CONTAINING '\xC3\xA9'", "name contains '\xC3\xA9'"},   // case is ignored when written
        {"qty NOT CONTAINING name", "qty not contains name"},
        {"name STARTING 'ab'", "name starts 'ab'"},
        {"5 STARTING WITH qty", "'5' starts qty"},
        {"qty NOT BETWEEN '1' AND 5", "not between[qty >= 1, qty <= 5]"},
        {"'5' BETWEEN qty AND name", "between[5 >= qty, '5' <= name]"},   // one literal, typed by each end
        {"'x' BETWEEN qty AND 'z'", "between['x'? >= qty, 'x' <= 'z']"},
        {"[ qty ] is null", "qty is null"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Filter);
        EXPECT_EQ(Show(Read(C.Filter)), C.Condition);
    }
}

TEST_F(FilterReadTest, OperandsKnowWhereTheyBegin) {
    // Positions count from 1. The two spaces after OR put UPPER at 13, and that operand begins at
    // the function name rather than at the field inside it; the text literal begins at its opening
    // quote, 39.
    TFilterCondition C = Read("qty = 1 OR  UPPER(name) STARTING WITH 'a'");
    // Stops the test here if the count is wrong, since the lines below index both terms.
    ASSERT_EQ(C.Terms.size(), 2u);
    EXPECT_EQ(C.Terms[0].Operands[0].Pos, 1u);
    EXPECT_EQ(C.Terms[0].Operands[1].Pos, 7u);
    EXPECT_EQ(C.Terms[1].Operands[0].Pos, 13u);
    EXPECT_EQ(C.Terms[1].Operands[1].Pos, 39u);
    EXPECT_EQ(C.Terms[1].Operands[0].Field, Find("name"));
}

TEST_F(FilterReadTest, TextsTheFieldsCannotMeanAreRefusedWithTheirPosition) {
    const struct {
        // A std::string because the last case is built at run time: 300 opening parentheses, of
        // which the 257th is refused, before the missing closing ones can matter.
        std::string Filter;
        std::string Message;
    } Cases[] = {
        {"nosuch = 1", "position 1: Field 'nosuch' not found."},
        {"qty = 1.5", "position 7: '1.5' is not a valid integer value."},
        {"5 BETWEEN qty AND paid", "position 1: '5' is not a valid date."},   // the number meets paid too
        {"qty = 1 AND paid > 2024", "position 20: '2024' is not a valid date."},
        {"'a' = UPPER('b')", "position 1: a comparison needs a field."},
        {"name LIKE name", "position 11: LIKE takes quoted text."},
        {"name LIKE 'ab\\\\'", "position 11: the LIKE pattern ends in an escape character with nothing to escape."},
        {"qty 5", "position 5: an operator expected, not '5'."},
        {"name NOT STARTING 'a'", "position 10: LIKE, CONTAINING or BETWEEN expected after NOT."},
        {"qty = and", "position 7: a field name expected, not 'and'."},
        {"[]", "position 1: an empty field name."},
        {"", "position 1: the filter is empty."},
        {std::string(300, '(') + "qty = 1", "position 257: the filter nests deeper than 256 levels."},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Filter);
        // An accepted text fails here too, as "accepted" lacks this prefix.
        EXPECT_EQ(Refusal(C.Filter), "Filter error at " + C.Message);
    }
}

TEST_F(FilterReadTest, ReadingWithoutAWayToFindFieldsIsRefused) {
    try {
        // The text itself is valid, so only the missing lookup can be the cause, and the message
        // carries no position.
        ReadFilter("qty = 1", nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "ReadFilter() FindField is not set.");
    }
}

// A condition put together by hand that lacks the parts its kind has is
// refused by the writer rather than read past its end.
TEST_F(FilterReadTest, TheWriterRefusesConditionsWithoutTheirParts) {
    TFilterContext Context;
    Context.Dialect = &SqliteDialect();
    Context.Column = [](TField& F) { return QuoteIdentifier(F.FieldName()); };
    TFilterCondition Good = Read("qty = 1");
    // Shows that the undamaged condition can be written, so each refusal below comes from the
    // damage alone.
    EXPECT_FALSE(FilterConditionToSql(Good, Context).Empty());
    // Four separate copies, so that one kind of damage does not hide another.
    std::vector<TFilterCondition> Bad(4, Good);
    Bad[0].Operands.pop_back();                     // a comparison with one side
    Bad[1].Kind = TFilterCondition::TKind::Not;     // NOT over nothing
    Bad[2].Operands[0].Field = nullptr;             // a field operand naming none
    // Read afresh because a comparison has no Terms to remove.
    Bad[3] = Read("qty BETWEEN 1 AND 2");
    Bad[3].Terms.pop_back();                        // BETWEEN with one end
    for (size_t I = 0; I < Bad.size(); ++I) {
        SCOPED_TRACE(I);
        try {
            FilterConditionToSql(Bad[I], Context);
            // Reached only when nothing was thrown; the loop still goes on to the remaining
            // conditions.
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), "FilterConditionToSql() The condition is malformed.");
        }
    }
}

} // namespace
