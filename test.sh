#!/usr/bin/env bash
# Builds the tests that run threads with ThreadSanitizer and runs them; then builds everything
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
# The print tests start their own CUPS scheduler with PDF queues.
velkora_install_packages cups

# Tests whose subject runs threads of its own; they also run under ThreadSanitizer.
THREAD_TESTS=(tst_QuorStdThreads tst_TDispKabu)

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

# The thread tests first: the full suite's summary closes the output.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=thread >/dev/null
cmake --build build-tsan --target "${THREAD_TESTS[@]}"
regex="^($(IFS='|'; echo "${THREAD_TESTS[*]}"))\$"
ctest --test-dir build-tsan --output-on-failure -R "$regex"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j2 "$@"
