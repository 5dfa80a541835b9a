#!/usr/bin/env bash
# Installs what Tessaron needs, builds it and runs it. Files given here are opened, as a file manager
# would hand them over: scripts/run.sh song.mp3 look.tessaron
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARON_TESTS=OFF
exec "$top/build/release/tessaron" "$@"
