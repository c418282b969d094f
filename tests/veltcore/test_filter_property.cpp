// Filters built by AppendFilter from hostile values, applied to a real table
// of this program's driver: each expression becomes exactly the conditions
// of its rows, no text reaches the statement, each literal reads back as the
// value its row meant, the rows found are those a plain scan with the same
// meaning finds, and nothing else in the database changes.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilter.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"
#include "veltcore/Velt_Shared.h"
#include "veltcore/Velt_SharedInternal.h"

using namespace platform;

namespace {

// Filters per property case: with up to five rows each, one run of the
// property types well over ten thousand values.
constexpr size_t FiltersPerCase = 40;

// ---- What is typed -------------------------------------------------------------

// Pieces a value is made of: quotes of both kinds, escapes, wildcards of
// both syntaxes, SQL that would do harm as statement text, and characters
// above 127 (whole UTF-8 sequences, which every database stores).
const std::vector<std::string> Pieces = {
    "a", "b", "Z", "x", " ", "'", "'", "\\", "\\", "\\\\", "*", "?", "%", "_", "\"", ";", "--", "/*", "*/",
    "(", ")", "=", "OR", "and", "1=1", "' OR '1'='1", "'); DROP TABLE canary; --", "SELECT", "\xC3\xA9",
    "\xC3\x89", "\xD0\x96", "\xE2\x82\xAC", "[", "]", "$1", "?1", ":p"};

rc::Gen<std::string> GenValue() {
    auto Plain = rc::gen::map(rc::gen::container<std::vector<std::string>>(rc::gen::elementOf(Pieces)),
                              [](const std::vector<std::string>& P) {
                                  std::string S;
                                  for (size_t I = 0; I < P.size() && I < 8; ++I) S += P[I];
                                  return S;
                              });
    // Values that begin and end with an apostrophe, now and then.
    return rc::gen::oneOf(Plain, Plain, Plain, rc::gen::map(Plain, [](std::string S) { return "'" + S + "'"; }));
}

struct TRow {
    bool OnNumber = false;   // the integer field n, else the text field v
    std::string Operator, Value, Connector;
};

rc::Gen<TRow> GenRow() {
    return rc::gen::apply(
        [](bool OnNumber, std::string TextOp, std::string NumberOp, std::string Text, int Number,
           std::string Connector) {
            TRow R;
            R.OnNumber = OnNumber;
            R.Operator = OnNumber ? NumberOp : TextOp;
            R.Value = OnNumber ? std::to_string(Number) : Text;
            R.Connector = Connector;
            return R;
        },
        rc::gen::weightedElement<bool>({{1, true}, {4, false}}),
        rc::gen::element<std::string>("=", "<>", "<", ">", "<=", ">=", "like", "containing", "starting with",
                                      "is null", "is not null", " = "),
        rc::gen::element<std::string>("=", "<>", "<", ">=", "is null"), GenValue(), rc::gen::inRange(-3, 12),
        rc::gen::element<std::string>("AND", "OR", "or", "", " and "));
}

struct TFilterCase {
    bool Sql = true;   // the SQL kind (wildcards analysed), else the dataset kind
    bool CaseSensitive = false, CaseSensitiveContaining = false;
    std::vector<TRow> Rows;
};

rc::Gen<TFilterCase> GenFilter() {
    return rc::gen::apply(
        [](bool Sql, bool CS, bool CSC, std::vector<TRow> Rows) {
            TFilterCase F;
            F.Sql = Sql;
            F.CaseSensitive = CS;
            F.CaseSensitiveContaining = CSC;
            F.Rows = std::move(Rows);
            return F;
        },
        rc::gen::arbitrary<bool>(), rc::gen::arbitrary<bool>(), rc::gen::arbitrary<bool>(),
        rc::gen::resize(5, rc::gen::nonEmpty(rc::gen::container<std::vector<TRow>>(GenRow()))));
}

// ---- What was built, and what it means ---------------------------------------

// One condition as AppendFilter wrote it, and what its literal stands for.
struct TCondition {
    bool OnNumber = false;
    bool Upper = false;        // the field is wrapped in UPPER( )
    std::string Operator;      // as AppendFilter returned it
    std::string Literal;       // what the quoted value reads back as
    int64_t Number = 0;
    std::string Connector;     // to the condition before
};

// Ignoring case folds every letter, on every database.
std::string FoldCase(const std::string& S) { return UnicodeUpperCase(S); }

// A literal exactly as QuoteString leaves one alone: it opens with the
// apostrophe and its first unescaped apostrophe after that is its last
// character.
bool IsOneLiteral(const std::string& S) {
    return S.size() >= 2 && S[0] == '\'' && velt::FindUnescapedChar(S, "'", 2, '\\') == int(S.size());
}

// What a literal written by the builder stands for: units of a backslash and
// the next character; the trailing run of backslashes halved; in a value a
// backslash before the apostrophe is the apostrophe.
std::string ReadBody(const std::string& Body, bool Pattern) {
    std::string R;
    size_t Pairs = 0;
    for (size_t I = 0; I < Body.size(); ++I) {
        if (Body[I] == '\\' && I + 1 < Body.size()) {
            const char N = Body[++I];
            if (N == '\\') {
                ++Pairs;
                continue;
            }
            R.append(2 * Pairs, '\\');
            Pairs = 0;
            if (Pattern || N != '\'') R += '\\';
            R += N;
        } else {
            R.append(2 * Pairs, '\\');
            Pairs = 0;
            R += Body[I];
        }
    }
    R.append(Pairs, '\\');
    return R;
}

// The value a row meant, as it reads back from its literal: a value that
// is one literal already stands for its content; otherwise the value itself,
// but for the one ambiguity of the escape convention (a backslash right
// before an apostrophe reads as the apostrophe alone).
std::string MeantValue(const std::string& Value, bool Pattern) {
    if (IsOneLiteral(Value)) return ReadBody(Value.substr(1, Value.size() - 2), Pattern);
    if (Pattern) return Value;
    std::string R;
    for (size_t I = 0; I < Value.size(); ++I) {
        if (Value[I] == '\\' && I + 1 < Value.size()) {
            if (Value[I + 1] != '\'') R += '\\';
            R += Value[++I];
        } else {
            R += Value[I];
        }
    }
    return R;
}

// UTF-8 characters, so that a single-character wildcard takes a whole one.
std::vector<std::string> Chars(const std::string& S) {
    std::vector<std::string> R;
    for (size_t I = 0; I < S.size();) {
        size_t N = 1;
        const unsigned char C = static_cast<unsigned char>(S[I]);
        if (C >= 0xF0) N = 4; else if (C >= 0xE0) N = 3; else if (C >= 0xC0) N = 2;
        R.push_back(S.substr(I, N));
        I += N;
    }
    return R;
}

bool LikeMatch(const std::string& Text, const std::string& Pattern) {
    struct TItem { enum { Lit, One, Any } Kind; std::string C; };
    std::vector<TItem> P;
    std::vector<std::string> PC = Chars(Pattern);
    for (size_t I = 0; I < PC.size(); ++I) {
        if (PC[I] == "\\" && I + 1 < PC.size()) P.push_back({TItem::Lit, PC[++I]});
        else if (PC[I] == "%") P.push_back({TItem::Any, ""});
        else if (PC[I] == "_") P.push_back({TItem::One, ""});
        else P.push_back({TItem::Lit, PC[I]});
    }
    std::vector<std::string> T = Chars(Text);
    // M[j]: the pattern's first i items match the text's first j characters.
    std::vector<char> M(T.size() + 1, 0);
    M[0] = 1;
    for (const TItem& It : P) {
        std::vector<char> N(T.size() + 1, 0);
        for (size_t J = 0; J <= T.size(); ++J) {
            if (It.Kind == TItem::Any) N[J] = M[J] || (J > 0 && N[J - 1]);
            else if (J > 0) N[J] = M[J - 1] && (It.Kind == TItem::One || T[J - 1] == It.C);
        }
        M.swap(N);
    }
    return M[T.size()];
}

int CompareBytes(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                        [](char X, char Y) { return static_cast<unsigned char>(X) < static_cast<unsigned char>(Y); })
               ? -1
               : (A == B ? 0 : 1);
}

struct TTableRow {
    int Id;
    std::optional<std::string> V;
    std::optional<int64_t> N;
};

// 0 false, 1 true, 2 unknown (NULL), as SQL has it.
int Holds(const TCondition& C, const TTableRow& R) {
    if (C.Operator == "IS NULL") return C.OnNumber ? !R.N : !R.V;
    if (C.Operator == "IS NOT NULL") return C.OnNumber ? bool(R.N) : bool(R.V);
    if (C.OnNumber) {
        if (!R.N) return 2;
        const int64_t X = *R.N, Y = C.Number;
        if (C.Operator == "=") return X == Y;
        if (C.Operator == "<>") return X != Y;
        if (C.Operator == "<") return X < Y;
        if (C.Operator == ">=") return X >= Y;
        ADD_FAILURE() << "operator " << C.Operator;
        return 0;
    }
    if (!R.V) return 2;
    const std::string X = C.Upper ? FoldCase(*R.V) : *R.V;
    const std::string& L = C.Literal;
    const int Cmp = CompareBytes(X, L);
    if (C.Operator == "=") return Cmp == 0;
    if (C.Operator == "<>") return Cmp != 0;
    if (C.Operator == "<") return Cmp < 0;
    if (C.Operator == ">") return Cmp > 0;
    if (C.Operator == "<=") return Cmp <= 0;
    if (C.Operator == ">=") return Cmp >= 0;
    if (C.Operator == "LIKE") return LikeMatch(X, L);
    if (C.Operator == "STARTING WITH") return X.compare(0, L.size(), L) == 0;
    if (C.Operator == "CONTAINING") return FoldCase(X).find(FoldCase(L)) != std::string::npos;
    ADD_FAILURE() << "operator " << C.Operator;
    return 0;
}

// AND binds tighter than OR; NULL follows three-valued logic.
bool Selected(const std::vector<TCondition>& Cs, const TTableRow& R) {
    auto And = [](int A, int B) { return A == 0 || B == 0 ? 0 : (A == 2 || B == 2 ? 2 : 1); };
    auto Or = [](int A, int B) { return A == 1 || B == 1 ? 1 : (A == 2 || B == 2 ? 2 : 0); };
    int Total = 0, Group = 1;
    for (size_t I = 0; I < Cs.size(); ++I) {
        if (I > 0 && Cs[I].Connector == "OR") {
            Total = Or(Total, Group);
            Group = 1;
        }
        Group = And(Group, Holds(Cs[I], R));
    }
    return Or(Total, Group) == 1;
}

// Every word the condition's SQL may hold: columns, keywords, operators,
// markers, and the constants of the letter mapping. Nothing typed.
bool OnlyStatementWords(const std::string& Where, std::string& Stray) {
    static const std::vector<std::string> Words = {
        "\"v\"", "\"n\"", "AND", "OR", "NOT", "LIKE", "GLOB", "ESCAPE", "IS", "NULL", "=", "<>", "<", ">", "<=",
        ">=", "0", "1", "upper", "translate", "\"C.utf8\"", "\"C.UTF-8\"", "\"pg_c_utf8\"",
        "instr", "strpos", "COLLATE", "\"C\"", "BINARY", "CAST", "AS", "TEXT", "substr", "length", "?"};
    std::string W;
    auto Check = [&] {
        if (W.empty()) return true;
        bool Marker = W.size() > 1 && (W[0] == '$' || W[0] == '?') &&
                      W.find_first_not_of("0123456789", 1) == std::string::npos;
        bool Ok = Marker || std::find(Words.begin(), Words.end(), W) != Words.end();
        if (!Ok) Stray = W;
        W.clear();
        return Ok;
    };
    for (char C : Where) {
        if (C == ' ' || C == '(' || C == ')' || C == ',') {
            if (!Check()) return false;
        } else {
            W += C;
        }
    }
    return Check();
}

// ---- The database ----------------------------------------------------------------

struct TWorld {
    veltdb::TestDb* Db = nullptr;
    TTable* Table = nullptr;
};

void Fill(TWorld& W, const std::vector<TTableRow>& Rows) {
    TDbConnection& C = W.Db->Connection();
    DbExecute(C, "DELETE FROM val");
    for (size_t From = 0; From < Rows.size(); From += 100) {
        std::string Sql = "INSERT INTO val (id, v, n) VALUES ";
        TDbParams P;
        for (size_t I = From; I < Rows.size() && I < From + 100; ++I) {
            if (I > From) Sql += ", ";
            Sql += "(" + DbPlaceholder(C, int(P.size() + 1)) + ", " + DbPlaceholder(C, int(P.size() + 2)) + ", " +
                   DbPlaceholder(C, int(P.size() + 3)) + ")";
            P.push_back(TDbValue::Integer(Rows[I].Id));
            P.push_back(Rows[I].V ? TDbValue::Text(*Rows[I].V) : TDbValue());
            P.push_back(Rows[I].N ? TDbValue::Integer(*Rows[I].N) : TDbValue());
        }
        DbExecute(C, Sql, P);
    }
}

std::vector<std::string> Canary(TWorld& W) {
    std::vector<std::string> R;
    auto Cursor = DbOpenCursor(W.Db->Connection(), "SELECT s FROM canary ORDER BY id");
    TDbRow Row;
    while (DbFetch(*Cursor, Row)) R.push_back(Row[0].AsText());
    return R;
}

// A text cut to whole UTF-8 characters.
std::string Prefix(const std::string& S, size_t Count) {
    std::string R;
    std::vector<std::string> C = Chars(S);
    for (size_t I = 0; I < C.size() && I < Count; ++I) R += C[I];
    return R;
}

void showValue(const TRow& R, std::ostream& Os) {
    Os << (R.OnNumber ? "n" : "v") << " [" << R.Operator << "] [" << R.Value << "] [" << R.Connector << "]";
}

void showValue(const TFilterCase& F, std::ostream& Os) {
    Os << (F.Sql ? "SQL" : "simple") << (F.CaseSensitive ? " case-sensitive" : "")
       << (F.CaseSensitiveContaining ? " case-sensitive-containing" : "") << ":";
    for (const TRow& R : F.Rows) {
        Os << "\n    ";
        showValue(R, Os);
    }
}

void CheckFilters(TWorld& W) {
    const auto Filters = *rc::gen::container<std::vector<TFilterCase>>(FiltersPerCase, GenFilter());

    // Build every filter; the table holds the values typed and read, and
    // their neighbours, so that a misread literal finds other rows.
    struct TBuilt {
        std::string Text;
        std::vector<TCondition> Conditions;
        bool Refused = false;   // a LIKE pattern that ends in a lone escape
    };
    std::vector<TBuilt> Built;
    std::vector<TTableRow> Rows = {{1, std::nullopt, std::nullopt}, {2, std::string(), 0}, {3, "a", 5}};
    auto AddText = [&](const std::string& S) {
        Rows.push_back({int(Rows.size() + 1), S, int64_t(Rows.size() % 13) - 3});
    };
    for (const TFilterCase& F : Filters) {
        TBuilt B;
        for (const TRow& R : F.Rows) {
            std::string Bool = R.Connector, Field = R.OnNumber ? "n" : "v", Op = R.Operator, Value = R.Value,
                        Corrected;
            const std::string Before = B.Text;
            B.Text = velt::AppendFilter(B.Text, Bool, Field, Op, Value, Corrected, !R.OnNumber, F.CaseSensitive,
                                        F.Sql ? "*?" : "", F.Sql ? "%_" : "", F.CaseSensitiveContaining, false);
            if (B.Text == platform::Trim(Before)) continue;   // a skipped row
            TCondition C;
            C.OnNumber = R.OnNumber;
            C.Operator = Op;
            C.Connector = Before.empty() ? "" : Bool;
            C.Upper = B.Text.find("UPPER(" + Field + ")", Before.size()) != std::string::npos;
            if (R.OnNumber) {
                C.Number = std::stoll(Value);
            } else if (Op != "IS NULL" && Op != "IS NOT NULL") {
                C.Literal = MeantValue(Value, Op == "LIKE");
                if (Op == "LIKE") {
                    bool Lone = false;
                    for (size_t I = 0; I < C.Literal.size(); ++I)
                        if (C.Literal[I] == '\\' && ++I == C.Literal.size()) Lone = true;
                    B.Refused = B.Refused || Lone;
                }
                for (const std::string& S : {R.Value, Value, C.Literal, FoldCase(C.Literal), C.Literal + "x",
                                             "x" + C.Literal, Prefix(C.Literal, 2)})
                    AddText(S);
            }
            B.Conditions.push_back(C);
        }
        if (!B.Conditions.empty()) Built.push_back(std::move(B));
    }
    Fill(W, Rows);

    TTable& T = *W.Table;
    if (!T.Active()) T.Open();
    T.SetFilter("");
    T.SetFiltered(true);
    const bool Local = W.Db->IsLocal();
    for (const TBuilt& B : Built) {
        if (B.Refused) {
            const std::string Before = T.Filter();
            try {
                T.SetFilter(B.Text);
                RC_FAIL("accepted a pattern ending in a lone escape: " + B.Text);
            } catch (const EDatabaseError&) {
            }
            RC_ASSERT(T.Filter() == Before);
            continue;
        }
        // The condition: exactly one per row, each literal bound as it was meant.
        TFilterSql Sql = FilterToWhere(T, B.Text);
        std::string Stray;
        if (!OnlyStatementWords(Sql.Where, Stray))
            RC_FAIL("[" + Stray + "] reached the statement from " + B.Text + "\n" + Sql.Where);
        size_t P = 0;
        for (const TCondition& C : B.Conditions) {
            if (C.Operator == "IS NULL" || C.Operator == "IS NOT NULL") continue;
            RC_ASSERT(P < Sql.Params.size());
            const TDbValue& V = Sql.Params[P];
            if (C.OnNumber) {
                RC_ASSERT(V.Kind() == TDbValueKind::Integer);
                RC_ASSERT(V.AsInteger() == C.Number);
            } else if (C.Operator == "CONTAINING") {
                RC_ASSERT(V.AsText() == FoldCase(C.Literal));
            } else if (C.Operator != "LIKE" && C.Operator != "STARTING WITH") {
                if (V.AsText() != C.Literal)
                    RC_FAIL("[" + V.AsText() + "] read, [" + C.Literal + "] meant, in " + B.Text);
            }
            // A pattern on a server carries its escape character as a value
            // too. A prefix of a plain text column is a range of two (one for
            // the empty prefix); on a server only when the prefix ends in
            // ASCII, else a pattern.
            bool Range = !C.Upper && (Local || C.Literal.empty() ||
                                      static_cast<unsigned char>(C.Literal.back()) < 0x7F);
            if (C.Operator == "LIKE")
                P += Local ? 1 : 2;
            else if (C.Operator == "STARTING WITH")
                P += Range ? (C.Literal.empty() ? 1 : 2) : Local ? 1 : 2;
            else
                P += 1;
        }
        RC_ASSERT(P == Sql.Params.size());

        // The rows: as a plain scan with the same meaning finds them.
        T.SetFilter(B.Text);
        std::vector<int> Got, Want;
        for (T.First(); !T.EOF(); T.Next()) Got.push_back(T.FieldByName("id")->AsInteger());
        std::sort(Got.begin(), Got.end());
        for (const TTableRow& R : Rows)
            if (Selected(B.Conditions, R)) Want.push_back(R.Id);
        if (Got != Want) {
            std::string Diff;
            for (const TTableRow& R : Rows) {
                bool G = std::binary_search(Got.begin(), Got.end(), R.Id), Wt = Selected(B.Conditions, R);
                if (G != Wt) Diff += (G ? "\n  found, not meant: [" : "\n  meant, not found: [") + R.V.value_or("NULL") + "]";
            }
            RC_FAIL("filter " + B.Text + Diff);
        }
    }
    T.SetFiltered(false);
    RC_ASSERT(T.RecordCount() == int(Rows.size()));
    RC_ASSERT(Canary(W) == std::vector<std::string>{"alive"});
}

class FilterProperty : public veltdb::DbTest {};

TEST_P(FilterProperty, BuiltFiltersMeanWhatTheirRowsMeant) {
    Db->Exec("CREATE TABLE val (id INTEGER PRIMARY KEY, v VARCHAR(200), n INTEGER);"
             "CREATE TABLE canary (id INTEGER PRIMARY KEY, s VARCHAR(20));"
             "INSERT INTO canary VALUES (1, 'alive');");
    TComponent Owner(nullptr);
    auto* Table = new TTable(&Owner);
    Table->SetName("Values");
    Table->SetDatabaseName(Db->DatabaseName());
    Table->SetTableName("val");
    TWorld W{Db.get(), Table};
    EXPECT_TRUE(rc::check("built filters mean what their rows meant", [&] { CheckFilters(W); }));
}

VELT_INSTANTIATE_DB_SUITE(FilterProperty);

} // namespace
