#!/usr/bin/env bash
# Installs what Tessaron needs, builds it and runs it. Files given here are opened, as a file manager
# would hand them over: scripts/run.sh song.mp3 look.tessaron
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# The optimised build that the benchmarks measure (-O3), with debug information for stack traces.
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g" \
  "-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG -g" -DTESSARON_TESTS=OFF
exec "$top/build/release/tessaron" "$@"
