// Dataset filters: scanner, parser and the SQL they become.

#include "platform/db/DBFilterInternal.h"

#include "platform/core/SysUtils.h"

namespace platform {

namespace {

enum class TTok { End, Name, Text, Number, Op, LParen, RParen };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text;   // a name, an operator, a number, or decoded text
    std::string Raw;    // quoted text as written between its quotes
    size_t Pos = 0;     // 1-based
    bool Bracketed = false;
};

[[noreturn]] void Fail(size_t Pos, const std::string& What) {
    throw EDatabaseError("Filter error at position " + std::to_string(Pos) + ": " + What + ".");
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
            size_t J = I + 1;
            bool Closed = false;
            while (J < S.size()) {
                if (S[J] == '\\' && J + 1 < S.size()) {
                    T.Raw += S[J];
                    T.Raw += S[J + 1];
                    T.Text += S[J + 1];
                    J += 2;
                } else if (S[J] == C) {
                    if (J + 1 < S.size() && S[J + 1] == C) {
                        T.Raw += C;
                        T.Text += C;
                        J += 2;
                    } else {
                        Closed = true;
                        ++J;
                        break;
                    }
                } else {
                    T.Raw += S[J];
                    T.Text += S[J];
                    ++J;
                }
            }
            if (!Closed) Fail(T.Pos, "quoted text is not closed");
            T.Kind = TTok::Text;
            I = J;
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

// An operand as it will be written: SQL with bound values, and the field it
// is (or wraps in UPPER), whose type a literal on the other side takes.
struct TOperand {
    TSqlFragment Sql;
    TField* Field = nullptr;
    bool Literal = false;
    bool Number = false;
    std::string Text, Raw;
    size_t Pos = 0;
};

class TParser {
public:
    TParser(const std::string& S, const TFilterContext& C) : FTokens(Scan(S)), FContext(C) {}

    TSqlFragment Parse() {
        if (Peek().Kind == TTok::End) Fail(Peek().Pos, "the filter is empty");
        TSqlFragment R = Or();
        if (Peek().Kind != TTok::End) Fail(Peek().Pos, "unexpected '" + Peek().Text + "'");
        return R;
    }

private:
    const TToken& Peek(size_t Ahead = 0) const { return FTokens[std::min(FPos + Ahead, FTokens.size() - 1)]; }
    TToken Take() { return FTokens[std::min(FPos++, FTokens.size() - 1)]; }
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

    TSqlFragment Or() {
        TSqlFragment L = And();
        while (Accept("OR")) {
            TSqlFragment R = And();
            TSqlFragment F("(");
            F << L << " OR " << R << ")";
            L = std::move(F);
        }
        return L;
    }

    TSqlFragment And() {
        TSqlFragment L = Not();
        while (Accept("AND")) {
            TSqlFragment R = Not();
            TSqlFragment F("(");
            F << L << " AND " << R << ")";
            L = std::move(F);
        }
        return L;
    }

    TSqlFragment Not() {
        if (Accept("NOT")) {
            TSqlFragment F("(NOT ");
            F << Not() << ")";
            return F;
        }
        if (Peek().Kind == TTok::LParen) {
            Take();
            TSqlFragment F = Or();
            if (Peek().Kind != TTok::RParen) Fail(Peek().Pos, "')' expected");
            Take();
            return F;
        }
        return Predicate();
    }

    TOperand Operand() {
        TToken T = Take();
        TOperand O;
        O.Pos = T.Pos;
        switch (T.Kind) {
        case TTok::Name: {
            if (IsKeyword(T, "UPPER")) {
                if (Peek().Kind != TTok::LParen) Fail(Peek().Pos, "'(' expected after UPPER");
                Take();
                TOperand Inner = Operand();
                if (Peek().Kind != TTok::RParen) Fail(Peek().Pos, "')' expected");
                Take();
                // The database upper-cases, literal or not.
                O.Field = Inner.Field;
                O.Sql << "UPPER(" << BindAsText(Inner) << ")";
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

    // A literal operand's SQL: its value, typed by the field it meets.
    TSqlFragment Value(const TOperand& O, const TField* Against) {
        if (!O.Literal) return O.Sql;
        TSqlFragment F;
        if (Against && !IsStringType(Against->DataType()) && Against->DataType() != TFieldType::ftBlob) {
            try {
                F.Bind(TextToValue(Against->DataType(), O.Text));
            } catch (const Exception& E) {
                Fail(O.Pos, E.Message().substr(0, E.Message().size() - 1));
            }
        } else if (O.Number && !Against) {
            F.Bind(TextToValue(TFieldType::ftFloat, O.Text));
        } else {
            F.Bind(TDbValue::Text(O.Text));
        }
        return F;
    }

    TSqlFragment BindAsText(const TOperand& O) {
        if (!O.Literal) return O.Sql;
        TSqlFragment F;
        F.Bind(TDbValue::Text(O.Text));
        return F;
    }

    TSqlFragment Predicate() {
        TOperand L = Operand();
        const TToken& T = Peek();
        TSqlFragment F("(");
        if (T.Kind == TTok::Op) {
            std::string Op = Take().Text;
            TOperand R = Operand();
            if (L.Literal && R.Literal) Fail(L.Pos, "a comparison needs a field");
            F << Value(L, R.Field) << " " << Op << " " << Value(R, L.Field) << ")";
            return F;
        }
        bool Negated = Accept("NOT");
        if (Accept("LIKE")) {
            TOperand P = Operand();
            if (!P.Literal) Fail(P.Pos, "LIKE takes quoted text");
            TSqlFragment Pattern;
            if (FContext.LikeIgnoresCase) {
                Pattern.Bind(TDbValue::Text(GlobPattern(P.Raw)));
                F << (Negated ? "NOT " : "") << "CAST(" << BindAsText(L) << " AS TEXT) GLOB " << Pattern << ")";
            } else {
                Pattern.Bind(TDbValue::Text(P.Raw));
                F << "CAST(" << BindAsText(L) << " AS TEXT) " << (Negated ? "NOT " : "") << "LIKE " << Pattern
                  << " ESCAPE '\\')";
            }
            return F;
        }
        if (Accept("CONTAINING")) {
            TOperand P = Operand();
            TSqlFragment Pattern;
            if (P.Literal) {
                std::string Like = "%";
                Like += EscapeLike(P.Text);
                Like += '%';
                Pattern.Bind(TDbValue::Text(Like));
            } else {
                Pattern << "'%' || " << P.Sql << " || '%'";
            }
            F << (Negated ? "NOT " : "") << "UPPER(CAST(" << BindAsText(L) << " AS TEXT)) LIKE UPPER(" << Pattern
              << ") ESCAPE '\\')";
            return F;
        }
        if (Accept("BETWEEN")) {
            TOperand A = Operand();
            Expect("AND");
            TOperand B = Operand();
            F << Value(L, A.Field ? A.Field : B.Field) << (Negated ? " NOT" : "") << " BETWEEN "
              << Value(A, L.Field) << " AND " << Value(B, L.Field) << ")";
            return F;
        }
        if (Negated) Fail(Peek().Pos, "LIKE, CONTAINING or BETWEEN expected after NOT");
        if (Accept("STARTING")) {
            Accept("WITH");
            TOperand P = Operand();
            TSqlFragment V = BindAsText(P), V2 = BindAsText(P);
            F << "substr(CAST(" << BindAsText(L) << " AS TEXT), 1, length(CAST(" << V << " AS TEXT))) = CAST("
              << V2 << " AS TEXT))";
            return F;
        }
        if (Accept("IS")) {
            bool Not = Accept("NOT");
            Expect("NULL");
            F << BindAsText(L) << (Not ? " IS NOT NULL)" : " IS NULL)");
            return F;
        }
        if (T.Kind == TTok::End) Fail(T.Pos, "the filter ends too soon");
        Fail(T.Pos, "an operator expected, not '" + T.Text + "'");
    }

    // A LIKE pattern (backslash escapes) as a case-sensitive GLOB pattern.
    static std::string GlobPattern(const std::string& Like) {
        std::string G;
        for (size_t I = 0; I < Like.size(); ++I) {
            char C = Like[I];
            if (C == '\\' && I + 1 < Like.size()) {
                C = Like[++I];
                if (C == '*' || C == '?' || C == '[')
                    G += std::string("[") + C + "]";
                else
                    G += C;
            } else if (C == '%') {
                G += '*';
            } else if (C == '_') {
                G += '?';
            } else if (C == '*' || C == '?' || C == '[') {
                G += std::string("[") + C + "]";
            } else {
                G += C;
            }
        }
        return G;
    }

    static std::string EscapeLike(const std::string& S) {
        std::string R;
        for (char C : S) {
            if (C == '%' || C == '_' || C == '\\') R += '\\';
            R += C;
        }
        return R;
    }

    std::vector<TToken> FTokens;
    size_t FPos = 0;
    const TFilterContext& FContext;
};

} // namespace

TSqlFragment FilterToSql(const std::string& Filter, const TFilterContext& Context) {
    TParser P(Filter, Context);
    return P.Parse();
}

} // namespace platform
