#!/usr/bin/env bash
# Installs what the tests need, builds with sanitizers, starts the test services (Xvfb, a private D-Bus
# session bus, PulseAudio with a null sink, a JACK server with the dummy driver), runs every test with
# CTest and stops the services again. Extra arguments go to ctest (e.g. -R Defaults).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/check-layers.sh"
if [ -z "${TESSARON_SKIP_FORMAT:-}" ] && command -v clang-format >/dev/null; then
    git -C "$top" ls-files -z '*.h' '*.cpp' | (cd "$top" && xargs -0 -r clang-format --dry-run --Werror)
fi
build="$top/build/test"
"$top/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSARON_SANITIZE=address,undefined -DTESSARON_TESTS=ON

# shellcheck source=test_services.sh
. "$top/scripts/test_services.sh"
trap "set +e; stop_services" EXIT  # the services are stopped whatever the tests gave
start_services
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
