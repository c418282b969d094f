// Field values as text: reading text into a value of a field type, and a
// value back into its text.

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/core/SysUtils.h"
#include "platform/db/DBInternal.h"

namespace platform {

// Turns text into a TDbValue and back under the direction of a field type, and splits
// semicolon-separated name lists. TryTextToValue asks the type predicates which parser or shape
// check applies and reports bad text by returning false; TextToValue runs it and turns that false
// into an exception. ValueToText goes the other way and picks the form mainly by the kind the
// value holds, since a driver may deliver a number or boolean as text. The functions share no
// state.
std::vector<std::string> SplitFieldNames(const std::string& List) {
    std::vector<std::string> R;
    size_t Pos = 0;
    while (Pos <= List.size()) {
        size_t End = List.find(';', Pos);
        // Without a further separator the piece runs to the end of List, and Pos then becomes size
        // + 1, which ends the loop. Blank pieces are dropped, so "A; B;;" gives "A" and "B", and
        // an empty list gives no names.
        if (End == std::string::npos) End = List.size();
        std::string N = Trim(List.substr(Pos, End - Pos));
        if (!N.empty()) R.push_back(N);
        Pos = End + 1;
    }
    return R;
}

// Memo types count here and in IsBlobType as well, so the two predicates do not exclude each
// other.
bool IsStringType(TFieldType T) {
    switch (T) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftGuid:
    case TFieldType::ftVariant:
    case TFieldType::ftUnknown: return true;
    default: return false;
    }
}

// ftBoolean is left out although its values are stored as Integer 0 or 1; callers have to test for
// it separately.
bool IsIntegerType(TFieldType T) {
    return T == TFieldType::ftSmallint || T == TFieldType::ftInteger || T == TFieldType::ftWord ||
           T == TFieldType::ftLargeint || T == TFieldType::ftAutoInc;
}

bool IsBlobType(TFieldType T) {
    switch (T) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob: return true;
    default: return false;
    }
}

bool IsFloatType(TFieldType T) {
    return T == TFieldType::ftFloat || T == TFieldType::ftCurrency || T == TFieldType::ftBCD ||
           T == TFieldType::ftFMTBcd;
}

namespace {

// Without blanks around it (codes 0 to 32, as Trim removes) and without a
// leading plus sign.
std::string_view Bare(const std::string& S) {
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
    // std::from_chars accepts neither leading blanks nor a plus sign, hence the stripping. Blanks
    // after the plus stay, so "+ 5" is refused.
    if (B < E && S[B] == '+') ++B;
    // The result points into S and is valid only while S lives unchanged.
    return std::string_view(S).substr(B, E - B);
}

} // namespace

bool ParseInt(const std::string& S, int64_t& V) {
    std::string_view T = Bare(S);
    auto R = std::from_chars(T.data(), T.data() + T.size(), V);
    // The whole text must be consumed: "12a" stops early and fails, and a number beyond 64 bits
    // fails through ec. After a false result V may already hold the parsed prefix, so callers must
    // ignore it.
    return !T.empty() && R.ec == std::errc() && R.ptr == T.data() + T.size();
}

bool ParseFloat(const std::string& S, double& V) {
    std::string_view T = Bare(S);
    auto R = std::from_chars(T.data(), T.data() + T.size(), V);
    if (!T.empty() && R.ec == std::errc() && R.ptr == T.data() + T.size()) return true;
    // The server's money text carries a currency sign and group separators,
    // which stand between groups of three digits only: "12,5" is no number
    // (as a decimal comma it would otherwise become 125).
    std::string M(T);
    if (!M.empty() && M[0] == '$') M.erase(0, 1);
    if (size_t Comma = M.find(','); Comma != std::string::npos) {
        size_t Start = (!M.empty() && M[0] == '-') ? 1 : 0;
        size_t End = M.find_first_not_of("0123456789,", Start);
        if (End == std::string::npos) End = M.size();
        // The first group holds one to three digits, so ",123" and "1234,567" are refused.
        if (Comma == Start || Comma - Start > 3) return false;
        // Steps from comma to comma, four characters apart. In "1,234,567" End is 9 and P visits 1
        // and 5, each followed by three digits. "1,2345" fails at P = 5, where a digit stands
        // instead of a comma, and "12,5" fails because P + 4 passes End.
        for (size_t P = Comma; P < End; P += 4)
            if (M[P] != ',' || P + 4 > End || M.find(',', P + 1) < std::min(P + 4, End)) return false;
        // A comma after the whole part, as in "1.234,567", is no group separator.
        if (M.find(',', End) != std::string::npos) return false;
    }
    M.erase(std::remove(M.begin(), M.end(), ','), M.end());
    R = std::from_chars(M.data(), M.data() + M.size(), V);
    return !M.empty() && R.ec == std::errc() && R.ptr == M.data() + M.size();
}

// Letter case and surrounding blanks are ignored; V is left untouched when the word is not
// recognised.
bool ParseBool(const std::string& S, bool& V) {
    std::string T = LowerCase(Trim(S));
    if (T == "t" || T == "true" || T == "1" || T == "yes" || T == "y") return V = true, true;
    if (T == "f" || T == "false" || T == "0" || T == "no" || T == "n") return V = false, true;
    return false;
}

namespace {

bool Digits(const std::string& S, size_t Pos, size_t N) {
    // Lets callers pass a position at or past the end and simply get false.
    if (Pos + N > S.size()) return false;
    for (size_t I = Pos; I < Pos + N; ++I)
        if (S[I] < '0' || S[I] > '9') return false;
    return true;
}

// Tests only the shape, four digits, two and two with dashes between; what follows the ten
// characters is left to the caller.
bool IsDate(const std::string& S, size_t Pos = 0) {
    return Digits(S, Pos, 4) && S.size() > Pos + 4 && S[Pos + 4] == '-' && Digits(S, Pos + 5, 2) &&
           S.size() > Pos + 7 && S[Pos + 7] == '-' && Digits(S, Pos + 8, 2);
}

bool IsTime(const std::string& S, size_t Pos) {
    if (!(Digits(S, Pos, 2) && S.size() > Pos + 2 && S[Pos + 2] == ':' && Digits(S, Pos + 3, 2))) return false;
    size_t P = Pos + 5;
    // Seconds are optional, but without them the text must end here: "12:30" passes, "12:30Z" does
    // not.
    if (P == S.size()) return true;
    if (S[P] != ':' || !Digits(S, P + 1, 2)) return false;
    P += 3;
    if (P < S.size() && S[P] == '.') {
        ++P;
        while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
    }
    // A zone offset or name may follow.
    return true;
}

std::string FloatText(double D) {
    char Buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale; 64 characters are ample for that.
    auto R = std::to_chars(Buf, Buf + sizeof Buf, D);
    return std::string(Buf, R.ptr);
}

} // namespace

// Out is assigned only on success. Numbers and booleans become Integer or Float, while dates and
// times stay Text, trimmed but otherwise as written.
bool TryTextToValue(TFieldType T, const std::string& Text, TDbValue& Out) {
    if (IsIntegerType(T)) {
        int64_t V;
        if (!ParseInt(Text, V)) return false;
        Out = TDbValue::Integer(V);
        return true;
    }
    if (IsFloatType(T)) {
        double V;
        if (!ParseFloat(Text, V)) return false;
        Out = TDbValue::Float(V);
        return true;
    }
    if (T == TFieldType::ftBoolean) {
        bool V;
        if (!ParseBool(Text, V)) return false;
        Out = TDbValue::Integer(V ? 1 : 0);
        return true;
    }
    std::string S = Trim(Text);
    bool Ok = true;
    if (T == TFieldType::ftDate)
        Ok = IsDate(S) && S.size() == 10;
    else if (T == TFieldType::ftTime)
        Ok = IsTime(S, 0);
    else if (T == TFieldType::ftDateTime || T == TFieldType::ftTimeStamp)
        Ok = IsDate(S) && (S.size() == 10 || ((S[10] == ' ' || S[10] == 'T') && IsTime(S, 11)));
    else if (T == TFieldType::ftBlob) {
        // Blob and plain text take Text rather than the trimmed S, because blanks at the ends
        // belong to the content.
        Out = TDbValue::Blob(Text);
        return true;
    } else {
        Out = TDbValue::Text(Text);
        return true;
    }
    if (!Ok) return false;
    Out = TDbValue::Text(S);
    return true;
}

TDbValue TextToValue(TFieldType T, const std::string& Text) {
    TDbValue V;
    if (TryTextToValue(T, Text, V)) return V;
    // Only the types named here and the two date-and-time types can fail above, since the rest
    // accept any text; the last alternative therefore serves just those two.
    const char* Kind = IsIntegerType(T)                                               ? "a valid integer value"
                       : IsFloatType(T)                                               ? "a valid floating point value"
                       : T == TFieldType::ftBoolean                                   ? "a valid boolean value"
                       : T == TFieldType::ftDate                                      ? "a valid date"
                       : T == TFieldType::ftTime                                      ? "a valid time"
                                                                                      : "a valid date and time";
    throw Exception("'" + Text + "' is not " + Kind + ".");
}

// NULL and an empty Text both give an empty string, so a caller who must tell them apart has to
// check IsNull first.
std::string ValueToText(TFieldType T, const TDbValue& V) {
    switch (V.Kind()) {
    case TDbValueKind::Null: return std::string();
    case TDbValueKind::Integer:
        if (T == TFieldType::ftBoolean) return V.AsInteger() ? "True" : "False";
        return std::to_string(V.AsInteger());
    case TDbValueKind::Float: return FloatText(V.AsFloat());
    default:
        if (T == TFieldType::ftBoolean) {
            bool B;
            // A boolean delivered as text, such as "t", is brought to the same "True" or "False"
            // as an Integer one; an unrecognised word is returned unchanged.
            if (ParseBool(V.AsText(), B)) return B ? "True" : "False";
        }
        return V.AsText();
    }
}

} // namespace platform
