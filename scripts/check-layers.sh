#!/usr/bin/env bash
# The model and the engines never include a window, UI or EGL header: only the window host, the views
# and the GL platform layer may.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top/src"
bad=$(grep -rnE '#include *[<"](imgui|SDL2?/|SDL\.h|backends/imgui|EGL/)' \
    platform/core platform/store model kit/values audio stage export tapes controllers models3d devices app 2>/dev/null || true)
if [ -n "$bad" ]; then
    echo "A model, engine or app-core file includes a window, UI or EGL header:"
    echo "$bad"
    exit 1
fi
# The tape art draws with Cairo and Pango only: no GL either.
bad=$(grep -rnE '#include *[<"](GL/|GLES|epoxy/|platform/gl/|stage/)' tapes 2>/dev/null || true)
if [ -n "$bad" ]; then
    echo "A tape art file includes a GL header:"
    echo "$bad"
    exit 1
fi
