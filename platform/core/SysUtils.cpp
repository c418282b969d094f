// String routines of the component layer: trimming, case of ASCII
// letters, comparisons and number text.

#include "platform/core/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/core/Exception.h"

namespace platform {

namespace {
// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there, count
// as below 32 and be cut off the text.
bool IsTrimmed(char C) { return static_cast<unsigned char>(C) <= 32; }
char Up(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }
char Low(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }
} // namespace

std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

std::string TrimLeft(const std::string& S) {
    size_t I = 0;
    while (I < S.size() && IsTrimmed(S[I])) ++I;
    return S.substr(I);
}

std::string TrimRight(const std::string& S) {
    size_t N = S.size();
    while (N > 0 && IsTrimmed(S[N - 1])) --N;
    return S.substr(0, N);
}

std::string UpperCase(const std::string& S) {
    std::string R(S);
    for (char& C : R) C = Up(C);
    return R;
}

std::string LowerCase(const std::string& S) {
    std::string R(S);
    for (char& C : R) C = Low(C);
    return R;
}

int CompareText(const std::string& A, const std::string& B) {
    size_t N = A.size() < B.size() ? A.size() : B.size();
    for (size_t I = 0; I < N; ++I) {
        // Held as unsigned char so that bytes beyond ASCII sort after the letters, whether or not
        // char is signed.
        unsigned char X = Up(A[I]), Y = Up(B[I]);
        if (X != Y) return X < Y ? -1 : 1;
    }
    // With the common length equal, the shorter text sorts first: "Ab" against "abc" gives -1.
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameText(const std::string& A, const std::string& B) { return CompareText(A, B) == 0; }

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

int StrToInt(const std::string& S) {
    std::string T = Trim(S);
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would reject a good number.
    errno = 0;
    char* End = nullptr;
    long V = T.empty() ? 0 : std::strtol(T.c_str(), &End, 10);
    // The empty test must come first, because End is still null then. "12x" stops at the x and
    // fails; 3000000000 fails by ERANGE or by the int limits, depending on the width of long.
    if (T.empty() || *End != '\0' || errno == ERANGE || V < INT_MIN || V > INT_MAX)
        throw Exception("'" + S + "' is not a valid integer value.");
    return static_cast<int>(V);
}

int StrToIntDef(const std::string& S, int Default) {
    try {
        return StrToInt(S);
    } catch (const Exception&) {
        return Default;
    }
}

} // namespace platform
