// Number and date pictures: parsing a picture once, writing values in it and
// reading its text back.
//
// Sections: settings; decimal digits; number pictures; date pictures; typed
// dates; the free routines.

#include "platform/core/Formats.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

namespace platform {

namespace {

// Only A to Z change; the bytes of UTF-8 characters and the current locale play no part.
char Lower(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Whether Text at Pos starts with Word, ignoring the case of a to z.
bool StartsWithText(std::string_view Text, size_t Pos, std::string_view Word) {
    // An empty word never matches, so a caller for which empty text is acceptable has to test for
    // that itself, as Match in TDateTimeFormat::Read does.
    if (Word.empty() || Pos + Word.size() > Text.size()) return false;
    for (size_t I = 0; I < Word.size(); ++I)
        if (Lower(Text[Pos + I]) != Lower(Word[I])) return false;
    return true;
}

// The bytes of the UTF-8 character at Pos (a stray byte counts alone).
size_t CharLength(std::string_view S, size_t Pos) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
    // negative numbers and all count as single.
    unsigned char C = static_cast<unsigned char>(S[Pos]);
    size_t N = C < 0xC0 ? 1 : C < 0xE0 ? 2 : C < 0xF0 ? 3 : 4;
    // The lead byte only gives the most to take. Counting stops at the end of the text or at a
    // byte that is no continuation, so a cut-off character does not swallow the one after it.
    size_t L = 1;
    while (L < N && Pos + L < S.size() && (static_cast<unsigned char>(S[Pos + L]) & 0xC0) == 0x80) ++L;
    return L;
}

[[noreturn]] void BadPicture(const char* Routine, const std::string& Picture, const char* Why) {
    throw Exception(std::string(Routine) + "() Format '" + Picture + "' " + Why);
}

// The quoted text starting at Pos (a quotation mark), Pos moved past it.
std::string Quoted(const char* Routine, const std::string& P, size_t& Pos) {
    char Q = P[Pos];
    // Only the same mark closes the quotation, so "it's" in double quotes keeps its apostrophe.
    // Two marks in a row give empty text.
    size_t End = P.find(Q, Pos + 1);
    if (End == std::string::npos) BadPicture(Routine, P, "has an unterminated quotation.");
    std::string T = P.substr(Pos + 1, End - Pos - 1);
    Pos = End + 1;
    return T;
}

// The character after a backslash, Pos moved past both.
std::string Escaped(const std::string& P, size_t& Pos) {
    ++Pos;
    // A backslash that ends the picture stands for itself.
    if (Pos >= P.size()) return "\\";
    size_t L = CharLength(P, Pos);
    std::string T = P.substr(Pos, L);
    Pos += L;
    return T;
}

} // namespace

// ---- Settings --------------------------------------------------------------

TFormatSettings& FormatSettings() {
    // Built on the first call and shared by the whole program. The reference is writable, so a
    // change made through it shows in every later call that passes no settings of its own.
    static TFormatSettings S;
    return S;
}

// ---- Decimal digits --------------------------------------------------------

namespace {
// Brings the digits to the one form the other methods rely on. The value is 0.Digits times ten to
// the power Point, with no zero at either end, and zero is an empty string with Point 0. For
// example "00120" with Point 3 becomes "12" with Point 1, which is 1.2 both times. The sign is
// left alone.
void Normalise(TDecimal& D) {
    size_t Lead = D.Digits.find_first_not_of('0');
    if (Lead == std::string::npos) {
        D.Digits.clear();
        D.Point = 0;
        return;
    }
    D.Digits.erase(0, Lead);
    // Each leading zero dropped moves the point one place left; the trailing zeros dropped below
    // do not change the value.
    D.Point -= int(Lead);
    D.Digits.erase(D.Digits.find_last_not_of('0') + 1);
}
} // namespace

TDecimal TDecimal::FromDouble(double V) {
    TDecimal D;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    D.Negative = std::signbit(V);
    if (std::isnan(V)) {
        D.Kind = TKind::NaN;
        D.Negative = false;
        return D;
    }
    if (std::isinf(V)) {
        D.Kind = TKind::Infinite;
        return D;
    }
    // The shortest digits that read back as V.
    char Buf[64];
    // Scientific form puts one digit before the point whatever the size of the value: 1234.5 gives
    // "1.2345e+03", so Digits is "12345", the exponent 3 and Point 4.
    auto R = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(V), std::chars_format::scientific);
    std::string_view S(Buf, size_t(R.ptr - Buf));
    size_t E = S.find('e');
    for (size_t I = 0; I < E; ++I)
        if (IsDigit(S[I])) D.Digits += S[I];
    int Exp = 0;
    // from_chars refuses a leading plus sign, so it is stepped over; a minus is left for it to
    // read.
    std::from_chars(S.data() + E + 1 + (S[E + 1] == '+'), S.data() + S.size(), Exp);
    D.Point = Exp + 1;
    Normalise(D);
    return D;
}

TDecimal TDecimal::FromInt(int64_t V) {
    TDecimal D;
    D.Negative = V < 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude does not
    // fit the signed type.
    uint64_t U = D.Negative ? uint64_t(0) - uint64_t(V) : uint64_t(V);
    D.Digits = std::to_string(U);
    D.Point = int(D.Digits.size());
    Normalise(D);
    return D;
}

// Reads a sign, digits with an optional '.', and an exponent, without regard to any settings. Out
// is written only when the whole text has been read, so on false it keeps its old value.
bool TDecimal::FromText(std::string_view T, TDecimal& Out) {
    TDecimal D;
    size_t P = 0;
    if (P < T.size() && (T[P] == '-' || T[P] == '+')) D.Negative = T[P++] == '-';
    size_t IntStart = P;
    while (P < T.size() && IsDigit(T[P])) D.Digits += T[P++];
    int IntLen = int(P - IntStart);
    // One digit on either side of the point is enough: "5." and ".5" are read, "." and "-" are
    // not.
    bool Any = IntLen > 0;
    if (P < T.size() && T[P] == '.') {
        ++P;
        while (P < T.size() && IsDigit(T[P])) {
            D.Digits += T[P++];
            Any = true;
        }
    }
    if (!Any) return false;
    long Exp = 0;
    if (P < T.size() && (T[P] == 'e' || T[P] == 'E')) {
        ++P;
        bool Neg = false;
        if (P < T.size() && (T[P] == '-' || T[P] == '+')) Neg = T[P++] == '-';
        if (P == T.size() || !IsDigit(T[P])) return false;
        while (P < T.size() && IsDigit(T[P])) {
            Exp = Exp * 10 + (T[P++] - '0');
            // Beyond any double; also keeps the digits to write finite.
            if (Exp > 100000) return false;
        }
        if (Neg) Exp = -Exp;
    }
    if (P != T.size()) return false;
    // The exponent only moves the point: "12.5e3" has digits "125" and two integer digits, so
    // Point is 5 and the value 12500.
    D.Point = IntLen + int(Exp);
    Normalise(D);
    Out = std::move(D);
    return true;
}

void TDecimal::Round(int Decimals) {
    if (Kind != TKind::Finite) return;
    long Keep = long(Point) + Decimals;
    if (Keep >= long(Digits.size())) return;
    // The first place dropped lies before the first digit and is therefore 0, so nothing can round
    // up: 0.004 to one place has Point -2 and Keep -1. Keep 0 goes on below, as 0.06 to one place
    // still becomes 0.1.
    if (Keep < 0) {
        Digits.clear();
        Point = 0;
        return;
    }
    bool Up = Digits[size_t(Keep)] >= '5';
    Digits.resize(size_t(Keep));
    if (Up) {
        long I = Keep - 1;
        while (I >= 0 && Digits[size_t(I)] == '9') Digits[size_t(I--)] = '0';
        // All the kept digits were 9, or none were kept, so the carry becomes a new first digit:
        // 9.99 to one place goes from "99" to "100" with Point 2, which is 10.
        if (I < 0) {
            Digits.insert(Digits.begin(), '1');
            ++Point;
        } else {
            ++Digits[size_t(I)];
        }
    }
    // Restores the form Normalise gives. With nothing but zeros left, npos + 1 wraps to 0 and the
    // whole string is erased.
    Digits.erase(Digits.find_last_not_of('0') + 1);
    if (Digits.empty()) Point = 0;
}

// Writes every place out and never uses an exponent, so the length grows with Point. Zero loses
// its sign here.
std::string TDecimal::PlainText() const {
    if (Kind == TKind::NaN) return "NAN";
    if (Kind == TKind::Infinite) return Negative ? "-INF" : "INF";
    if (Digits.empty()) return "0";
    std::string S = Negative ? "-" : "";
    long L = long(Digits.size());
    if (Point <= 0) {
        S += "0.";
        // A Point below zero counts the zeros after the point: "5" with Point -2 is 0.005.
        S.append(size_t(-Point), '0');
        S += Digits;
    } else if (Point >= L) {
        S += Digits;
        S.append(size_t(Point - L), '0');
    } else {
        S += Digits.substr(0, size_t(Point)) + "." + Digits.substr(size_t(Point));
    }
    return S;
}

// ---- Number pictures -------------------------------------------------------

TNumberFormat::TNumberFormat(const std::string& Picture) : FPicture(Picture) {
    // With no sections at all, Format writes the shortest form and Read takes plain number text.
    if (Picture.empty()) return;
    using K = TToken::TKind;
    FSections.emplace_back();
    bool SeenPoint = false;
    // Adjoining literals become one token. Even an empty quotation adds a token when no literal
    // precedes it, so a section written as '' counts as present and shows nothing, while a section
    // with no characters counts as absent.
    auto AddLiteral = [&](const std::string& T) {
        auto& Toks = FSections.back().Tokens;
        if (!Toks.empty() && Toks.back().Kind == K::Literal)
            Toks.back().Text += T;
        else
            Toks.push_back({K::Literal, false, T});
    };
    for (size_t I = 0; I < Picture.size();) {
        char C = Picture[I];
        TSection& Sec = FSections.back();
        if (C == ';') {
            // Tested before the section is added, so there are never more than three: positive,
            // negative and zero.
            if (FSections.size() == 3) BadPicture("FormatFloat", Picture, "has more than three sections.");
            FSections.emplace_back();
            SeenPoint = false;
            ++I;
        } else if (C == '\'' || C == '"') {
            AddLiteral(Quoted("FormatFloat", Picture, I));
        } else if (C == '\\') {
            AddLiteral(Escaped(Picture, I));
        } else if ((C == '0' || C == '#') && !Sec.Scientific) {
            Sec.HasDigits = true;
            if (SeenPoint) {
                Sec.Tokens.push_back({K::FracDigit, C == '0', {}});
                ++Sec.FracDigits;
                // Ends up as the place of the last 0, since every place before it must show too:
                // "0.0#0#" has four fraction digits, three of them forced.
                if (C == '0') Sec.ForcedFrac = Sec.FracDigits;
            } else {
                Sec.Tokens.push_back({K::IntDigit, C == '0', {}});
                ++Sec.IntDigits;
                // Held as a negative position until the whole section is read, because the number
                // of forced digits depends on how many placeholders still follow.
                if (C == '0' && Sec.ForcedInt == 0) Sec.ForcedInt = -Sec.IntDigits;  // marks the first 0
            }
            ++I;
        } else if (C == '.' && !SeenPoint && !Sec.Scientific) {
            SeenPoint = true;
            Sec.Tokens.push_back({K::Point, false, {}});
            ++I;
        } else if (C == ',' && !SeenPoint && !Sec.Scientific) {
            // A comma anywhere before the point turns grouping on for the whole section; where it
            // stands does not matter.
            Sec.Grouping = true;
            ++I;
        } else if ((C == 'E' || C == 'e') && I + 1 < Picture.size() && (Picture[I + 1] == '+' || Picture[I + 1] == '-') &&
                   !Sec.Scientific) {
            // From here on 0, #, point and comma in this section are literals, apart from the run
            // of zeros taken just below, which sets the least number of exponent digits.
            Sec.Scientific = true;
            Sec.ExpPlus = Picture[I + 1] == '+';
            I += 2;
            while (I < Picture.size() && Picture[I] == '0') ++Sec.ExpDigits, ++I;
            // The token keeps the letter as typed, so the case of E or e carries over to the
            // output.
            Sec.Tokens.push_back({K::Exponent, false, std::string(1, C)});
        } else {
            size_t L = CharLength(Picture, I);
            AddLiteral(Picture.substr(I, L));
            I += L;
        }
    }
    for (TSection& Sec : FSections) {
        // From the first 0 before the point on, every integer digit shows.
        Sec.ForcedInt = Sec.ForcedInt < 0 ? Sec.IntDigits + Sec.ForcedInt + 1 : 0;
        // Read uses the literals at both ends to recognise a section. A section made only of
        // literals goes wholly into Prefix, because Last stops at First.
        size_t First = 0, Last = Sec.Tokens.size();
        while (First < Sec.Tokens.size() && Sec.Tokens[First].Kind == K::Literal) Sec.Prefix += Sec.Tokens[First++].Text;
        while (Last > First && Sec.Tokens[Last - 1].Kind == K::Literal) --Last;
        for (size_t J = Last; J < Sec.Tokens.size(); ++J) Sec.Suffix += Sec.Tokens[J].Text;
    }
}

// Writes the digits without a sign; Format sees to that. V must be finite, and already rounded
// unless the section is scientific. It is a copy because the scientific branch changes it.
std::string TNumberFormat::Render(const TSection& Sec, TDecimal V, const TFormatSettings& S) const {
    using K = TToken::TKind;
    int Exp = 0;
    if (Sec.Scientific && !V.IsZero()) {
        int Mantissa = std::max(1, Sec.ForcedInt);
        // Rounding comes before the exponent is taken, since a carry can move the point. With
        // "0.00E+00", 9.999 rounds to 10 and Point goes from 1 to 2, so Exp is 1 and the text is
        // 1.00E+01.
        V.Round(Mantissa + Sec.FracDigits - V.Point);
        Exp = V.Point - Mantissa;
        V.Point = Mantissa;
    }
    std::string Int, Frac;
    if (V.Point > 0) {
        Int = V.Digits.substr(0, std::min(V.Digits.size(), size_t(V.Point)));
        // Digits holds no trailing zeros, so they are put back here: "12" with Point 4 is 1200.
        Int.append(size_t(V.Point) - Int.size(), '0');
    }
    for (int J = 0; J < Sec.FracDigits; ++J) {
        long Pos = long(V.Point) + J;
        // A place outside the stored digits is 0. For 0.05, Point is -1, so the first place looks
        // at -1 and gives 0, and the second looks at 0 and gives 5.
        Frac += Pos >= 0 && Pos < long(V.Digits.size()) ? V.Digits[size_t(Pos)] : '0';
    }
    while (int(Frac.size()) > Sec.ForcedFrac && Frac.back() == '0') Frac.pop_back();
    if (int(Int.size()) < Sec.ForcedInt) Int.insert(0, size_t(Sec.ForcedInt) - Int.size(), '0');

    std::string Out;
    Out.reserve(Int.size() * 2 + Frac.size() + Sec.Prefix.size() + Sec.Suffix.size() + 4);
    const long L = long(Int.size());
    auto IntDigit = [&](long I) {
        Out += Int[size_t(I)];
        long Rest = L - 1 - I;
        // Counts the digits still to come, so 1234567 gets a separator after the 1 (six left) and
        // after the 4 (three left).
        if (Sec.Grouping && Rest > 0 && Rest % 3 == 0) Out += S.ThousandSeparator;
    };
    int IntSeen = 0, FracSeen = 0;
    for (const TToken& T : Sec.Tokens) {
        switch (T.Kind) {
        case K::Literal: Out += T.Text; break;
        case K::IntDigit: {
            // Placeholders line up with the digits from the right. For 1234 in "0", P is 3: the
            // first placeholder writes the three extra digits and then its own. For 5 in "##0", P
            // runs -2, -1, 0 and only the last writes. Literals between placeholders keep their
            // place, so 12345 in "000-00" is 123-45.
            long P = L - Sec.IntDigits + IntSeen;
            if (IntSeen == 0)
                for (long I = 0; I < P; ++I) IntDigit(I);
            if (P >= 0) IntDigit(P);
            ++IntSeen;
            break;
        }
        case K::Point:
            // A picture such as ".00" has no placeholder to carry the integer digits, so they go
            // before the point: 1.5 gives 1.50.
            if (Sec.IntDigits == 0)
                for (long I = 0; I < L; ++I) IntDigit(I);
            // No separator is left dangling: 3 in "0.##" is just 3.
            if (!Frac.empty()) Out += S.DecimalSeparator;
            break;
        case K::FracDigit:
            if (FracSeen < int(Frac.size())) Out += Frac[size_t(FracSeen)];
            ++FracSeen;
            break;
        case K::Exponent: {
            Out += T.Text;
            // A negative exponent shows its sign in either form; E+ and E- differ only for the
            // others.
            if (Exp < 0)
                Out += '-';
            else if (Sec.ExpPlus)
                Out += '+';
            std::string E = std::to_string(std::abs(Exp));
            if (int(E.size()) < Sec.ExpDigits) E.insert(0, size_t(Sec.ExpDigits) - E.size(), '0');
            Out += E;
            break;
        }
        }
    }
    return Out;
}

std::string TNumberFormat::Format(const TDecimal& V, const TFormatSettings& S) const {
    if (V.Kind == TDecimal::TKind::NaN) return "NAN";
    if (V.Kind == TDecimal::TKind::Infinite) return V.Negative ? "-INF" : "INF";
    if (FSections.empty()) {
        // The shortest form, in the settings' decimal separator; an
        // exponent only far from the point.
        if (V.IsZero()) return "0";
        TDecimal A = V;
        A.Negative = false;
        std::string T;
        // Point 21 still writes a plain 21-digit integer, and 1e21, with Point 22, takes an
        // exponent. At the small end 1e-7 has Point -6 and stays plain, while 1e-8 does not.
        if (A.Point > 21 || A.Point < -6) {
            T = A.Digits.substr(0, 1);
            if (A.Digits.size() > 1) T += S.DecimalSeparator + A.Digits.substr(1);
            // One digit stands before the separator, so the exponent is one less than Point:
            // 1.5e30 has Point 31.
            T += "E" + std::string(A.Point - 1 < 0 ? "-" : "+") + std::to_string(std::abs(A.Point - 1));
        } else {
            T = A.PlainText();
            if (size_t Dot = T.find('.'); Dot != std::string::npos) T.replace(Dot, 1, S.DecimalSeparator);
        }
        return V.Negative ? "-" + T : T;
    }
    TDecimal A = V;
    A.Negative = false;
    // A missing or empty negative section falls back to the first one, with a minus put in front
    // below.
    bool NegSection = V.Negative && FSections.size() > 1 && !FSections[1].Tokens.empty();
    const TSection& Sec = FSections[NegSection ? 1 : 0];
    TDecimal R = A;
    // Rounded before the test for zero, so -0.004 in "0.00" counts as zero and shows as 0.00
    // without a minus. A scientific section rounds in Render, since its places depend on the size
    // of the value.
    if (!Sec.Scientific) R.Round(Sec.FracDigits);
    if (R.IsZero()) {
        if (FSections.size() > 2 && !FSections[2].Tokens.empty()) return Render(FSections[2], R, S);
        return Render(FSections[0], R, S);
    }
    std::string Body = Render(Sec, R, S);
    // The negative section shows the sign by its own literals: -5 in "0.00;(0.00)" is (5.00), and
    // in "0.00" alone it is -5.00.
    return V.Negative && !NegSection ? "-" + Body : Body;
}

namespace {

// Number text in the settings' separators as plain text: a sign, digits in
// groups of three where separators stand, the decimal separator, an exponent.
bool ReadNumber(std::string_view T, const TFormatSettings& S, bool Negate, std::string& Plain) {
    size_t P = 0;
    bool Neg = false;
    if (P < T.size() && (T[P] == '-' || T[P] == '+')) Neg = T[P++] == '-';
    std::string Int;
    size_t Group = 0;       // digits since the last separator
    bool Separated = false;
    const std::string& Th = S.ThousandSeparator;
    const std::string& Dec = S.DecimalSeparator;
    while (P < T.size()) {
        if (IsDigit(T[P])) {
            Int += T[P++];
            // Where both separators match at the same place, the decimal one wins.
            ++Group;
        } else if (!Th.empty() && T.compare(P, Th.size(), Th) == 0 && !(Dec.size() && T.compare(P, Dec.size(), Dec) == 0)) {
            // Separators stand between groups of three digits only.
            if (Int.empty() || (Separated ? Group != 3 : Group > 3)) return false;
            Separated = true;
            Group = 0;
            P += Th.size();
        } else {
            break;
        }
    }
    // The last group has no separator after it to trigger the check above, so "1,23" is refused
    // here.
    if (Separated && Group != 3) return false;
    std::string Frac;
    if (!Dec.empty() && T.compare(P, Dec.size(), Dec) == 0) {
        P += Dec.size();
        while (P < T.size() && IsDigit(T[P])) Frac += T[P++];
    }
    if (Int.empty() && Frac.empty()) return false;
    std::string Exp;
    if (P < T.size() && (T[P] == 'e' || T[P] == 'E')) {
        Exp = "e";
        ++P;
        if (P < T.size() && (T[P] == '-' || T[P] == '+')) Exp += T[P++];
        size_t Start = P;
        while (P < T.size() && IsDigit(T[P])) Exp += T[P++];
        if (P == Start) return false;
    }
    if (P != T.size()) return false;
    // The 0 is added where only a fraction was typed, so ".5" becomes "0.5". The separators of the
    // settings are gone from Plain, which uses a '.' whatever they are.
    Plain = (Neg != Negate ? "-" : "") + (Int.empty() ? std::string("0") : Int) + (Frac.empty() ? "" : "." + Frac) + Exp;
    // Number text only when a decimal can hold it (not an exponent of millions).
    TDecimal Held;
    return TDecimal::FromText(Plain, Held);
}

} // namespace

// Tries each section by its literals and takes the first that fits. A section whose middle is not
// a number is passed over, and text that fits no section can still be a plain number.
bool TNumberFormat::Read(const std::string& Text, const TFormatSettings& S, std::string& Plain) const {
    const std::string Typed = Trim(Text);
    // The negative section first: its literals tell the sign. Without one a
    // negative value is "-" and the positive form (Order -1).
    const int Order[] = {1, 0, -1, 2};
    for (int I : Order) {
        std::string T = Typed;
        if (I == -1) {
            // With a negative section in the picture, that section tells the sign, so the form
            // with a leading minus is not tried.
            if (FSections.size() > 1 && !FSections[1].Tokens.empty()) continue;
            if (T.empty() || T[0] != '-') continue;
            // For the picture "$0", the text "-$5" becomes "$5" here, matches the first section
            // and is negated to "-5".
            T = Trim(T.substr(1));
        }
        if (std::max(I, 0) >= int(FSections.size())) continue;
        const TSection& Sec = FSections[size_t(std::max(I, 0))];
        // Without literals there is nothing to strip, and the plain reading at the end does the
        // same work.
        if (Sec.Tokens.empty() || (Sec.Prefix.empty() && Sec.Suffix.empty())) continue;
        // The length is checked first, so that the prefix and the suffix cannot claim the same
        // characters.
        if (T.size() < Sec.Prefix.size() + Sec.Suffix.size() || T.compare(0, Sec.Prefix.size(), Sec.Prefix) != 0 ||
            T.compare(T.size() - Sec.Suffix.size(), Sec.Suffix.size(), Sec.Suffix) != 0)
            continue;
        std::string Mid = Trim(T.substr(Sec.Prefix.size(), T.size() - Sec.Prefix.size() - Sec.Suffix.size()));
        // A section of words only, such as a third section 'none', stands for zero, and only when
        // nothing else was typed.
        if (!Sec.HasDigits) {
            if (!Mid.empty()) continue;
            Plain = "0";
            return true;
        }
        if (ReadNumber(Mid, S, I == 1 || I == -1, Plain)) return true;
    }
    return ReadNumber(Typed, S, false, Plain);
}

// ---- Date pictures ---------------------------------------------------------

TDateTimeFormat::TDateTimeFormat(const std::string& P) : FPicture(P) {
    using K = TKind;
    // Makes m mean minutes in "hh:mm". Literals and separators leave it set, and any letter run
    // other than h clears it, so in "hh:nn mm" the m is a month again.
    bool AfterHour = false;
    auto Add = [&](K Kind, std::string Text = {}) {
        if (Kind == K::Literal && !FTokens.empty() && FTokens.back().Kind == K::Literal) {
            FTokens.back().Text += Text;
            return;
        }
        FTokens.push_back({Kind, std::move(Text)});
    };
    for (size_t I = 0; I < P.size();) {
        char C = P[I], L = Lower(C);
        if (C == '\'' || C == '"') {
            Add(K::Literal, Quoted("FormatDateTime", P, I));
            continue;
        }
        if (C == '\\') {
            Add(K::Literal, Escaped(P, I));
            continue;
        }
        if (C == '/' || C == ':') {
            Add(C == '/' ? K::DateSep : K::TimeSep);
            ++I;
            continue;
        }
        // Has to come before the single letters: "am/pm" would otherwise split into a literal a, a
        // month, a date separator and so on.
        if (StartsWithText(P, I, "am/pm") || StartsWithText(P, I, "a/p")) {
            bool Long = StartsWithText(P, I, "am/pm");
            Add(Long ? K::AmPm : K::AP);
            // Holds for the whole picture, so hours written before the marker also run from 1 to
            // 12.
            FTwelveHour = true;
            I += Long ? 5 : 3;
            continue;
        }
        if (L != 'y' && L != 'm' && L != 'd' && L != 'h' && L != 'n' && L != 's' && L != 'z') {
            size_t N = CharLength(P, I);
            Add(K::Literal, P.substr(I, N));
            I += N;
            continue;
        }
        // The length of a run of one letter, in either case, picks the form: one or two y give a
        // two-digit year, three or more a four-digit one.
        size_t N = 1;
        while (I + N < P.size() && Lower(P[I + N]) == L) ++N;
        I += N;
        bool WasAfterHour = AfterHour;
        AfterHour = false;
        switch (L) {
        case 'y': Add(N >= 3 ? K::Year4 : K::Year2); break;
        case 'm':
            if (WasAfterHour)
                Add(N >= 2 ? K::Minute2 : K::Minute);
            else
                Add(N == 1 ? K::Month : N == 2 ? K::Month2 : N == 3 ? K::MonthShort : K::MonthLong);
            break;
        case 'd': Add(N == 1 ? K::Day : N == 2 ? K::Day2 : N == 3 ? K::DayShort : K::DayLong); break;
        case 'h':
            Add(N == 1 ? K::Hour : K::Hour2);
            AfterHour = true;
            break;
        case 'n': Add(N == 1 ? K::Minute : K::Minute2); break;
        case 's': Add(N == 1 ? K::Second : K::Second2); break;
        default: Add(N == 1 ? K::Milli : K::Milli3); break;
        }
    }
}

namespace {
// Width counts digits only, the sign coming on top: -5 with Width 2 is -05.
void Pad(std::string& Out, long V, size_t Width) {
    std::string T = std::to_string(V < 0 ? -V : V);
    if (V < 0) Out += '-';
    if (T.size() < Width) Out.append(Width - T.size(), '0');
    Out += T;
}
} // namespace

std::string TDateTimeFormat::Format(TDateTime V, const TFormatSettings& S) const {
    using namespace std::chrono;
    using K = TKind;
    // floor goes to the earlier day, also before 1970, so the time of day is never negative: one
    // hour before the start of 1970 is 23:00 on 31 December 1969.
    auto Day = floor<days>(V);
    year_month_day Ymd{Day};
    hh_mm_ss<microseconds> Time{V - Day};
    // c_encoding counts from 0 for Sunday, so both tables of day names must begin with Sunday.
    unsigned Weekday = weekday{Day}.c_encoding();
    long Y = int(Ymd.year()), Mo = long(unsigned(Ymd.month())), D = long(unsigned(Ymd.day()));
    long H = Time.hours().count(), Mi = Time.minutes().count(), Se = long(Time.seconds().count());
    // Cut off and not rounded, so 999,999 microseconds show as 999 and never carry into the
    // seconds.
    long Ms = long(Time.subseconds().count() / 1000);
    // Midnight and noon both show as 12; only the am/pm marker tells them apart.
    long H12 = H % 12 == 0 ? 12 : H % 12;
    std::string Out;
    for (const TToken& T : FTokens) {
        switch (T.Kind) {
        case K::Literal: Out += T.Text; break;
        case K::DateSep: Out += S.DateSeparator; break;
        case K::TimeSep: Out += S.TimeSeparator; break;
        case K::Year2: Pad(Out, Y % 100, 2); break;
        case K::Year4: Pad(Out, Y, 4); break;
        case K::Month: Pad(Out, Mo, 1); break;
        case K::Month2: Pad(Out, Mo, 2); break;
        case K::MonthShort: Out += S.ShortMonthNames[size_t(Mo - 1)]; break;
        case K::MonthLong: Out += S.LongMonthNames[size_t(Mo - 1)]; break;
        case K::Day: Pad(Out, D, 1); break;
        case K::Day2: Pad(Out, D, 2); break;
        case K::DayShort: Out += S.ShortDayNames[Weekday]; break;
        case K::DayLong: Out += S.LongDayNames[Weekday]; break;
        case K::Hour: Pad(Out, FTwelveHour ? H12 : H, 1); break;
        case K::Hour2: Pad(Out, FTwelveHour ? H12 : H, 2); break;
        case K::Minute: Pad(Out, Mi, 1); break;
        case K::Minute2: Pad(Out, Mi, 2); break;
        case K::Second: Pad(Out, Se, 1); break;
        case K::Second2: Pad(Out, Se, 2); break;
        case K::Milli: Pad(Out, Ms, 1); break;
        case K::Milli3: Pad(Out, Ms, 3); break;
        case K::AmPm: Out += H < 12 ? S.TimeAMString : S.TimePMString; break;
        case K::AP: Out += H < 12 ? 'a' : 'p'; break;
        }
    }
    return Out;
}

namespace {

// Stopping at Max lets fields stand without separators, so "20240131" reads as 4, 2 and 2 digits.
// Fewer digits are accepted, none gives false, and V is reset either way.
bool ReadDigits(std::string_view T, size_t& P, size_t Max, long& V) {
    size_t Start = P;
    V = 0;
    while (P < T.size() && P - Start < Max && IsDigit(T[P])) V = V * 10 + (T[P++] - '0');
    return P > Start;
}

// The longest name of the table at P (ignoring the case of a to z).
template <size_t N>
int ReadName(std::string_view T, size_t& P, const std::array<std::string, N>& Names) {
    // The longest match wins, so a name that begins another cannot cut it short. With no match the
    // result is -1 and P stays where it was; empty names never match.
    int Best = -1;
    size_t Len = 0;
    for (size_t I = 0; I < N; ++I)
        if (Names[I].size() > Len && StartsWithText(T, P, Names[I])) Best = int(I), Len = Names[I].size();
    P += Len;
    return Best;
}

bool MakeDateTime(long Y, long Mo, long D, long H, long Mi, long Se, long Us, TDateTime& Out) {
    using namespace std::chrono;
    // The ranges are checked before the casts, which would turn a negative month or day into a
    // large unsigned number.
    if (Y < 0 || Y > 9999 || Mo < 1 || Mo > 12 || D < 1 || D > 31) return false;
    year_month_day Ymd{year(int(Y)), month(unsigned(Mo)), day(unsigned(D))};
    // ok() also refuses days the month does not have, such as 30 February. Out is set only after
    // every check has passed.
    if (!Ymd.ok() || H < 0 || H > 23 || Mi < 0 || Mi > 59 || Se < 0 || Se > 59 || Us < 0 || Us > 999999) return false;
    Out = local_days(Ymd) + hours(H) + minutes(Mi) + seconds(Se) + microseconds(Us);
    return true;
}

} // namespace

bool TDateTimeFormat::Read(const std::string& Text, const TFormatSettings& S, TDateTime& Out) const {
    using K = TKind;
    const std::string T = Trim(Text);
    // A field the picture does not name keeps its value here, so a picture of hours and minutes
    // alone gives a time on 1 January 1970.
    long Y = 1970, Mo = 1, D = 1, H = 0, Mi = 0, Se = 0, Ms = 0, V = 0;
    int Half = -1;   // 0 before noon, 1 after, -1 not said
    size_t P = 0;
    auto Match = [&](const std::string& Lit) {
        // An empty literal or separator matches without moving on, which StartsWithText alone
        // would refuse.
        if (!StartsWithText(T, P, Lit)) return Lit.empty();
        P += Lit.size();
        return true;
    };
    for (const TToken& Tok : FTokens) {
        bool Ok = true;
        switch (Tok.Kind) {
        case K::Literal: Ok = Match(Tok.Text); break;
        case K::DateSep: Ok = Match(S.DateSeparator); break;
        case K::TimeSep: Ok = Match(S.TimeSeparator); break;
        case K::Year2:
            Ok = ReadDigits(T, P, 2, V);
            // 00 to 49 fall in the 2000s and 50 to 99 in the 1900s.
            Y = V < 50 ? 2000 + V : V < 100 ? 1900 + V : V;
            break;
        case K::Year4: Ok = ReadDigits(T, P, 4, Y); break;
        case K::Month:
        case K::Month2: Ok = ReadDigits(T, P, 2, Mo); break;
        // ReadName gives -1 for no match, so Mo becomes 0 and the test fails; otherwise the table
        // index turns into a month from 1.
        case K::MonthShort: Mo = ReadName(T, P, S.ShortMonthNames) + 1; Ok = Mo > 0; break;
        case K::MonthLong: Mo = ReadName(T, P, S.LongMonthNames) + 1; Ok = Mo > 0; break;
        case K::Day:
        case K::Day2: Ok = ReadDigits(T, P, 2, D); break;
        // The day name has to be one from the table, but it is only stepped over and not compared
        // with the date.
        case K::DayShort: Ok = ReadName(T, P, S.ShortDayNames) >= 0; break;
        case K::DayLong: Ok = ReadName(T, P, S.LongDayNames) >= 0; break;
        case K::Hour:
        case K::Hour2: Ok = ReadDigits(T, P, 2, H); break;
        case K::Minute:
        case K::Minute2: Ok = ReadDigits(T, P, 2, Mi); break;
        case K::Second:
        case K::Second2: Ok = ReadDigits(T, P, 2, Se); break;
        case K::Milli:
        case K::Milli3: Ok = ReadDigits(T, P, 3, Ms); break;
        case K::AmPm:
            if (Match(S.TimeAMString)) Half = 0;
            else if (Match(S.TimePMString)) Half = 1;
            else Ok = false;
            break;
        case K::AP:
            if (Match("a")) Half = 0;
            else if (Match("p")) Half = 1;
            else Ok = false;
            break;
        }
        if (!Ok) return false;
    }
    if (P != T.size()) return false;
    if (Half >= 0) {
        if (H < 1 || H > 12) return false;
        // 12 am becomes 0 and 12 pm stays 12, because 12 % 12 is 0 before the half day is added.
        H = H % 12 + 12 * Half;
    }
    return MakeDateTime(Y, Mo, D, H, Mi, Se, Ms * 1000, Out);
}

// ---- Typed dates -----------------------------------------------------------

bool TryStrToDateTime(const std::string& Text, const TFormatSettings& S, TDateTime& Out) {
    const std::string T = Trim(Text);
    size_t P = 0;
    long Y = 1970, Mo = 1, D = 1, H = 0, Mi = 0, Se = 0, Us = 0;
    auto Sep = [&](bool Date) {
        if (P >= T.size()) return false;
        const std::string& Own = Date ? S.DateSeparator : S.TimeSeparator;
        // The separator of the settings is tried first, then the common ones, so 2024-01-31 is
        // read whatever DateSeparator is.
        if (!Own.empty() && T.compare(P, Own.size(), Own) == 0) {
            P += Own.size();
            return true;
        }
        char C = T[P];
        if (Date ? (C == '/' || C == '.' || C == '-') : C == ':') {
            ++P;
            return true;
        }
        return false;
    };
    // A date: three numbers, a four-digit first one being the year.
    size_t Start = P;
    long N[3];
    size_t Len[3];
    bool IsDate = true;
    for (int I = 0; I < 3 && IsDate; ++I) {
        size_t From = P;
        IsDate = ReadDigits(T, P, 4, N[I]);
        Len[I] = P - From;
        // The third number needs no separator after it. Text such as "12:30" normally fails here
        // at the ':', and is then read again from the start as a time.
        IsDate = IsDate && (I == 2 || Sep(true));
    }
    if (IsDate) {
        // Three or four digits in the first number can only be a year, so that form overrides
        // DateOrder.
        if (Len[0] >= 3 || S.DateOrder == TDateOrder::doYMD)
            Y = N[0], Mo = N[1], D = N[2];
        else if (S.DateOrder == TDateOrder::doDMY)
            D = N[0], Mo = N[1], Y = N[2];
        else
            Mo = N[0], D = N[1], Y = N[2];
        // Picks the length of the number that was taken as the year, and adds a century only if it
        // had one or two digits: 24 becomes 2024 and 75 becomes 1975.
        if (Len[Len[0] >= 3 || S.DateOrder == TDateOrder::doYMD ? 0 : 2] <= 2) Y += Y < 50 ? 2000 : 1900;
        if (P == T.size()) return MakeDateTime(Y, Mo, D, 0, 0, 0, 0, Out);
        // Only blanks, a T or both may part the date from the time, and after them a time must
        // follow.
        if (T[P] != ' ' && T[P] != 'T') return false;
        while (P < T.size() && T[P] == ' ') ++P;
        if (P < T.size() && T[P] == 'T') ++P;
    } else {
        P = Start;
    }
    // A time: hh:nn[:ss[.fraction]].
    if (!ReadDigits(T, P, 2, H) || !Sep(false) || !ReadDigits(T, P, 2, Mi)) return false;
    // Seconds are optional: at the end of the text Sep gives false and they stay 0.
    if (Sep(false)) {
        if (!ReadDigits(T, P, 2, Se)) return false;
        if (P < T.size() && (T[P] == '.' || T.compare(P, S.DecimalSeparator.size(), S.DecimalSeparator) == 0)) {
            P += T[P] == '.' ? 1 : S.DecimalSeparator.size();
            long Scale = 100000;
            // The first digit counts 100000 microseconds and each next one a tenth of that, so
            // ".25" gives 250000. After six digits Scale is 0, and further digits are read but add
            // nothing.
            for (; P < T.size() && IsDigit(T[P]); ++P, Scale /= 10) Us += (T[P] - '0') * Scale;
        }
    }
    if (P != T.size()) return false;
    return MakeDateTime(Y, Mo, D, H, Mi, Se, Us, Out);
}

// ---- The free routines -----------------------------------------------------

std::string FormatFloat(const std::string& Format, double Value) {
    return FormatFloat(Format, Value, FormatSettings());
}

std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings) {
    // The picture is parsed on every call, and a bad one throws from here. To write many values in
    // one picture, keep a TNumberFormat and call its Format.
    return TNumberFormat(Format).Format(Value, Settings);
}

std::string FormatDateTime(const std::string& Format, TDateTime Value) {
    return FormatDateTime(Format, Value, FormatSettings());
}

std::string FormatDateTime(const std::string& Format, TDateTime Value, const TFormatSettings& Settings) {
    // Parses on every call as FormatFloat does; a kept TDateTimeFormat avoids that.
    return TDateTimeFormat(Format).Format(Value, Settings);
}

} // namespace platform
