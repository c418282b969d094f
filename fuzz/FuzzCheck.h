// What the fuzz targets share: a check that stops the run, in the fuzzer
// and in the replay driver alike, and what a well-formed condition is.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define VELT_FUZZ_CHECK(Cond)                                                       \
    do {                                                                            \
        if (!(Cond)) {                                                              \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #Cond, __FILE__, __LINE__); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

namespace velt_fuzz {

// Inside a literal the escape character takes the next one as it is (an
// apostrophe included) and a doubled apostrophe is one; outside, parentheses
// pair up.
inline bool WellFormed(const std::string& S, char Escape) {
    bool InLiteral = false;
    int Depth = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (InLiteral) {
            if (C == Escape) {
                if (++I >= S.size()) return false;
            } else if (C == '\'') {
                if (I + 1 < S.size() && S[I + 1] == '\'')
                    ++I;
                else
                    InLiteral = false;
            }
        } else if (C == '\'') {
            InLiteral = true;
        } else if (C == '(') {
            ++Depth;
        } else if (C == ')') {
            if (--Depth < 0) return false;
        }
    }
    return !InLiteral && Depth == 0;
}

} // namespace velt_fuzz
