// The build a benchmark runs in, printed as its first JSON line so that figures are never compared across
// builds unawares: {"build":"Release","flags":"-O3 -DNDEBUG -g"}. CMake passes both.
#pragma once

#include <cstdio>

#ifndef TESSARON_BUILD_TYPE
#define TESSARON_BUILD_TYPE "unknown"
#endif
#ifndef TESSARON_BUILD_FLAGS
#define TESSARON_BUILD_FLAGS "unknown"
#endif

inline void printBuildLine() {
    std::printf("{\"build\":\"%s\",\"flags\":\"%s\"}\n", TESSARON_BUILD_TYPE, TESSARON_BUILD_FLAGS);
    std::fflush(stdout);
}
