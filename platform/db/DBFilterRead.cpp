// Reading dataset filters: the text scanned into tokens and parsed into a
// TFilterCondition, names resolved to fields and literals typed by the
// fields they meet. Everything here is decided by the text and the fields
// alone, so a filter is read, and refused with its position, the same way
// whatever database it will run on.

#include "platform/db/DBFilterInternal.h"

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"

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
// True when the pattern's last character is an escape with nothing to escape.
bool EndsInLoneEscape(const std::string& Like) {
    for (size_t I = 0; I < Like.size(); ++I)
        if (Like[I] == '\\') {
            if (I + 1 == Like.size()) return true;
            ++I;
        }
    return false;
}

TFilterOp OpOf(const std::string& Op) {
    if (Op == "=") return TFilterOp::Equal;
    if (Op == "<>") return TFilterOp::NotEqual;
    if (Op == "<") return TFilterOp::Less;
    if (Op == "<=") return TFilterOp::LessEqual;
    if (Op == ">") return TFilterOp::Greater;
    return TFilterOp::GreaterEqual;   // the scanner yields no other
}

// An operand as read, before it meets the other side of its condition: a
// field, upper-cased or not, or a literal with its text as a value (Text)
// and as a LIKE pattern reads it (Raw).
struct TRead {
    TFilterOperand::TKind Kind = TFilterOperand::TKind::Literal;
    TField* Field = nullptr;
    bool Number = false;   // written unquoted
    std::string Text, Raw;
    size_t Pos = 0;

    bool Literal() const { return Kind == TFilterOperand::TKind::Literal; }
};

using TKind = TFilterCondition::TKind;

class TFilterReader {
public:
    TFilterReader(const std::string& S, const std::function<TField*(const std::string&)>& FindField)
        : FTokens(Scan(S)), FFindField(FindField) {}

    TFilterCondition Read() {
        if (Peek().Kind == TTok::End) Fail(Peek().Pos, "the filter is empty");
        TFilterCondition R = Or();
        if (Peek().Kind != TTok::End) Fail(Peek().Pos, "unexpected '" + Peek().Text + "'");
        return R;
    }

private:
    const TToken& Peek() const { return FTokens[std::min(FPos, FTokens.size() - 1)]; }
    const TToken& Take() { return FTokens[std::min(FPos++, FTokens.size() - 1)]; }
    static bool IsKeyword(const TToken& T, const char* K) {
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

    static void Add(TFilterCondition& To, TFilterCondition K) {
        if (K.Kind == To.Kind) {
            for (auto& G : K.Terms) To.Terms.push_back(std::move(G));
        } else {
            To.Terms.push_back(std::move(K));
        }
    }

    TFilterCondition Chain(TKind Kind, const char* Connective, TFilterCondition (TFilterReader::*Term)()) {
        TFilterCondition First = (this->*Term)();
        if (!IsKeyword(Peek(), Connective)) return First;
        TFilterCondition N;
        N.Kind = Kind;
        Add(N, std::move(First));
        while (Accept(Connective)) Add(N, (this->*Term)());
        return N;
    }

    TFilterCondition Or() { return Chain(TKind::Or, "OR", &TFilterReader::And); }
    TFilterCondition And() { return Chain(TKind::And, "AND", &TFilterReader::Not); }

    TFilterCondition Not() {
        if (IsKeyword(Peek(), "NOT")) {
            Enter(Take().Pos);
            TFilterCondition K = Not();
            Leave();
            if (K.Kind == TKind::Not) {
                // NOT NOT x is x, NULL included.
                TFilterCondition Inner = std::move(K.Terms[0]);
                return Inner;
            }
            TFilterCondition N;
            N.Kind = TKind::Not;
            N.Terms.push_back(std::move(K));
            return N;
        }
        if (Peek().Kind == TTok::LParen) {
            Enter(Take().Pos);
            TFilterCondition K = Or();
            if (Peek().Kind != TTok::RParen) Fail(Peek().Pos, "')' expected");
            Take();
            Leave();
            return K;
        }
        return Predicate();
    }

    TRead Operand() {
        const TToken& T = Take();
        TRead O;
        O.Pos = T.Pos;
        switch (T.Kind) {
        case TTok::Name: {
            if (IsKeyword(T, "UPPER")) {
                if (Peek().Kind != TTok::LParen) Fail(Peek().Pos, "'(' expected after UPPER");
                Enter(Take().Pos);
                TRead Inner = Operand();
                if (Peek().Kind != TTok::RParen) Fail(Peek().Pos, "')' expected");
                Take();
                Leave();
                if (Inner.Kind == TFilterOperand::TKind::Upper) return Inner;   // twice changes nothing more
                if (Inner.Literal()) {
                    Inner.Text = UnicodeUpperCase(Inner.Text);
                    Inner.Raw = UnicodeUpperCase(Inner.Raw);
                    return Inner;
                }
                O.Kind = TFilterOperand::TKind::Upper;
                O.Field = Inner.Field;
                return O;
            }
            if (!T.Bracketed && Reserved(T.Text)) Fail(T.Pos, "a field name expected, not '" + T.Text + "'");
            TField* F = FFindField(T.Bracketed ? Trim(T.Text) : T.Text);
            if (!F) Fail(T.Pos, "Field '" + T.Text + "' not found");
            O.Kind = TFilterOperand::TKind::Field;
            O.Field = F;
            return O;
        }
        case TTok::Text:
            O.Text = T.Text;
            O.Raw = T.Raw;
            return O;
        case TTok::Number:
            O.Number = true;
            O.Text = O.Raw = T.Text;
            return O;
        case TTok::End: Fail(T.Pos, "the filter ends too soon");
        default: Fail(T.Pos, "unexpected '" + T.Text + "'");
        }
    }

    // A field whose values are not text: a literal meeting it takes its type.
    static bool Typed(const TRead& O) {
        return O.Kind == TFilterOperand::TKind::Field && !IsStringType(O.Field->DataType()) &&
               O.Field->DataType() != TFieldType::ftBlob;
    }

    static TFilterOperand FieldOperand(const TRead& O) {
        TFilterOperand R;
        R.Kind = O.Kind;
        R.Field = O.Field;
        R.Pos = O.Pos;
        return R;
    }

    // O where text is wanted: a literal is its text.
    static TFilterOperand AsText(const TRead& O) {
        if (!O.Literal()) return FieldOperand(O);
        TFilterOperand R;
        R.Pos = O.Pos;
        R.Value = TDbValue::Text(O.Text);
        return R;
    }

    // O as it meets Against in a comparison: a literal takes the type of a
    // field whose values are not text. Quoted text the type cannot read
    // stays text, so that a database comparing by affinity compares it as it
    // compares the column's values; an unquoted number the type cannot read
    // is refused.
    static TFilterOperand Met(const TRead& O, const TRead& Against) {
        if (!O.Literal()) return FieldOperand(O);
        TFilterOperand R = AsText(O);
        if (!Typed(Against) || TryTextToValue(Against.Field->DataType(), O.Text, R.Value)) return R;
        if (O.Number) {
            try {
                R.Value = TextToValue(Against.Field->DataType(), O.Text);
                return R;
            } catch (const Exception& E) {
                Fail(O.Pos, E.Message().substr(0, E.Message().size() - 1));
            }
        }
        R.Value = TDbValue::Text(O.Text);
        R.Foreign = true;
        return R;
    }

    static TFilterCondition Node(TKind Kind, bool Negated, std::vector<TFilterOperand> Operands) {
        TFilterCondition N;
        N.Kind = Kind;
        N.Negated = Negated;
        N.Operands = std::move(Operands);
        return N;
    }

    static TFilterCondition Compare(const TRead& L, TFilterOp Op, const TRead& R) {
        TFilterOperand A = Met(L, R);
        TFilterOperand B = Met(R, L);
        TFilterCondition N = Node(TKind::Compare, false, {std::move(A), std::move(B)});
        N.Op = Op;
        return N;
    }

    TFilterCondition Predicate() {
        TRead L = Operand();
        const TToken& T = Peek();
        auto NeedField = [&](const TRead& A, const TRead& B) {
            if (A.Literal() && B.Literal()) Fail(A.Pos, "a comparison needs a field");
        };
        if (T.Kind == TTok::Op) {
            const TFilterOp Op = OpOf(Take().Text);
            TRead R = Operand();
            NeedField(L, R);
            return Compare(L, Op, R);
        }
        const bool Negated = Accept("NOT");
        if (Accept("LIKE")) {
            TRead P = Operand();
            if (!P.Literal()) Fail(P.Pos, "LIKE takes quoted text");
            NeedField(L, P);
            if (EndsInLoneEscape(P.Raw)) Fail(P.Pos, "the LIKE pattern ends in an escape character with nothing to escape");
            TFilterCondition N = Node(TKind::Like, Negated, {AsText(L)});
            N.Pattern = P.Raw;
            return N;
        }
        if (Accept("CONTAINING")) {
            TRead P = Operand();
            NeedField(L, P);
            return Node(TKind::Containing, Negated, {AsText(L), AsText(P)});
        }
        if (Accept("BETWEEN")) {
            TRead A = Operand();
            Expect("AND");
            TRead B = Operand();
            if (L.Literal() && A.Literal() && B.Literal()) Fail(L.Pos, "a comparison needs a field");
            // Each end is a comparison of its own: a literal on the left
            // meets each end as that end's type reads it.
            TFilterCondition N = Node(TKind::Between, Negated, {});
            N.Terms.push_back(Compare(L, TFilterOp::GreaterEqual, A));
            N.Terms.push_back(Compare(L, TFilterOp::LessEqual, B));
            return N;
        }
        if (Negated) Fail(Peek().Pos, "LIKE, CONTAINING or BETWEEN expected after NOT");
        if (Accept("STARTING")) {
            Accept("WITH");
            TRead P = Operand();
            NeedField(L, P);
            return Node(TKind::StartingWith, false, {AsText(L), AsText(P)});
        }
        if (Accept("IS")) {
            const bool Not = Accept("NOT");
            Expect("NULL");
            if (L.Literal()) Fail(L.Pos, "IS NULL needs a field");
            return Node(TKind::IsNull, Not, {FieldOperand(L)});
        }
        if (T.Kind == TTok::End) Fail(T.Pos, "the filter ends too soon");
        Fail(T.Pos, "an operator expected, not '" + T.Text + "'");
    }

    std::vector<TToken> FTokens;
    size_t FPos = 0;
    int FDepth = 0;
    const std::function<TField*(const std::string&)>& FFindField;
};

} // namespace

TFilterCondition ReadFilter(const std::string& Filter, const std::function<TField*(const std::string& Name)>& FindField) {
    if (!FindField) throw EDatabaseError("ReadFilter() FindField is not set.");
    TFilterReader R(Filter, FindField);
    return R.Read();
}

} // namespace platform
