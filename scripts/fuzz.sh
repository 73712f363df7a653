#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) in
# build-fuzz and runs each for a bounded time, starting from its seed corpus.
# A crash, a sanitizer report or a failed check fails the script.
#   FUZZ_SECONDS   run time per target (default 20)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
build=${FUZZ_BUILD_DIR:-build-fuzz}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

targets=()
for src in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
[ ${#targets[@]} -gt 0 ] || exit 0

source scripts/sanitizers.env
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$SANITIZER_CXX" "${SANITIZER_CMAKE_ARGS[@]}" \
    -DCMAKE_CXX_FLAGS="$SANITIZER_FLAGS" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    seeds=()
    [ -d "tests/fuzz/corpus/$target" ] && seeds+=("tests/fuzz/corpus/$target")
    echo "fuzz: $target for ${seconds}s"
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=70000 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$build/$target-" \
        "$corpus" "${seeds[@]}" >"$build/$target.out" 2>&1; then
        tail -n 40 "$build/$target.out" >&2
        echo "fuzz: $target failed; the input is in $build/$target-*" >&2
        exit 1
    fi
    grep -E '^Done [0-9]+ runs' "$build/$target.out" | tail -n 1 || true
done
echo "fuzz: every target ran clean (${#targets[@]} targets)"
