// Ignoring letter case in the database: the key variants a case-ignoring
// seek tries (the SQL that upper-cases text is the dialect's Fold).

#include "platform/core/UnicodeCase.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

namespace {

// The case variants of each ASCII character, worked out once: the locate
// edit seeks at every keystroke.
const std::vector<std::string>& AsciiVariants(unsigned char C) {
    static const std::vector<std::vector<std::string>> Table = [] {
        std::vector<std::vector<std::string>> T(128);
        for (char32_t X = 0; X < 128; ++X)
            for (char32_t V : UnicodeCaseVariants(X)) {
                T[X].emplace_back();
                AppendUtf8(T[X].back(), V);
            }
        return T;
    }();
    return Table[C];
}

} // namespace

bool KeyUnits(const std::string& Key, bool IgnoreCase, TKeyUnits& Out) {
    Out.Units.clear();
    Out.Ends.clear();
    if (!IgnoreCase) {
        if (!Key.empty()) {
            Out.Units.push_back(Key);
            Out.Ends.push_back(1);
        }
        return true;
    }
    Out.Units.reserve(Key.size() * 2);
    Out.Ends.reserve(Key.size());
    size_t I = 0;
    while (I < Key.size()) {
        const unsigned char B = static_cast<unsigned char>(Key[I]);
        if (B < 0x80) {
            for (auto& U : AsciiVariants(B)) Out.Units.push_back(U);
            ++I;
        } else {
            char32_t C;
            size_t L;
            if (!DecodeUtf8(Key, I, C, L)) return false;
            for (char32_t V : UnicodeCaseVariants(C)) {
                Out.Units.emplace_back();
                AppendUtf8(Out.Units.back(), V);
            }
            I += L;
        }
        Out.Ends.push_back(Out.Units.size());
    }
    return true;
}

std::string LowestVariant(const TKeyUnits& Units) {
    std::string S;
    for (size_t I = 0; I < Units.Places(); ++I) S += Units.Units[Units.Begin(I)];
    return S;
}

bool NextVariant(const std::string& W, const TKeyUnits& Units, std::string& Out) {
    const size_t N = Units.Places();
    if (N == 0) return false;
    const auto& U = Units.Units;
    // How far W runs along the variants: the places it matches, and where
    // in W each one starts.
    std::vector<size_t> At{0};
    size_t I = 0;
    while (I < N) {
        size_t K = Units.Begin(I);
        while (K < Units.Ends[I] && W.compare(At.back(), U[K].size(), U[K]) != 0) ++K;
        if (K == Units.Ends[I]) break;
        At.push_back(At.back() + U[K].size());
        ++I;
    }
    // The latest place that can hold a unit above W's text from there on;
    // the lowest units follow it.
    for (size_t J = std::min(I, N - 1) + 1; J-- > 0;) {
        const std::string Rest = W.substr(At[J]);
        for (size_t K = Units.Begin(J); K < Units.Ends[J]; ++K)
            if (U[K] > Rest) {
                Out = W.substr(0, At[J]) + U[K];
                for (size_t P = J + 1; P < N; ++P) Out += U[Units.Begin(P)];
                return true;
            }
    }
    return false;
}

} // namespace platform
