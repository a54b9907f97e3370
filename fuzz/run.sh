#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang and
# libFuzzer (build-fuzz/) and runs each for SECONDS (default 60) on its corpus,
# printing the runs per target. New inputs go to build-fuzz/corpus/<name>/, so
# the seed folders stay small; a crash is written to build-fuzz/crashes/<name>/
# and ends that target's run (copy it into fuzz/corpus/<name>/ with the fix).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do
        n=$(basename "$f" .cpp)
        targets+=("${n#fuzz_}")
    done
fi

command -v clang++ >/dev/null || { echo "clang++ is missing: apt-get install clang libclang-rt-14-dev" >&2; exit 2; }
. ./scripts-ccache.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_FUZZ=ON \
    "${launcher[@]}" >/dev/null || exit 2
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}" || exit 2

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
failed=0
summary=()
for t in "${targets[@]}"; do
    work=build-fuzz/corpus/$t crashes=build-fuzz/crashes/$t
    mkdir -p "$work" "$crashes"
    log=build-fuzz/fuzz_$t.log
    echo "== $t: ${seconds}s"
    build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$crashes" -type f | wc -l)
    summary+=("$(printf '%-18s %6ss %12s runs  exit %d  crash files %d' "$t" "$seconds" "${runs:-?}" "$rc" "$found")")
    if [ $rc -ne 0 ]; then
        failed=1
        grep -m5 -E 'ERROR|runtime error|Test unit written' "$log"
    fi
done
printf '%s\n' "${summary[@]}"
exit $failed
