#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures (once) and builds Tessaron with every core
# (TESSARON_JOBS sets fewer, for machines shared with other builds).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
# Ninja for a new build folder; one configured before keeps its generator (the README's install configures
# build/release with CMake's default, Unix Makefiles, and CMake refuses another generator there).
generator=(-G Ninja)
[ -f "$dir/CMakeCache.txt" ] && generator=()
cmake -S "$top" -B "$dir" "${generator[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "${TESSARON_JOBS:-$(nproc)}"
