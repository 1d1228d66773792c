// The fuzz targets' check: a property that fails is named with its line and
// the run aborts, so libFuzzer keeps the input as a crash. (A macro: clang 14
// with this standard library has no std::source_location.)
#pragma once

#include <cstdio>
#include <cstdlib>

inline void RequireAt(bool condition, const char* text, const char* file, int line) {
    if (condition) return;
    std::fprintf(stderr, "property failed at %s:%d: %s\n", file, line, text);
    std::abort();
}

#define Require(condition) RequireAt((condition), #condition, __FILE__, __LINE__)
