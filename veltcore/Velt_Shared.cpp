// Velt_Shared: the shared data-access helpers of veltcore.
//
// Sections (as in Velt_Shared.h):
//   1. Text helpers
//   2. Filter-condition builder
//   3. Sort-order introspection and sort-change link
#include "veltcore/Velt_Shared.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBTables.h"
#include "veltcore/Velt_SharedInternal.h"

namespace velt {

// ---------------------------------------------------------------------------
// 1. Text helpers
// ---------------------------------------------------------------------------

bool BeginsWith(const std::string& Text, char Ch) { return !Text.empty() && Text.front() == Ch; }

bool EndsWith(const std::string& Text, char Ch) { return !Text.empty() && Text.back() == Ch; }

std::string BracketString(const std::string& Text) {
    std::string S = platform::Trim(Text);
    if (BeginsWith(S, '[') && EndsWith(S, ']')) return S;
    return "[" + S + "]";
}

std::string UnbracketString(const std::string& Text) {
    std::string S = platform::Trim(Text);
    if (BeginsWith(S, '[') && EndsWith(S, ']')) return S.substr(1, S.size() - 2);
    return S;
}

bool ContainsChar(const std::string& Text, char Ch) { return Text.find(Ch) != std::string::npos; }

bool EndsWithBlank(const std::string& Text) { return EndsWith(Text, ' '); }

void AddSeparatingBlank(std::string& Text) {
    if (!Text.empty() && !EndsWithBlank(Text)) Text += ' ';
}

bool EndsWithUnescaped(const std::string& Text, char Ch, char EscapeChar) {
    if (!EndsWith(Text, Ch)) return false;
    return Text.size() == 1 || Text[Text.size() - 2] != EscapeChar;
}

int FindUnescapedChar(const std::string& Text, const std::string& Chars, int StartPos,
    char EscapeChar) {
    // P is 1-based; the escape test comes first, so the escape character is
    // never found even when it is in the set.
    size_t P = StartPos < 1 ? 1 : size_t(StartPos);
    while (P <= Text.size()) {
        const char C = Text[P - 1];
        if (C == EscapeChar)
            P += 2;
        else if (ContainsChar(Chars, C))
            return int(P);
        else
            ++P;
    }
    return 0;
}

int CountUnescapedChar(const std::string& Text, char Ch, char EscapeChar) {
    int Count = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == EscapeChar)
            ++I; // the next character is literal
        else if (Text[I] == Ch)
            ++Count;
    }
    return Count;
}

std::string EscapeChars(const std::string& Text, const std::string& Chars, char EscapeChar) {
    std::string Result;
    Result.reserve(Text.size());
    int Pos = 1;
    while (int Found = FindUnescapedChar(Text, Chars, Pos, EscapeChar)) {
        Result.append(Text, size_t(Pos - 1), size_t(Found - Pos));
        Result += EscapeChar;
        Result += Text[size_t(Found - 1)];
        Pos = Found + 1;
    }
    Result.append(Text, size_t(Pos - 1), std::string::npos);
    return Result;
}

std::string UnescapeString(const std::string& Text, char EscapeChar) {
    std::string Result;
    Result.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == EscapeChar) {
            if (++I == Text.size()) break; // a lone escape character at the end is dropped
        }
        Result += Text[I];
    }
    return Result;
}

namespace {

// Text begins with the quote character and, scanning from its second
// character, the first unescaped quote character is its last one.
bool IsOneLiteral(const std::string& Text, char QuoteChar, char EscapeChar) {
    return BeginsWith(Text, QuoteChar) && Text.size() >= 2 &&
           FindUnescapedChar(Text, std::string(1, QuoteChar), 2, EscapeChar) == int(Text.size());
}

} // namespace

std::string QuoteString(const std::string& Text, char QuoteChar, char EscapeChar) {
    if (IsOneLiteral(Text, QuoteChar, EscapeChar)) return Text;
    std::string Body = EscapeChars(Text, std::string(1, QuoteChar), EscapeChar);
    // EscapeChars leaves no unescaped quote character, but an odd run of
    // escape characters at the end would escape the closing one: double it.
    size_t Run = 0;
    while (Run < Body.size() && Body[Body.size() - 1 - Run] == EscapeChar) ++Run;
    Body.append(Run, EscapeChar);
    std::string Result;
    Result.reserve(Body.size() + 2);
    Result += QuoteChar;
    Result += Body;
    Result += QuoteChar;
    return Result;
}

std::string TranslateWildcards(const std::string& Text, char MultiWildcard,
    char SingleWildcard, char EscapeChar, char TargetMultiWildcard,
    char TargetSingleWildcard, char TargetEscapeChar) {
    // Every test reads the input, so a replacement is never translated again.
    std::string Result(Text);
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C == MultiWildcard)
            Result[I] = TargetMultiWildcard;
        else if (C == SingleWildcard)
            Result[I] = TargetSingleWildcard;
        else if (C == EscapeChar) {
            Result[I] = TargetEscapeChar;
            ++I; // the escaped character stays as it is
        }
    }
    return Result;
}

// ---------------------------------------------------------------------------
// 2. Filter-condition builder
// ---------------------------------------------------------------------------

namespace {

const char* const opIsNull = "IS NULL";
const char* const opIsNotNull = "IS NOT NULL";
const char* const opLike = "LIKE";
const char* const opStartingWith = "STARTING WITH";
const char* const opContaining = "CONTAINING";

[[noreturn]] void WrongLength(const char* What, size_t Length) {
    throw platform::Exception(std::string("AppendFilter() Wrong '") + What + "' length: " +
                              platform::IntToStr(int64_t(Length)) + ". Must be 0, 2 or 3.");
}

// The apostrophe quotes the literal; as the escape character too, an escaped
// apostrophe would end the literal early.
void CheckEscapeChar(const char* What, const std::string& Definition) {
    if (Definition.size() == 3 && Definition[2] == '\'')
        throw platform::Exception(std::string("AppendFilter() The escape character of '") + What +
                                  "' can't be an apostrophe.");
}

// A number ([+-] digits [. digits] [e [+-] digits], or starting with the
// point) or TRUE or FALSE in any case, with blanks around it.
bool IsUnquotedLiteral(const std::string& Value) {
    std::string T = platform::Trim(Value);
    if (platform::SameText(T, "TRUE") || platform::SameText(T, "FALSE")) return true;
    size_t I = 0;
    auto Digits = [&] {
        size_t Start = I;
        while (I < T.size() && T[I] >= '0' && T[I] <= '9') ++I;
        return I - Start;
    };
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
    size_t Whole = Digits(), Fraction = 0;
    if (I < T.size() && T[I] == '.') {
        ++I;
        Fraction = Digits();
    }
    if (Whole + Fraction == 0) return false;
    if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
        ++I;
        if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
        if (Digits() == 0) return false;
    }
    return I == T.size();
}

// The operator's words, one blank apart.
std::string OperatorWords(const std::string& Operator) {
    std::string R;
    size_t I = 0;
    while (I < Operator.size()) {
        while (I < Operator.size() && static_cast<unsigned char>(Operator[I]) <= 32) ++I;
        size_t Start = I;
        while (I < Operator.size() && static_cast<unsigned char>(Operator[I]) > 32) ++I;
        if (I == Start) continue;
        if (!R.empty()) R += ' ';
        R.append(Operator, Start, I - Start);
    }
    return R;
}

bool IsKnownOperator(const std::string& Operator) {
    static const char* const Known[] = {"=", "<>", "!=", "<", "<=", ">", ">=", "LIKE", "NOT LIKE", "STARTING",
                                        "STARTING WITH", "CONTAINING", "NOT CONTAINING", "BETWEEN", "NOT BETWEEN",
                                        "IS NULL", "IS NOT NULL"};
    std::string W = OperatorWords(Operator);
    for (const char* K : Known)
        if (W == K) return true;
    return false;
}

// One literal, or two joined by AND after BETWEEN.
bool IsUnquotedValue(const std::string& Operator, const std::string& Value) {
    std::string W = OperatorWords(Operator);
    if (W != "BETWEEN" && W != "NOT BETWEEN") return IsUnquotedLiteral(Value);
    std::string Up = platform::UpperCase(Value);
    for (size_t P = Up.find("AND"); P != std::string::npos; P = Up.find("AND", P + 1)) {
        bool Apart = P > 0 && static_cast<unsigned char>(Up[P - 1]) <= 32 && P + 3 < Up.size() &&
                     static_cast<unsigned char>(Up[P + 3]) <= 32;
        if (Apart) return IsUnquotedLiteral(Value.substr(0, P)) && IsUnquotedLiteral(Value.substr(P + 3));
    }
    return false;
}

bool ContainingIgnoresCase(const std::string& Operator, bool CaseSensitiveContaining) {
    return Operator == opContaining && !CaseSensitiveContaining;
}

// Steps 11 to 15: moves the unescaped wildcards of a quoted value into the
// operator, translates what is left into the target syntax and, for every
// operator but LIKE, makes the value literal. Returns the escape character
// that quotes the value.
char MoveWildcards(std::string& Operator, std::string& Value, std::string& CorrectedValue,
    bool CaseSensitive, const std::string& Wildcards, const std::string& TargetWildcards,
    bool CaseSensitiveContaining) {
    if (Wildcards.size() != 2 && Wildcards.size() != 3) WrongLength("Wildcards", Wildcards.size());
    CheckEscapeChar("Wildcards", Wildcards);
    const char M = Wildcards[0];
    const char S = Wildcards[1];
    const char E = Wildcards.size() == 3 ? Wildcards[2] : '\\';

    const int Singles = CountUnescapedChar(Value, S, E);
    const int Multis = CountUnescapedChar(Value, M, E);
    if (Singles > 0) {
        Operator = opLike;
    } else if (Multis == 1 && EndsWithUnescaped(Value, M, E)) {
        Operator = opStartingWith;
        Value.pop_back();
    } else if (Multis == 2 && BeginsWith(Value, M) && EndsWithUnescaped(Value, M, E) &&
               !CaseSensitive && !CaseSensitiveContaining) {
        Operator = opContaining;
        Value = Value.substr(1, Value.size() - 2);
    } else if (Multis > 0) {
        Operator = opLike;
    }
    CorrectedValue = Value;

    const bool IsLike = Operator == opLike;
    if (Singles > 0 || Multis > 0) {
        if (!TargetWildcards.empty()) {
            if (TargetWildcards.size() != 2 && TargetWildcards.size() != 3)
                WrongLength("TargetWildcards", TargetWildcards.size());
            CheckEscapeChar("TargetWildcards", TargetWildcards);
            const char TM = TargetWildcards[0];
            const char TS = TargetWildcards[1];
            const char TE = TargetWildcards.size() == 3 ? TargetWildcards[2] : E;
            // Only a LIKE pattern is translated. The value of any other
            // operator has no unescaped wildcard left; translating it would
            // only turn E into TE, which the unescaping below (with E) would
            // then miss when TE differs from E.
            if (IsLike) {
                // Characters that are wildcards only in the target stay literal.
                Value = EscapeChars(Value, std::string(1, TM), E);
                Value = EscapeChars(Value, std::string(1, TS), E);
                Value = TranslateWildcards(Value, M, S, E, TM, TS, TE);
            }
        }
    }

    if (!IsLike) {
        // STARTING WITH, CONTAINING and the plain comparisons take their
        // value literally.
        Value = UnescapeString(Value, E);
        if (Operator == opContaining && CaseSensitive && !CaseSensitiveContaining) {
            // The value stays literal inside the pattern: the pattern's
            // wildcards and escape character in it are escaped.
            const bool Target = TargetWildcards.size() >= 2;
            const char TM = Target ? TargetWildcards[0] : '%';
            const char TS = Target ? TargetWildcards[1] : '_';
            const char TE = TargetWildcards.size() == 3 ? TargetWildcards[2] : E;
            std::string Pattern = "%";
            for (char C : Value) {
                if (C == TM || C == TS || C == TE) Pattern += TE;
                Pattern += C;
            }
            Operator = opLike;
            Value = Pattern + "%";
        }
    }
    return E;
}

} // namespace

std::string AppendFilter(const std::string& FilterText, std::string& BoolOperator,
    std::string& FieldName, std::string& Operator, std::string& Value,
    std::string& CorrectedValue, bool Quoted, bool CaseSensitive,
    const std::string& Wildcards, const std::string& TargetWildcards,
    bool CaseSensitiveContaining, bool Exceptions) {
    CorrectedValue.clear();

    FieldName = platform::Trim(FieldName);
    if (FieldName.empty()) throw platform::Exception("AppendFilter() FieldName is empty.");

    // A skipped condition returns the text so far without a connector.
    const std::string SoFar = platform::Trim(FilterText);
    std::string Result = SoFar;
    if (!Result.empty()) {
        AddSeparatingBlank(Result);
        BoolOperator = platform::UpperCase(platform::Trim(BoolOperator));
        if (BoolOperator.empty()) BoolOperator = "AND";
        // The text goes in as it is: only the two connectors may.
        if (BoolOperator != "AND" && BoolOperator != "OR")
            throw platform::Exception("AppendFilter() Unknown connector: '" + BoolOperator + "'.");
        Result += BoolOperator;
    }

    if (ContainsChar(FieldName, ' ')) FieldName = BracketString(FieldName);
    Operator = platform::UpperCase(platform::Trim(Operator));

    auto AppendPart = [&Result](const std::string& Part) {
        AddSeparatingBlank(Result);
        Result += Part;
    };

    if (Operator == opIsNull || Operator == opIsNotNull) {
        AppendPart(FieldName);
        AppendPart(Operator);
        return Result;
    }
    if (Operator.empty()) {
        if (Exceptions) throw platform::Exception("AppendFilter() Operator can't be empty.");
        return SoFar;
    }
    // An operator goes in as typed: only the comparisons of the filter
    // syntax may, or typed text could change the condition.
    // The null tests are recognised exactly (above); with more blanks
    // between their words they are no comparison and would take a value.
    const std::string OperatorW = OperatorWords(Operator);
    if (!IsKnownOperator(Operator) || OperatorW == opIsNull || OperatorW == opIsNotNull)
        throw platform::Exception("AppendFilter() Unknown operator: '" + Operator + "'.");

    CorrectedValue = Value;
    if (!Quoted) {
        if (Value.empty()) {
            if (Exceptions) throw platform::Exception("AppendFilter() Value must be set.");
            return SoFar;
        }
        // Exactly as passed, so it must be one literal: typed text such as
        // "1) OR (1=1" would otherwise change the condition, or the SQL a
        // WHERE fragment is placed in.
        if (!IsUnquotedValue(Operator, Value))
            throw platform::Exception("AppendFilter() Value is not a number: '" + Value + "'.");
        AppendPart(FieldName);
        AppendPart(Operator);
        AddSeparatingBlank(Result);
        Result += Value; // exactly as passed
        return Result;
    }

    // No statement or filter text carries a NUL: it would end the literal
    // where a driver or the filter reads it.
    if (Value.find('\0') != std::string::npos)
        throw platform::Exception("AppendFilter() Value holds a NUL character.");

    // An empty Wildcards (the dataset filter syntax) takes the value literally.
    char EscapeChar = '\\';
    if (!Wildcards.empty())
        EscapeChar = MoveWildcards(Operator, Value, CorrectedValue, CaseSensitive, Wildcards,
            TargetWildcards, CaseSensitiveContaining);

    // BETWEEN needs two values joined by AND: one quoted text never reads
    // as a condition.
    const std::string Words = OperatorWords(Operator);
    if (Words == "BETWEEN" || Words == "NOT BETWEEN")
        throw platform::Exception("AppendFilter() Operator " + Words + " needs two values, not one quoted text.");

    const bool MatchCase = CaseSensitive || ContainingIgnoresCase(Operator, CaseSensitiveContaining);
    AppendPart(MatchCase ? FieldName : "UPPER(" + FieldName + ")");
    AppendPart(Operator);
    AddSeparatingBlank(Result);
    // Every letter, as the filter's UPPER does on every database.
    if (!MatchCase) Value = platform::UnicodeUpperCase(Value);
    Result += QuoteString(Value, '\'', EscapeChar);
    return Result;
}

// ---------------------------------------------------------------------------
// 3. Sort-order introspection and sort-change link
// ---------------------------------------------------------------------------

int CountFieldNames(const std::string& FieldNames) {
    int N = 0;
    for (size_t I = 0; I < FieldNames.size(); ++I)
        if (FieldNames[I] == ';' || I + 1 == FieldNames.size()) ++N;
    return N;
}

platform::TDataSource* GetMasterSource(platform::TDataSet* DataSet) {
    auto* T = dynamic_cast<platform::TTable*>(DataSet);
    if (!T) throw platform::Exception("GetMasterSource() Unknown DataSet type.");
    return T->MasterSource();
}

std::string GetMasterFields(platform::TDataSet* DataSet) {
    auto* T = dynamic_cast<platform::TTable*>(DataSet);
    if (!T) throw platform::Exception("GetMasterFields() Unknown DataSet type.");
    return T->MasterFields();
}

std::string ExtractSortFieldNames(const platform::TDataSet* DataSet) {
    auto* T = dynamic_cast<const platform::TTable*>(DataSet);
    std::string R;
    if (!T) return R;
    for (int I = 0; I < T->GetIndexFieldCount(); ++I) {
        if (!R.empty()) R += ';';
        R += T->GetIndexField(I)->FieldName();
    }
    return R;
}

std::string ExtractFirstSortFieldName(const platform::TDataSet* DataSet) {
    auto* T = dynamic_cast<const platform::TTable*>(DataSet);
    if (!T || !T->Active()) return "";
    int K = 0;
    if (platform::TDataSource* M = T->MasterSource())
        if (M->DataSet() && M->DataSet()->Active()) K = CountFieldNames(T->MasterFields());
    if (K >= T->GetIndexFieldCount()) return "";
    return T->GetIndexField(K)->FieldName();
}

std::string LeadingSortFieldNames(const platform::TDataSet* DataSet) {
    auto* T = dynamic_cast<const platform::TTable*>(DataSet);
    if (!T || !T->MasterSource()) return "";
    return T->DetailFields().empty() ? T->MasterFields() : T->DetailFields();
}

void TSortDataLink::DataSetChanged() {
    platform::TDataSet* D = DataSet();
    if (!D || !dynamic_cast<platform::TTable*>(D)) return;
    std::string New = ExtractSortFieldNames(D);
    if (New == LastSortFieldNames) return;
    bool Done = true;
    if (OnSortChange) {
        // The handler may free the link (its component).
        auto Life = LifeToken();
        std::string Old = LastSortFieldNames;
        OnSortChange(this, Old, New, Done);
        if (Life.expired()) return;
    }
    if (Done) LastSortFieldNames = New;
}

} // namespace velt
