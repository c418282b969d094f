// Letter case of UTF-8 text: Unicode's simple uppercase mapping, a
// case-ignoring comparison and the order of a sorted list.

#include "platform/core/UnicodeCase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// One run of a case table: the code points First to Last, both included, that share a mapping
// rule. Lookup searches the runs by First, so a table must be sorted by First and its runs must
// not overlap.
struct TCaseRun {
    char32_t First, Last;
    int32_t Value;
    uint8_t Step;   // 0: all to Value; 1: C + Value; 2: every second one from First
};

#include "platform/core/UnicodeCaseTable.inc"

// Maps C through the last run that starts at or below it: upper_bound stops at the first run
// starting above C, and one step back gives the candidate. A code point below the first run or in
// a gap between runs maps to itself.
template <size_t N>
char32_t Lookup(const TCaseRun (&Runs)[N], char32_t C) {
    const TCaseRun* End = Runs + N;
    const TCaseRun* R = std::upper_bound(Runs, End, C, [](char32_t X, const TCaseRun& Run) { return X < Run.First; });
    if (R == Runs) return C;
    --R;
    if (C > R->Last) return C;
    switch (R->Step) {
    case 0: return char32_t(R->Value);
    case 1: return char32_t(int32_t(C) + R->Value);
    // A run from 0x101 with Value -1 turns 0x103, an even distance from First, into 0x102, and
    // leaves 0x102 itself as it is.
    default: return (C - R->First) % 2 == 0 ? char32_t(int32_t(C) + R->Value) : C;
    }
}

char32_t Primary(char32_t C) { return Lookup(KPrimaryRuns, C); }

// Between texts of the same primary letters: a letter without an accent
// (its uppercase is its primary letter) before one with, and accented ones
// by their uppercase.
char32_t Accent(char32_t C) {
    const char32_t U = UnicodeUpper(C);
    return U == Primary(C) ? 0 : U;
}

// Text read as units: a code point, or a byte that starts no valid
// sequence. Map turns each code point into the one compared.
template <char32_t (*Map)(char32_t)>
class TUnitBytes {
public:
    // The text is held by reference, so it must outlive this reader.
    explicit TUnitBytes(const std::string& S) : FS(S) {}
    // The next byte of the mapped text; false at its end.
    bool Next(unsigned char& B) {
        if (FAt == FLen) {
            if (FPos >= FS.size()) return false;
            Fill();
        }
        B = FBuf[FAt++];
        return true;
    }

private:
    // Loads the mapped bytes of the next unit. Both branches move FPos on and leave at least one
    // byte in FBuf, so Next always has something to return; even the 0 that Accent gives is
    // written as one zero byte.
    void Fill() {
        char32_t C;
        size_t L;
        FAt = 0;
        if (DecodeUtf8(FS, FPos, C, L)) {
            std::string T;
            AppendUtf8(T, Map(C));
            FLen = T.size();
            std::memcpy(FBuf, T.data(), FLen);
            FPos += L;
        } else {
            FBuf[0] = static_cast<unsigned char>(FS[FPos++]);
            FLen = 1;
        }
    }
    const std::string& FS;
    size_t FPos = 0;
    // Four bytes hold the longest form AppendUtf8 writes.
    unsigned char FBuf[4] = {};
    size_t FLen = 0, FAt = 0;
};

// Compares the mapped texts without building them. Code point order follows from byte order
// because UTF-8 keeps it, and of two texts where one begins the other, the shorter comes first.
template <char32_t (*Map)(char32_t)>
int CompareMapped(const std::string& A, const std::string& B) {
    TUnitBytes<Map> X(A), Y(B);
    for (;;) {
        unsigned char P, Q;
        bool HasP = X.Next(P), HasQ = Y.Next(Q);
        if (!HasP || !HasQ) return HasP ? 1 : (HasQ ? -1 : 0);
        if (P != Q) return P < Q ? -1 : 1;
    }
}

bool IsAscii(const std::string& S) {
    for (char C : S)
        if (static_cast<unsigned char>(C) >= 0x80) return false;
    return true;
}

char AsciiUp(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }

} // namespace

bool DecodeUtf8(const std::string& S, size_t I, char32_t& C, size_t& Length) {
    const unsigned char B = static_cast<unsigned char>(S[I]);
    if (B < 0x80) {
        C = B;
        Length = 1;
        return true;
    }
    size_t N;
    char32_t Min;
    // C0 and C1 could start only overlong forms, and bytes above F4 only values beyond U+10FFFF,
    // so these lead bytes are refused at once.
    if (B >= 0xC2 && B <= 0xDF) {
        N = 2;
        C = B & 0x1F;
        Min = 0x80;
    } else if (B >= 0xE0 && B <= 0xEF) {
        N = 3;
        C = B & 0x0F;
        Min = 0x800;
    } else if (B >= 0xF0 && B <= 0xF4) {
        N = 4;
        C = B & 0x07;
        Min = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (I + N > S.size()) return false;
    for (size_t K = 1; K < N; ++K) {
        const unsigned char X = static_cast<unsigned char>(S[I + K]);
        if ((X & 0xC0) != 0x80) return false;
        // For the bytes C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives 0xE9, the letter é.
        C = (C << 6) | (X & 0x3F);
    }
    // Min catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, which is below
    // 0x800.
    if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return false;
    Length = N;
    return true;
}

void AppendUtf8(std::string& S, char32_t C) {
    if (C < 0x80) {
        S += char(C);
    } else if (C < 0x800) {
        S += char(0xC0 | (C >> 6));
        S += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        S += char(0xE0 | (C >> 12));
        S += char(0x80 | ((C >> 6) & 0x3F));
        S += char(0x80 | (C & 0x3F));
    } else {
        S += char(0xF0 | (C >> 18));
        S += char(0x80 | ((C >> 12) & 0x3F));
        S += char(0x80 | ((C >> 6) & 0x3F));
        S += char(0x80 | (C & 0x3F));
    }
}

char32_t UnicodeUpper(char32_t C) {
    if (C < 0x80) return (C >= 'a' && C <= 'z') ? C - 32 : C;
    return Lookup(KUpperRuns, C);
}

std::string UnicodeUpperCase(const std::string& S) {
    // The leading ASCII part needs no decoding; for a plain ASCII text this is all the work there
    // is.
    size_t I = 0;
    while (I < S.size() && static_cast<unsigned char>(S[I]) < 0x80) ++I;
    std::string R;
    R.reserve(S.size());
    for (size_t K = 0; K < I; ++K) R += AsciiUp(S[K]);
    while (I < S.size()) {
        char32_t C;
        size_t L;
        if (static_cast<unsigned char>(S[I]) < 0x80) {
            R += AsciiUp(S[I++]);
        } else if (DecodeUtf8(S, I, C, L)) {
            char32_t U = Lookup(KUpperRuns, C);
            // An unchanged code point is copied as its own L bytes instead of being encoded again.
            if (U == C)
                R.append(S, I, L);
            else
                AppendUtf8(R, U);
            I += L;
        } else {
            R += S[I++];
        }
    }
    return R;
}

int UnicodeCompareText(const std::string& A, const std::string& B) {
    // For ASCII a byte is a code point, so this shorter path gives the same order as
    // CompareMapped.
    if (IsAscii(A) && IsAscii(B)) {
        const size_t N = std::min(A.size(), B.size());
        for (size_t I = 0; I < N; ++I) {
            const unsigned char X = AsciiUp(A[I]), Y = AsciiUp(B[I]);
            if (X != Y) return X < Y ? -1 : 1;
        }
        return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
    }
    return CompareMapped<UnicodeUpper>(A, B);
}

bool UnicodeSameText(const std::string& A, const std::string& B) { return UnicodeCompareText(A, B) == 0; }

int UnicodeCollateText(const std::string& A, const std::string& B) {
    // Accents decide only when the primary letters of the whole texts are equal.
    if (int C = CompareMapped<Primary>(A, B)) return C;
    return CompareMapped<Accent>(A, B);
}

std::vector<char32_t> UnicodeCaseVariants(char32_t C) {
    // Every changed code point by its uppercase, built once: a seek asks
    // for each letter of each key.
    using TPair = std::pair<char32_t, char32_t>;
    static const std::vector<TPair> ByUpper = [] {
        std::vector<TPair> V;
        for (const TCaseRun& Run : KUpperRuns)
            for (char32_t X = Run.First; X <= Run.Last; ++X)
                if (const char32_t U = Lookup(KUpperRuns, X); U != X) V.emplace_back(U, X);
        std::sort(V.begin(), V.end());
        return V;
    }();
    const char32_t U = UnicodeUpper(C);
    std::vector<char32_t> R{U};
    // The comparison looks at the uppercase alone, so the 0 in the searched pair has no effect and
    // the range holds each code point that maps to U.
    auto [From, To] = std::equal_range(ByUpper.begin(), ByUpper.end(), TPair{U, 0},
                                       [](const TPair& A, const TPair& B) { return A.first < B.first; });
    for (auto It = From; It != To; ++It) R.push_back(It->second);
    std::sort(R.begin(), R.end());
    return R;
}

void UnicodeUpperPairs(std::string& From, std::string& To) {
    From.clear();
    To.clear();
    // Starting at 0x80 at the earliest leaves out the ASCII part of a run.
    for (const TCaseRun& Run : KUpperRuns)
        for (char32_t X = std::max<char32_t>(Run.First, 0x80); X <= Run.Last; ++X) {
            const char32_t U = Lookup(KUpperRuns, X);
            // From and To grow together, one character each, so the nth character of one belongs
            // to the nth of the other.
            if (U == X) continue;
            AppendUtf8(From, X);
            AppendUtf8(To, U);
        }
}

} // namespace platform
