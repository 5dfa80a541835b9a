#!/usr/bin/env bash
# Installs what the tests need, builds with sanitizers, starts the test services (Xvfb, a private D-Bus
# session bus, PulseAudio with a null sink, a JACK server with the dummy driver), runs every test with
# CTest and stops the services again. Extra arguments go to ctest (e.g. -R Defaults). The sound-server tests
# then run a second time on PipeWire.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# The time of each stage, printed at the end, so a CI log shows where the time went.
stages=()
stage_start=$(date +%s)
stage_done() {  # stage_done <name>: the stage that started at stage_start has ended
    local now; now=$(date +%s)
    stages+=("$(printf '%-22s %5d s' "$1" $((now - stage_start)))")
    stage_start=$now
}
print_stages() {
    [ ${#stages[@]} -gt 0 ] || return 0
    echo "Time by stage:"
    printf '  %s\n' "${stages[@]}"
}

trap print_stages EXIT
"$top/scripts/install-deps.sh"
stage_done packages
"$top/scripts/check-layers.sh"
if [ -z "${TESSARON_SKIP_FORMAT:-}" ] && command -v clang-format >/dev/null; then
    git -C "$top" ls-files -z '*.h' '*.cpp' | (cd "$top" && xargs -0 -r -P "$(nproc)" -n 50 clang-format --dry-run --Werror)
fi
stage_done "layers and format"
build="$top/build/test"
# Line tables are all the sanitizers' reports need, and full debug information costs a third of the build.
# The Welcome's clips, which no test reads, are not drawn here.
test_config=(-DCMAKE_BUILD_TYPE=Debug -DTESSARON_SANITIZE=address,undefined -DTESSARON_TESTS=ON
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DTESSARON_PROGRAM_RESOURCES=OFF)
# A unity build parses the headers a target's files share once a batch rather than once a file
# (cmake/Unity.cmake); TESSARON_UNITY=OFF builds file by file, as an edit-and-rebuild loop wants. A batch
# that fails to build (most often two files' file-local names meeting in one unit) is reported, and the
# tree is then built file by file, so such a clash costs time but never the run.
if [ "${TESSARON_UNITY:-ON}" = ON ]; then
    if ! "$top/scripts/build.sh" "$build" "${test_config[@]}" -DCMAKE_UNITY_BUILD=ON; then
        echo "The unity build failed (see above; a file whose file-local names clash with another's in its"
        echo "batch goes into cmake/unity_apart.txt). Building file by file."
        "$top/scripts/build.sh" "$build" "${test_config[@]}" -DCMAKE_UNITY_BUILD=OFF
    fi
else
    "$top/scripts/build.sh" "$build" "${test_config[@]}" -DCMAKE_UNITY_BUILD=OFF
fi
stage_done "configure and build"

# shellcheck source=test_services.sh
. "$top/scripts/test_services.sh"
trap "set +e; stop_services; print_stages" EXIT  # the services are stopped whatever the tests gave
start_services
stage_done "services"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LIBGL_ALWAYS_SOFTWARE=1
# No Mesa shader cache: it would write outside the clone, and its writer thread is one more thread for
# the leak checker to stop when a GL test exits. The GL tests compile their programs anew.
export MESA_SHADER_CACHE_DISABLE=true
cd "$build"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?

# LeakSanitizer's own tracer now and then crashes while it stops a GL test's driver threads at exit,
# after the test itself passed ("Tracer caught signal 11"). Such a test runs once more; any other
# failure stands.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTestsFailed.log ]; then
    mapfile -t failed < <(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log)
    mapfile -t tracer < <(awk '/^[0-9]+\/[0-9]+ Test: /{sub(/^[0-9]+\/[0-9]+ Test: /, ""); name=$0}
        /LeakSanitizer has encountered a fatal error/{print name}' Testing/Temporary/LastTest.log | sort -u)
    if [ ${#tracer[@]} -gt 0 ] && [ "$(printf '%s\n' "${failed[@]}" | sort -u)" = "$(printf '%s\n' "${tracer[@]}")" ]; then
        echo "Running again after the leak checker's tracer crashed: ${tracer[*]}"
        names=$(printf '%s\n' "${tracer[@]}" | sed 's/[][\.^$*+?(){}|]/\\&/g' | paste -sd'|')
        status=0
        ctest --output-on-failure -R "^($names)\$" || status=$?
    fi
fi
stage_done tests

# The sound-server tests of capture, one app's sound, inputs and device events run once more against
# PipeWire's PulseAudio service, which most desktops now run (TESSARON_SKIP_PIPEWIRE=1 leaves them out).
sound_server_tests='ComputerSoundTap.*:SoundListenerPulse.*:InputTap.*:PulseDevices.*:PulseLoop.*:AudioDeviceWatch.*'
sound_server_programs=(pulse_tests audio_tests app_tests)
# Only on a whole run: a run of chosen tests (arguments for ctest) leaves them out.
if [ -z "${TESSARON_SKIP_PIPEWIRE:-}" ] && [ $# -eq 0 ]; then
    stop_services
    # A machine on which PipeWire cannot start at all skips the reruns, saying why; a test that fails
    # on a running PipeWire fails the run.
    if AUDIO_SERVER=pipewire start_services audio; then
        # A process for each test, as on PulseAudio.
        for program in "${sound_server_programs[@]}"; do
            mapfile -t again < <("tests/$program" --gtest_list_tests --gtest_filter="$sound_server_tests" |
                awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
            for test in "${again[@]}"; do
                if "tests/$program" --gtest_filter="$test" >"$build/pipewire-test.log" 2>&1; then
                    echo "On PipeWire: $test passed"
                    continue
                fi
                # Debian's PipeWire (0.3.65) now and then crashes in its PulseAudio service while a test
                # changes the default output. A test that failed because the server itself died runs once
                # more on freshly started servers; a failure with the servers running stands.
                crashed=""
                for service in pipewire wireplumber pipewire-pulse; do
                    _ci_alive "$(_ci_pid "$service")" || crashed+="$service "
                done
                if [ -n "$crashed" ]; then
                    echo "On PipeWire: $test failed as ${crashed% } died under it; running it again on new servers"
                    cat "$build/pipewire-test.log"
                    stop_services
                    if AUDIO_SERVER=pipewire start_services audio &&
                        "tests/$program" --gtest_filter="$test" >"$build/pipewire-test.log" 2>&1; then
                        echo "On PipeWire: $test passed"
                        continue
                    fi
                fi
                echo "On PipeWire: $test FAILED"
                cat "$build/pipewire-test.log"
                status=1
            done
        done
    else
        echo "PipeWire could not be started here (above): the sound-server tests ran on PulseAudio only."
    fi
    stage_done "PipeWire reruns"
fi
exit $status
