// Dataset filters: scanner, parser and the SQL they become.
//
// The text is read into a small tree first: a chain of conditions joined by
// one connector is one node with a flat list of terms, so a filter of many
// rows neither recurses per row nor nests the SQL it becomes. Only real
// nesting (parentheses, NOT, UPPER) recurses, and that is bounded.

#include "platform/db/DBFilterInternal.h"

#include <memory>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilter.h"

namespace platform {

namespace {

enum class TTok { End, Name, Text, Number, Op, LParen, RParen };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text;   // a name, an operator, a number, or what quoted text stands for
    std::string Raw;    // quoted text as a LIKE pattern reads it
    size_t Pos = 0;     // 1-based
    bool Bracketed = false;
};

[[noreturn]] void Fail(size_t Pos, const std::string& What) {
    throw EDatabaseError("Filter error at position " + std::to_string(Pos) + ": " + What + ".");
}

// Quoted text as the filter builder writes it: the quote opens, a backslash
// and the next character are one unit, the first quote outside a unit
// closes. The run of backslashes just before the closing quote was doubled
// when quoted and is halved here. As a LIKE pattern (Raw) every other unit
// stays as written, the backslash being the pattern's escape; as a value
// (Text) a backslash before the quote stands for the quote and every other
// character for itself.
size_t ScanQuoted(const std::string& S, size_t I, TToken& T) {
    const char Q = S[I];
    size_t J = I + 1;
    size_t Trailing = 0;   // backslash pairs just written, not yet followed by anything else
    auto Settle = [&] {
        // The pairs turned out not to end the text: each stands for itself.
        T.Raw.append(2 * Trailing, '\\');
        T.Text.append(2 * Trailing, '\\');
        Trailing = 0;
    };
    while (J < S.size()) {
        const char C = S[J];
        if (C == '\0') Fail(J + 1, "quoted text holds a NUL character");
        if (C == '\\') {
            if (J + 1 == S.size()) break;
            const char N = S[J + 1];
            if (N == '\0') Fail(J + 2, "quoted text holds a NUL character");
            if (N == '\\') {
                ++Trailing;
            } else {
                Settle();
                T.Raw += C;
                T.Raw += N;
                if (N != Q) T.Text += C;
                T.Text += N;
            }
            J += 2;
        } else if (C == Q) {
            T.Raw.append(Trailing, '\\');
            T.Text.append(Trailing, '\\');
            T.Kind = TTok::Text;
            return J + 1;
        } else {
            Settle();
            T.Raw += C;
            T.Text += C;
            ++J;
        }
    }
    Fail(T.Pos, "quoted text is not closed");
}

std::vector<TToken> Scan(const std::string& S) {
    std::vector<TToken> Out;
    size_t I = 0;
    auto IdentStart = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    auto Digit = [](char C) { return C >= '0' && C <= '9'; };
    while (I < S.size()) {
        char C = S[I];
        if (static_cast<unsigned char>(C) <= 32) {
            ++I;
            continue;
        }
        TToken T;
        T.Pos = I + 1;
        if (IdentStart(C)) {
            size_t J = I;
            while (J < S.size() && (IdentStart(S[J]) || Digit(S[J]))) ++J;
            T.Kind = TTok::Name;
            T.Text = S.substr(I, J - I);
            I = J;
        } else if (C == '[') {
            size_t J = S.find(']', I + 1);
            if (J == std::string::npos) Fail(T.Pos, "a field name in brackets lacks its ']'");
            T.Kind = TTok::Name;
            T.Bracketed = true;
            T.Text = S.substr(I + 1, J - I - 1);
            if (Trim(T.Text).empty()) Fail(T.Pos, "an empty field name");
            I = J + 1;
        } else if (C == '\'' || C == '"') {
            I = ScanQuoted(S, I, T);
        } else if (Digit(C) || ((C == '-' || C == '.') && I + 1 < S.size() && (Digit(S[I + 1]) || S[I + 1] == '.'))) {
            size_t J = I + 1;
            while (J < S.size() && (Digit(S[J]) || S[J] == '.' || S[J] == 'e' || S[J] == 'E' ||
                                    ((S[J] == '-' || S[J] == '+') && (S[J - 1] == 'e' || S[J - 1] == 'E'))))
                ++J;
            T.Kind = TTok::Number;
            T.Text = S.substr(I, J - I);
            try {
                (void)TextToValue(TFieldType::ftFloat, T.Text);
            } catch (const Exception&) {
                Fail(T.Pos, "the number '" + T.Text + "' is malformed");
            }
            I = J;
        } else if (C == '(' || C == ')') {
            T.Kind = C == '(' ? TTok::LParen : TTok::RParen;
            T.Text = std::string(1, C);
            ++I;
        } else if (C == '=' || C == '<' || C == '>' || C == '!') {
            std::string Op(1, C);
            if (I + 1 < S.size() && (S[I + 1] == '=' || (C == '<' && S[I + 1] == '>'))) Op += S[I + 1];
            if (Op == "!") Fail(T.Pos, "'!' without '='");
            if (Op == "==") Fail(T.Pos, "'==' is not an operator (equality is '=')");
            T.Kind = TTok::Op;
            T.Text = Op == "!=" ? "<>" : Op;
            I += Op.size();
        } else {
            Fail(T.Pos, std::string("the character '") + C + "' is not allowed");
        }
        Out.push_back(std::move(T));
    }
    TToken End;
    End.Pos = S.size() + 1;
    Out.push_back(End);
    return Out;
}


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

// True when the pattern's last character is an escape with nothing to escape.
bool EndsInLoneEscape(const std::string& Like) {
    for (size_t I = 0; I < Like.size(); ++I)
        if (Like[I] == '\\') {
            if (I + 1 == Like.size()) return true;
            ++I;
        }
    return false;
}

// One node of the read filter: a condition already written as SQL, or
// AND / OR over a flat list of terms, or NOT over one.
struct TNode {
    enum TKind { Pred, And, Or, Not } Kind = Pred;
    TSqlFragment Sql;
    std::vector<std::unique_ptr<TNode>> Kids;
};
using TNodePtr = std::unique_ptr<TNode>;

// Terms per parenthesised group of the SQL: a longer list is split into
// groups of groups, which keeps the database's expression tree shallow.
constexpr size_t KGroup = 64;

void Render(const TNode& N, TSqlFragment& Out);

void RenderList(const std::vector<TNodePtr>& Kids, size_t Begin, size_t End, const char* Connector,
                TSqlFragment& Out) {
    Out << "(";
    if (End - Begin <= KGroup) {
        for (size_t I = Begin; I < End; ++I) {
            if (I > Begin) Out << Connector;
            Render(*Kids[I], Out);
        }
    } else {
        const size_t Per = (End - Begin + KGroup - 1) / KGroup;
        for (size_t B = Begin; B < End; B += Per) {
            if (B > Begin) Out << Connector;
            RenderList(Kids, B, std::min(B + Per, End), Connector, Out);
        }
    }
    Out << ")";
}

void Render(const TNode& N, TSqlFragment& Out) {
    switch (N.Kind) {
    case TNode::Pred: Out << N.Sql; break;
    case TNode::Not:
        Out << "(NOT ";
        Render(*N.Kids[0], Out);
        Out << ")";
        break;
    case TNode::And: RenderList(N.Kids, 0, N.Kids.size(), " AND ", Out); break;
    case TNode::Or: RenderList(N.Kids, 0, N.Kids.size(), " OR ", Out); break;
    }
}

// An operand as it will be written: SQL with bound values, and the field it
// is (or wraps in UPPER), whose type a literal on the other side takes.
struct TOperand {
    TSqlFragment Sql;
    TField* Field = nullptr;
    bool Literal = false;
    bool Number = false;
    bool Upper = false;   // UPPER( ... ): text
    std::string Text, Raw;
    size_t Pos = 0;
};

class TParser {
public:
    TParser(const std::string& S, const TFilterContext& C) : FTokens(Scan(S)), FContext(C) {}

    TSqlFragment Parse() {
        if (Peek().Kind == TTok::End) Fail(Peek().Pos, "the filter is empty");
        TNodePtr R = Or();
        if (Peek().Kind != TTok::End) Fail(Peek().Pos, "unexpected '" + Peek().Text + "'");
        TSqlFragment F;
        Render(*R, F);
        return F;
    }

private:
    const TDbDialect& Dialect() const { return *FContext.Dialect; }
    const TToken& Peek() const { return FTokens[std::min(FPos, FTokens.size() - 1)]; }
    const TToken& Take() { return FTokens[std::min(FPos++, FTokens.size() - 1)]; }
    bool IsKeyword(const TToken& T, const char* K) const {
        return T.Kind == TTok::Name && !T.Bracketed && SameText(T.Text, K);
    }
    bool Accept(const char* K) {
        if (!IsKeyword(Peek(), K)) return false;
        ++FPos;
        return true;
    }
    void Expect(const char* K) {
        if (!Accept(K)) Fail(Peek().Pos, std::string("'") + K + "' expected");
    }
    static bool Reserved(const std::string& W) {
        for (const char* K : {"AND", "OR", "NOT", "LIKE", "STARTING", "WITH", "CONTAINING", "IS", "NULL", "BETWEEN",
                              "UPPER"})
            if (SameText(W, K)) return true;
        return false;
    }
    void Enter(size_t Pos) {
        if (++FDepth > KFilterMaxDepth)
            Fail(Pos, "the filter nests deeper than " + std::to_string(KFilterMaxDepth) + " levels");
    }
    void Leave() { --FDepth; }

    static void Add(TNode& To, TNodePtr K) {
        if (K->Kind == To.Kind) {
            for (auto& G : K->Kids) To.Kids.push_back(std::move(G));
        } else {
            To.Kids.push_back(std::move(K));
        }
    }

    TNodePtr Chain(TNode::TKind Kind, const char* Connector, TNodePtr (TParser::*Term)()) {
        TNodePtr First = (this->*Term)();
        if (!IsKeyword(Peek(), Connector)) return First;
        auto N = std::make_unique<TNode>();
        N->Kind = Kind;
        Add(*N, std::move(First));
        while (Accept(Connector)) Add(*N, (this->*Term)());
        return N;
    }

    TNodePtr Or() { return Chain(TNode::Or, "OR", &TParser::And); }
    TNodePtr And() { return Chain(TNode::And, "AND", &TParser::Not); }

    TNodePtr Not() {
        if (IsKeyword(Peek(), "NOT")) {
            Enter(Take().Pos);
            TNodePtr K = Not();
            Leave();
            if (K->Kind == TNode::Not) return std::move(K->Kids[0]);   // NOT NOT x is x, NULL included
            auto N = std::make_unique<TNode>();
            N->Kind = TNode::Not;
            N->Kids.push_back(std::move(K));
            return N;
        }
        if (Peek().Kind == TTok::LParen) {
            Enter(Take().Pos);
            TNodePtr K = Or();
            if (Peek().Kind != TTok::RParen) Fail(Peek().Pos, "')' expected");
            Take();
            Leave();
            return K;
        }
        auto N = std::make_unique<TNode>();
        N->Sql = Predicate();
        return N;
    }

    // SQL that upper-cases every letter of a text, as UnicodeUpperCase does.
    TSqlFragment UpperSql(const TSqlFragment& Text) const { return Dialect().Fold(FContext.Capabilities, Text); }

    TOperand Operand() {
        const TToken& T = Take();
        TOperand O;
        O.Pos = T.Pos;
        switch (T.Kind) {
        case TTok::Name: {
            if (IsKeyword(T, "UPPER")) {
                if (Peek().Kind != TTok::LParen) Fail(Peek().Pos, "'(' expected after UPPER");
                Enter(Take().Pos);
                TOperand Inner = Operand();
                if (Peek().Kind != TTok::RParen) Fail(Peek().Pos, "')' expected");
                Take();
                Leave();
                if (Inner.Upper) return Inner;   // upper-casing twice changes nothing more
                if (Inner.Literal) {
                    Inner.Text = UnicodeUpperCase(Inner.Text);
                    Inner.Raw = UnicodeUpperCase(Inner.Raw);
                    return Inner;
                }
                O.Field = Inner.Field;
                O.Upper = true;
                O.Sql = UpperSql(AsText(Inner));
                return O;
            }
            if (!T.Bracketed && Reserved(T.Text)) Fail(T.Pos, "a field name expected, not '" + T.Text + "'");
            TField* F = FContext.FindField(T.Bracketed ? Trim(T.Text) : T.Text);
            if (!F) Fail(T.Pos, "Field '" + T.Text + "' not found");
            O.Field = F;
            O.Sql << FContext.Column(*F);
            return O;
        }
        case TTok::Text:
            O.Literal = true;
            O.Text = T.Text;
            O.Raw = T.Raw;
            return O;
        case TTok::Number:
            O.Literal = O.Number = true;
            O.Text = O.Raw = T.Text;
            return O;
        case TTok::End: Fail(T.Pos, "the filter ends too soon");
        default: Fail(T.Pos, "unexpected '" + T.Text + "'");
        }
    }

    // The operand is text in SQL: a string field, an upper-cased one, or a
    // literal that meets one.
    static bool IsText(const TOperand& O) { return O.Upper || (O.Field && IsStringType(O.Field->DataType())); }

    // A field whose values are not text: a literal meeting it takes its type.
    static bool Typed(const TOperand& O) {
        return !O.Upper && O.Field && !IsStringType(O.Field->DataType()) && O.Field->DataType() != TFieldType::ftBlob;
    }

    // Quoted text that the type of the field it meets cannot read: text a
    // column compares by its affinity, or text a column holding only its
    // own type never holds (TDbDialect::StrictTypes).
    static bool ForeignText(const TOperand& O, const TOperand& Against) {
        TDbValue V;
        return O.Literal && !O.Number && Typed(Against) && !TryTextToValue(Against.Field->DataType(), O.Text, V);
    }

    // A literal operand's SQL: its value, typed by what it meets. Quoted
    // text the type cannot read stays text, so that a database comparing by
    // affinity compares it as it compares the column's values; an
    // unquoted number the type cannot read is refused.
    TSqlFragment Value(const TOperand& O, const TOperand& Against) {
        if (!O.Literal) return O.Sql;
        TSqlFragment F;
        if (Typed(Against)) {
            TDbValue V;
            if (TryTextToValue(Against.Field->DataType(), O.Text, V)) {
                F.Bind(V);
            } else if (!O.Number) {
                F.Bind(TDbValue::Text(O.Text));
            } else {
                try {
                    (void)TextToValue(Against.Field->DataType(), O.Text);
                } catch (const Exception& E) {
                    Fail(O.Pos, E.Message().substr(0, E.Message().size() - 1));
                }
            }
        } else {
            F.Bind(TDbValue::Text(O.Text));
        }
        return F;
    }

    // L op R. Where a column holds only its own type, quoted text that the
    // type of the field on the other side cannot read is no value of that
    // column: the comparison holds as it does by affinity, where text differs from
    // every number and sorts after them all, and it is NULL where the
    // field is NULL, so NOT keeps meaning what it says.
    TSqlFragment Comparison(const TOperand& L, const std::string& Op, const TOperand& R) {
        TSqlFragment F("(");
        if (Dialect().StrictTypes() && (ForeignText(R, L) || ForeignText(L, R))) {
            const bool TextRight = ForeignText(R, L);
            const bool Holds = Op == "<>" || (TextRight ? Op == "<" || Op == "<=" : Op == ">" || Op == ">=");
            F << "CASE WHEN " << (TextRight ? L : R).Sql << " IS NULL THEN NULL ELSE " << (Holds ? "TRUE" : "FALSE")
              << " END)";
            return F;
        }
        F << Value(L, R);
        if (Op != "=" && Op != "<>") F << Ordering(L, R);
        F << " " << Op << " " << Value(R, L) << ")";
        return F;
    }

    // An operand as text: literals bound as text, other fields cast.
    TSqlFragment AsText(const TOperand& O) const {
        TSqlFragment F;
        if (O.Literal) {
            F.Bind(TDbValue::Text(O.Text));
        } else if (IsText(O)) {
            F << O.Sql;
        } else {
            F << "CAST(" << O.Sql << " AS TEXT)";
        }
        return F;
    }

    // A plain text column whose texts beginning with Prefix the database
    // can seek as a range of its index.
    bool PrefixRange(const TOperand& O, const std::string& Prefix) const {
        if (O.Literal || O.Upper || !O.Field || !IsStringType(O.Field->DataType())) return false;
        return Dialect().PrefixRange(O.Field->TypeName(), Prefix, SortsByBytes(O));
    }

    // The least text above every text that begins with Prefix, in byte
    // order; empty when there is none.
    static std::string PrefixEnd(std::string Prefix) {
        while (!Prefix.empty() && static_cast<unsigned char>(Prefix.back()) == 0xFF) Prefix.pop_back();
        if (!Prefix.empty()) Prefix.back() = char(static_cast<unsigned char>(Prefix.back()) + 1);
        return Prefix;
    }

    // A plain column whose own collation already sorts text by bytes.
    bool SortsByBytes(const TOperand& O) const {
        return O.Literal || (!O.Upper && O.Field && FContext.ByteOrder && FContext.ByteOrder(*O.Field));
    }

    // How text is ordered: the dialect says, knowing whether the columns
    // compared already sort by bytes.
    std::string Ordering(const TOperand& A, const TOperand& B) const {
        if (!(IsText(A) || IsText(B))) return "";
        return Dialect().ComparisonCollation(SortsByBytes(A) && SortsByBytes(B));
    }

    TSqlFragment Predicate() {
        TOperand L = Operand();
        const TToken& T = Peek();
        TSqlFragment F("(");
        auto NeedField = [&](const TOperand& A, const TOperand& B) {
            if (A.Literal && B.Literal) Fail(A.Pos, "a comparison needs a field");
        };
        if (T.Kind == TTok::Op) {
            std::string Op = Take().Text;
            TOperand R = Operand();
            NeedField(L, R);
            return Comparison(L, Op, R);
        }
        bool Negated = Accept("NOT");
        if (Accept("LIKE")) {
            TOperand P = Operand();
            if (!P.Literal) Fail(P.Pos, "LIKE takes quoted text");
            NeedField(L, P);
            if (EndsInLoneEscape(P.Raw)) Fail(P.Pos, "the LIKE pattern ends in an escape character with nothing to escape");
            F << Dialect().MatchesCase(AsText(L), P.Raw, Negated) << ")";
            return F;
        }
        if (Accept("CONTAINING")) {
            TOperand P = Operand();
            NeedField(L, P);
            TSqlFragment Needle;
            if (P.Literal)
                Needle.Bind(TDbValue::Text(UnicodeUpperCase(P.Text)));
            else
                Needle = UpperSql(AsText(P));
            F << (Negated ? "NOT (" : "(") << Dialect().Contains(UpperSql(AsText(L)), Needle) << "))";
            return F;
        }
        if (Accept("BETWEEN")) {
            TOperand A = Operand();
            Expect("AND");
            TOperand B = Operand();
            if (L.Literal && A.Literal && B.Literal) Fail(L.Pos, "a comparison needs a field");
            const TOperand& Other = !A.Literal ? A : B;
            if (Dialect().StrictTypes() && (ForeignText(A, L) || ForeignText(B, L) || ForeignText(L, Other))) {
                // Each end as a comparison of its own, which knows text the
                // column cannot hold.
                F << (Negated ? "NOT " : "") << "(" << Comparison(L, ">=", A) << " AND " << Comparison(L, "<=", B)
                  << "))";
                return F;
            }
            F << Value(L, Other) << Ordering(L, Other) << (Negated ? " NOT" : "") << " BETWEEN " << Value(A, L)
              << " AND " << Value(B, L) << ")";
            return F;
        }
        if (Negated) Fail(Peek().Pos, "LIKE, CONTAINING or BETWEEN expected after NOT");
        if (Accept("STARTING")) {
            Accept("WITH");
            TOperand P = Operand();
            NeedField(L, P);
            if (P.Literal) {
                // A pattern with a fixed prefix, or the range of texts that
                // begin with it, which the database can seek in an index.
                if (PrefixRange(L, P.Text)) {
                    const std::string Coll = Dialect().ByteCollation();
                    const std::string Upto = PrefixEnd(P.Text);
                    TSqlFragment Low, High;
                    Low.Bind(TDbValue::Text(P.Text));
                    F << L.Sql << Coll << " >= " << Low;
                    if (!Upto.empty()) {
                        High.Bind(TDbValue::Text(Upto));
                        F << " AND " << L.Sql << Coll << " < " << High;
                    }
                    F << ")";
                } else {
                    F << Dialect().MatchesCase(AsText(L), LikeLiteral(P.Text) + "%", false) << ")";
                }
            } else {
                F << "substr(" << AsText(L) << ", 1, length(" << AsText(P) << ")) = " << AsText(P) << ")";
            }
            return F;
        }
        if (Accept("IS")) {
            bool Not = Accept("NOT");
            Expect("NULL");
            if (L.Literal) Fail(L.Pos, "IS NULL needs a field");
            F << L.Sql << (Not ? " IS NOT NULL)" : " IS NULL)");
            return F;
        }
        if (T.Kind == TTok::End) Fail(T.Pos, "the filter ends too soon");
        Fail(T.Pos, "an operator expected, not '" + T.Text + "'");
    }

    std::vector<TToken> FTokens;
    size_t FPos = 0;
    int FDepth = 0;
    const TFilterContext& FContext;
};

} // namespace

TSqlFragment FilterToSql(const std::string& Filter, const TFilterContext& Context) {
    if (!Context.Dialect) throw EDatabaseError("FilterToSql: the context names no dialect.");
    TParser P(Filter, Context);
    return P.Parse();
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
