#!/usr/bin/env bash
# make test: the plain build and its tests, the tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threading tests under ThreadSanitizer
# and a short run of every fuzzer.
#
# Most whole-program tests wait on the unit's clock and leave the cores
# idle, so the next build runs beside each test run, at the lowest priority:
# it takes only what the tests leave. Its output is kept in a log that is
# printed when it fails.
#
# Environment (set by the Makefile): JOBS, TEST_JOBS, ASAN_TEST_JOBS, TEST_REPEAT,
# FUZZ_SECONDS, CMAKE_FLAGS, SANITIZER_FLAGS, TSAN_FLAGS, TSAN_TARGETS and
# BUILD_ENV (the command prefix of every build).
set -uo pipefail
cd "$(dirname "$0")/.."

bg_pid=""
bg_log=""
bg_what=""

# Starts a build in the background, at the lowest priority unless BG_NICE
# says otherwise.
background() {
  bg_what="$1"
  bg_log="$2"
  shift 2
  nice -n "${BG_NICE:-19}" "$@" >"$bg_log" 2>&1 &
  bg_pid=$!
}

# Waits for the background build; prints its log when it failed.
join() {
  [ -n "$bg_pid" ] || return 0
  if ! wait "$bg_pid"; then
    cat "$bg_log"
    echo "make test: $bg_what failed"
    bg_pid=""
    return 1
  fi
  bg_pid=""
}

stop() {
  if [ -n "$bg_pid" ]; then
    kill "$bg_pid" 2>/dev/null
    wait "$bg_pid" 2>/dev/null
  fi
  exit "$1"
}

# The flags carry quoted values: the shell reads them again.
eval "cmake -S . -B build $CMAKE_FLAGS" >/dev/null || stop 1
${BUILD_ENV:-} cmake --build build -j "$JOBS" || stop 1

# The sanitizer build and the fuzzers, beside the plain tests.
eval "cmake -S . -B build-asan $SANITIZER_FLAGS -DTESSIX_SANITIZE=address,undefined \
  -DTESSIX_FUZZ_SECONDS=$FUZZ_SECONDS" >/dev/null || stop 1
background "the AddressSanitizer build" build-asan/make-test-build.log \
  ${BUILD_ENV:-} cmake --build build-asan -j "$JOBS"
# shellcheck disable=SC2086
ctest --test-dir build --output-on-failure --test-output-size-failed 4000000 -j "$TEST_JOBS" $TEST_REPEAT || stop 1
join || stop 1

# The ThreadSanitizer build beside the sanitizer tests.
eval "cmake -S . -B build-tsan $TSAN_FLAGS -DTESSIX_SANITIZE=thread" >/dev/null || stop 1
# shellcheck disable=SC2086
background "the ThreadSanitizer build" build-tsan/make-test-build.log \
  ${BUILD_ENV:-} cmake --build build-tsan -j "$JOBS" --target $TSAN_TARGETS
# shellcheck disable=SC2086
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --test-output-size-failed 4000000 -j "${ASAN_TEST_JOBS:-$TEST_JOBS}" $TEST_REPEAT || stop 1
join || stop 1

# The fuzzers, linked and run beside the threading tests at the tests' own
# priority: a fuzzer runs for a fixed time whatever share of the cores it
# gets, but its time limit per input counts on the real clock. Four times
# as many as the cores run at once (most of them once the threading tests
# are done), sixteen at most; their one line each is printed when they are
# done.
fuzz_jobs=$((JOBS * 4 > 16 ? 16 : JOBS * 4))
BG_NICE=0 background "the fuzzers" build-asan/make-test-fuzz.log \
  ${BUILD_ENV:-} cmake --build build-asan -j "$fuzz_jobs" --target fuzz_short -- --quiet
# shellcheck disable=SC2086
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:atexit_sleep_ms=0 \
  ctest --test-dir build-tsan --output-on-failure --test-output-size-failed 4000000 -L threads -j "$TEST_JOBS" $TEST_REPEAT || stop 1
fuzz_log="$bg_log"
join || stop 1
cat "$fuzz_log"
