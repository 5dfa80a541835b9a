#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures (once) and builds Tessaron with every core
# (TESSARON_JOBS sets fewer, for machines shared with other builds).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "${TESSARON_JOBS:-$(nproc)}"
