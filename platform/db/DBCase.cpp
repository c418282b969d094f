// Ignoring letter case in the database: the SQL that upper-cases text as
// velt does, and the key variants a case-ignoring seek tries.

#include "platform/core/UnicodeCase.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

TSqlFragment FoldSql(const TDbCapabilities& Caps, const TSqlFragment& Text) {
    TSqlFragment F;
    switch (Caps.Fold) {
    case TDbFold::Upper: F << "upper(" << Text << ")"; break;
    case TDbFold::Collation: F << "upper((" << Text << ") COLLATE " << QuoteIdentifier(Caps.FoldCollation) << ")"; break;
    case TDbFold::Translate: {
        static const std::pair<std::string, std::string> Pairs = [] {
            std::pair<std::string, std::string> P;
            UnicodeUpperPairs(P.first, P.second);
            return P;
        }();
        F << "translate(upper((" << Text << ") COLLATE \"C\"), ";
        F.Bind(TDbValue::Text(Pairs.first));
        F << ", ";
        F.Bind(TDbValue::Text(Pairs.second));
        F << ")";
        break;
    }
    }
    return F;
}

bool KeyUnits(const std::string& Key, bool IgnoreCase, TKeyUnits& Out) {
    Out.clear();
    size_t I = 0;
    while (I < Key.size()) {
        char32_t C;
        size_t L;
        if (!DecodeUtf8(Key, I, C, L)) {
            if (IgnoreCase) return false;
            L = 1;
        }
        std::vector<std::string> Units;
        if (IgnoreCase) {
            for (char32_t V : UnicodeCaseVariants(C)) {
                Units.emplace_back();
                AppendUtf8(Units.back(), V);
            }
        } else {
            Units.push_back(Key.substr(I, L));
        }
        Out.push_back(std::move(Units));
        I += L;
    }
    return true;
}

std::string LowestVariant(const TKeyUnits& Units) {
    std::string S;
    for (auto& U : Units) S += U[0];
    return S;
}

bool NextVariant(const std::string& W, const TKeyUnits& Units, std::string& Out) {
    const size_t N = Units.size();
    if (N == 0) return false;
    // How far W runs along the variants: the places it matches, and where
    // in W each one starts.
    std::vector<size_t> At{0};
    size_t I = 0;
    while (I < N) {
        const std::string* Used = nullptr;
        for (auto& U : Units[I])
            if (W.compare(At.back(), U.size(), U) == 0) {
                Used = &U;
                break;
            }
        if (!Used) break;
        At.push_back(At.back() + Used->size());
        ++I;
    }
    // The latest place that can hold a unit above W's text from there on;
    // the lowest units follow it.
    for (size_t J = std::min(I, N - 1) + 1; J-- > 0;) {
        const std::string Rest = W.substr(At[J]);
        for (auto& U : Units[J])
            if (U > Rest) {
                Out = W.substr(0, At[J]) + U;
                for (size_t K = J + 1; K < N; ++K) Out += Units[K][0];
                return true;
            }
    }
    return false;
}

} // namespace platform
