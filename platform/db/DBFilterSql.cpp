// Writing dataset filters as SQL: a condition read by ReadFilter becomes a
// WHERE condition through the connection's dialect, the dataset's columns
// and its byte-order hook, every literal a bound value; and the entry points
// that read and write in one go.
//
// Whatever differs between databases is asked of the dialect; this file
// writes only the SQL every database reads alike.

#include <algorithm>

#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilter.h"
#include "platform/db/DBFilterInternal.h"

namespace platform {

namespace {

using TKind = TFilterCondition::TKind;

// A text taken literally, as a LIKE pattern with backslash escapes.
std::string LikeLiteral(const std::string& S) {
    std::string R;
    R.reserve(S.size());
    for (char C : S) {
        if (C == '%' || C == '_' || C == '\\') R += '\\';
        R += C;
    }
    return R;
}

// The least text above every text that begins with Prefix, in byte order;
// empty when there is none.
std::string PrefixEnd(std::string Prefix) {
    while (!Prefix.empty() && static_cast<unsigned char>(Prefix.back()) == 0xFF) Prefix.pop_back();
    if (!Prefix.empty()) Prefix.back() = char(static_cast<unsigned char>(Prefix.back()) + 1);
    return Prefix;
}

const char* OpText(TFilterOp Op) {
    switch (Op) {
    case TFilterOp::Equal: return "=";
    case TFilterOp::NotEqual: return "<>";
    case TFilterOp::Less: return "<";
    case TFilterOp::LessEqual: return "<=";
    case TFilterOp::Greater: return ">";
    case TFilterOp::GreaterEqual: return ">=";
    }
    return "=";
}

[[noreturn]] void Malformed() { throw EDatabaseError("FilterConditionToSql() The condition is malformed."); }

// The operands and terms each kind of condition has; a condition built by
// hand that lacks them is refused rather than read past its end.
void CheckShape(const TFilterCondition& N) {
    auto Has = [&](size_t Operands, size_t Terms) { return N.Operands.size() == Operands && N.Terms.size() == Terms; };
    bool Ok = false;
    switch (N.Kind) {
    case TKind::And:
    case TKind::Or: Ok = N.Operands.empty() && !N.Terms.empty(); break;
    case TKind::Not: Ok = Has(0, 1); break;
    case TKind::Between:
        Ok = Has(0, 2) && N.Terms[0].Kind == TKind::Compare && N.Terms[1].Kind == TKind::Compare;
        if (Ok) {
            CheckShape(N.Terms[0]);
            CheckShape(N.Terms[1]);
        }
        break;
    case TKind::Compare:
    case TKind::StartingWith:
    case TKind::Containing: Ok = Has(2, 0); break;
    case TKind::Like:
    case TKind::IsNull: Ok = Has(1, 0) && !N.Operands[0].IsLiteral(); break;
    }
    if (!Ok) Malformed();
    for (const TFilterOperand& O : N.Operands)
        if (!O.IsLiteral() && !O.Field) Malformed();
}

// Terms per parenthesised group of the SQL: a longer list is split into
// groups of groups, which keeps the database's expression tree shallow.
constexpr size_t KGroup = 64;

class TWriter {
public:
    explicit TWriter(const TFilterContext& C) : FContext(C) {}

    void Write(const TFilterCondition& N, TSqlFragment& Out) const {
        CheckShape(N);
        switch (N.Kind) {
        case TKind::And: List(N.Terms, 0, N.Terms.size(), " AND ", Out); break;
        case TKind::Or: List(N.Terms, 0, N.Terms.size(), " OR ", Out); break;
        case TKind::Not:
            Out << "(NOT ";
            Write(N.Terms[0], Out);
            Out << ")";
            break;
        case TKind::Compare: Out << Comparison(N); break;
        case TKind::Between: Out << Between(N); break;
        case TKind::Like: Out << Like(N); break;
        case TKind::StartingWith: Out << StartingWith(N); break;
        case TKind::Containing: Out << Containing(N); break;
        case TKind::IsNull: Out << IsNull(N); break;
        }
    }

private:
    const TDbDialect& Dialect() const { return *FContext.Dialect; }

    void List(const std::vector<TFilterCondition>& Terms, size_t Begin, size_t End, const char* Connective,
              TSqlFragment& Out) const {
        Out << "(";
        if (End - Begin <= KGroup) {
            for (size_t I = Begin; I < End; ++I) {
                if (I > Begin) Out << Connective;
                Write(Terms[I], Out);
            }
        } else {
            const size_t Per = (End - Begin + KGroup - 1) / KGroup;
            for (size_t B = Begin; B < End; B += Per) {
                if (B > Begin) Out << Connective;
                List(Terms, B, std::min(B + Per, End), Connective, Out);
            }
        }
        Out << ")";
    }

    static bool StringField(const TFilterOperand& O) { return O.Field && IsStringType(O.Field->DataType()); }

    // The operand is text in SQL: a string field or an upper-cased one.
    static bool IsText(const TFilterOperand& O) {
        return O.Kind == TFilterOperand::TKind::Upper || (O.Kind == TFilterOperand::TKind::Field && StringField(O));
    }

    // A field's value as text: a string field's column, any other cast.
    TSqlFragment FieldText(TField& F) const {
        TSqlFragment S;
        if (IsStringType(F.DataType()))
            S << FContext.Column(F);
        else
            S << "CAST(" << FContext.Column(F) << " AS TEXT)";
        return S;
    }

    // SQL that upper-cases every letter of a text, as UnicodeUpperCase does.
    TSqlFragment Upper(const TSqlFragment& Text) const { return Dialect().Fold(FContext.Capabilities, Text); }

    // An operand's SQL: a literal's value bound, a field's column, an
    // upper-cased field's text folded.
    TSqlFragment Sql(const TFilterOperand& O) const {
        TSqlFragment S;
        switch (O.Kind) {
        case TFilterOperand::TKind::Literal: S.Bind(O.Value); break;
        case TFilterOperand::TKind::Field: S << FContext.Column(*O.Field); break;
        case TFilterOperand::TKind::Upper: S = Upper(FieldText(*O.Field)); break;
        }
        return S;
    }

    // An operand as text: a literal bound as it was read (text), another
    // field than a text one cast.
    TSqlFragment AsText(const TFilterOperand& O) const {
        if (O.Kind == TFilterOperand::TKind::Field) return FieldText(*O.Field);
        return Sql(O);
    }

    // A literal, or a plain column whose own collation already sorts text
    // by bytes.
    bool SortsByBytes(const TFilterOperand& O) const {
        return O.IsLiteral() ||
               (O.Kind == TFilterOperand::TKind::Field && FContext.ByteOrder && FContext.ByteOrder(*O.Field));
    }

    // How text is ordered: the dialect says, knowing whether the sides
    // compared already sort by bytes.
    std::string Ordering(const TFilterOperand& A, const TFilterOperand& B) const {
        if (!(IsText(A) || IsText(B))) return "";
        return Dialect().ComparisonCollation(SortsByBytes(A) && SortsByBytes(B));
    }

    // A plain text column whose texts beginning with Prefix the database
    // can seek as a range of its index.
    bool PrefixRange(const TFilterOperand& O, const std::string& Prefix) const {
        if (O.Kind != TFilterOperand::TKind::Field || !StringField(O)) return false;
        return Dialect().PrefixRange(O.Field->TypeName(), Prefix, SortsByBytes(O));
    }

    // L op R. Where a column holds only its own type, quoted text that the
    // type of the field on the other side cannot read is no value of that
    // column: the comparison holds as it does by affinity, where text
    // differs from every number and sorts after them all, and it is NULL
    // where the field is NULL, so NOT keeps meaning what it says.
    TSqlFragment Comparison(const TFilterCondition& N) const {
        const TFilterOperand& L = N.Operands[0];
        const TFilterOperand& R = N.Operands[1];
        const TFilterOp Op = N.Op;
        TSqlFragment F("(");
        if (Dialect().StrictTypes() && (R.Foreign || L.Foreign)) {
            const bool TextRight = R.Foreign;
            const bool Holds =
                Op == TFilterOp::NotEqual || (TextRight ? Op == TFilterOp::Less || Op == TFilterOp::LessEqual
                                                        : Op == TFilterOp::Greater || Op == TFilterOp::GreaterEqual);
            F << "CASE WHEN " << Sql(TextRight ? L : R) << " IS NULL THEN NULL ELSE " << (Holds ? "TRUE" : "FALSE")
              << " END)";
            return F;
        }
        F << Sql(L);
        if (Op != TFilterOp::Equal && Op != TFilterOp::NotEqual) F << Ordering(L, R);
        F << " " << OpText(Op) << " " << Sql(R) << ")";
        return F;
    }

    // One BETWEEN where the database can compare both ends alike; where a
    // column holds only its own type and an end is text it cannot hold,
    // each end as a comparison of its own, which knows that text.
    TSqlFragment Between(const TFilterCondition& N) const {
        const TFilterCondition& Low = N.Terms[0];
        const TFilterCondition& High = N.Terms[1];
        const TFilterOperand& A = Low.Operands[1];
        const TFilterOperand& B = High.Operands[1];
        // The left side as it meets the first end that is a field.
        const TFilterOperand& L = !A.IsLiteral() ? Low.Operands[0] : High.Operands[0];
        const TFilterOperand& Other = !A.IsLiteral() ? A : B;
        TSqlFragment F("(");
        if (Dialect().StrictTypes() && (A.Foreign || B.Foreign || L.Foreign)) {
            F << (N.Negated ? "NOT " : "") << "(" << Comparison(Low) << " AND " << Comparison(High) << "))";
            return F;
        }
        F << Sql(L) << Ordering(L, Other) << (N.Negated ? " NOT" : "") << " BETWEEN " << Sql(A) << " AND " << Sql(B)
          << ")";
        return F;
    }

    TSqlFragment Like(const TFilterCondition& N) const {
        TSqlFragment F("(");
        F << Dialect().MatchesCase(AsText(N.Operands[0]), N.Pattern, N.Negated) << ")";
        return F;
    }

    TSqlFragment StartingWith(const TFilterCondition& N) const {
        const TFilterOperand& L = N.Operands[0];
        const TFilterOperand& P = N.Operands[1];
        TSqlFragment F("(");
        if (!P.IsLiteral()) {
            F << "substr(" << AsText(L) << ", 1, length(" << AsText(P) << ")) = " << AsText(P) << ")";
            return F;
        }
        const std::string& Prefix = P.Value.AsText();
        if (!PrefixRange(L, Prefix)) {
            // A pattern with a fixed prefix.
            F << Dialect().MatchesCase(AsText(L), LikeLiteral(Prefix) + "%", false) << ")";
            return F;
        }
        // The range of texts that begin with it, which the database can
        // seek in an index.
        const std::string Coll = Dialect().ByteCollation();
        const std::string Upto = PrefixEnd(Prefix);
        const TSqlFragment Column = Sql(L);
        TSqlFragment Lowest, Above;
        Lowest.Bind(TDbValue::Text(Prefix));
        F << Column << Coll << " >= " << Lowest;
        if (!Upto.empty()) {
            Above.Bind(TDbValue::Text(Upto));
            F << " AND " << Column << Coll << " < " << Above;
        }
        F << ")";
        return F;
    }

    // Both sides upper-cased: a literal here, anything else by the
    // database as UnicodeUpperCase does it.
    TSqlFragment Containing(const TFilterCondition& N) const {
        const TFilterOperand& L = N.Operands[0];
        const TFilterOperand& P = N.Operands[1];
        TSqlFragment Needle;
        if (P.IsLiteral())
            Needle.Bind(TDbValue::Text(UnicodeUpperCase(P.Value.AsText())));
        else
            Needle = Upper(AsText(P));
        TSqlFragment F("(");
        F << (N.Negated ? "NOT (" : "(") << Dialect().Contains(Upper(AsText(L)), Needle) << "))";
        return F;
    }

    TSqlFragment IsNull(const TFilterCondition& N) const {
        TSqlFragment F("(");
        F << Sql(N.Operands[0]) << (N.Negated ? " IS NOT NULL)" : " IS NULL)");
        return F;
    }

    const TFilterContext& FContext;
};

} // namespace

TSqlFragment FilterConditionToSql(const TFilterCondition& Condition, const TFilterContext& Context) {
    if (!Context.Dialect) throw EDatabaseError("FilterConditionToSql() The context names no dialect.");
    if (!Context.Column) throw EDatabaseError("FilterConditionToSql() The context names no columns.");
    TSqlFragment F;
    TWriter(Context).Write(Condition, F);
    return F;
}

TSqlFragment FilterToSql(const std::string& Filter, const TFilterContext& Context) {
    if (!Context.Dialect) throw EDatabaseError("FilterToSql: the context names no dialect.");
    return FilterConditionToSql(ReadFilter(Filter, Context.FindField), Context);
}

TFilterSql FilterToWhere(const TDBDataSet& DataSet, const std::string& Filter, int FirstParam) {
    if (!DataSet.Active() || !DataSet.Connection())
        throw EDatabaseError("FilterToWhere: the dataset is not open.");
    if (FirstParam < 1) throw EDatabaseError("FilterToWhere: parameters are numbered from 1.");
    TSqlFragment F = FilterToSql(Filter, DataSetFilterContext(DataSet));
    TDbParams P(size_t(FirstParam - 1));
    TFilterSql R;
    R.Where = F.Render(*DataSet.Connection(), P);
    R.Params.assign(P.begin() + (FirstParam - 1), P.end());
    return R;
}

} // namespace platform
