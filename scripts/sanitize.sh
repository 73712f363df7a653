#!/usr/bin/env bash
# Builds the core (no Qt) and its tests with ASan + UBSan in build-asan and
# runs those tests. Any sanitizer report stops the test that made it, so the
# script fails.
#   SANITIZE_BUILD_DIR build folder (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD_DIR:-build-asan}
command -v clang++ >/dev/null || { echo "sanitize: clang++ is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
source scripts/sanitizers.env
# libcrypt is linked in from the start: ASan's crypt interceptor finds no real
# function when PAM's pam_unix loads it later, and pam_unix then calls a null
# pointer (the run-as tests).
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$SANITIZER_CXX" "${SANITIZER_CMAKE_ARGS[@]}" \
    -DCMAKE_CXX_FLAGS="$SANITIZER_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,--no-as-needed -lcrypt -Wl,--as-needed" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
