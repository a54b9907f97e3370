#!/usr/bin/env bash
# Builds the whole tree twice, warnings as errors: with clang and ThreadSanitizer, running the
# tests whose subject runs threads; then with GCC, AddressSanitizer and UndefinedBehaviorSanitizer,
# running every test.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
# clang builds the tree a second time; the print tests start their own CUPS scheduler.
velkora_install_packages clang libclang-rt-14-dev ccache cups

# ccache keeps a second run quick; both builds work without it. Paths are hashed relative to
# the tree, so a fresh clone in another folder finds what an earlier one compiled.
. ./scripts-ccache.sh

# Tests whose subject runs threads of its own; they also run under ThreadSanitizer.
THREAD_TESTS=(tst_QuorStdThreads tst_TDispKabu tst_ImportReaders tst_UpdateRun tst_UpdateClient tst_FakeJQuants tst_PostgresServer tst_QuorStdPostgresThreads)

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

# The thread tests first: the full suite's summary closes the output.
cmake -S . -B build-clang-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=thread -DVELKORA_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-clang-tsan
regex="^($(IFS='|'; echo "${THREAD_TESTS[*]}"))\$"
ctest --test-dir build-clang-tsan --output-on-failure -R "$regex"

# The fuzz targets (clang, libFuzzer, ASan + UBSan) build and each runs a few seconds on its corpus.
fuzz/run.sh "${VELKORA_FUZZ_SECONDS:-5}"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=address,undefined -DVELKORA_WERROR=ON \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ "${launcher[@]}" >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j2 "$@"
