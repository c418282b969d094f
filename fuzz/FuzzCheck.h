// What the fuzz targets share: a check that stops the run, in the fuzzer
// and in the replay driver alike.
#pragma once

#include <cstdio>
#include <cstdlib>

#define VELT_FUZZ_CHECK(Cond)                                                       \
    do {                                                                            \
        if (!(Cond)) {                                                              \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #Cond, __FILE__, __LINE__); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)
