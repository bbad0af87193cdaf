// Shared by the fuzz targets: a failed invariant stops the run with the input saved.
#pragma once
#include <cstdio>
#include <cstdlib>

#define TOLM_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)
