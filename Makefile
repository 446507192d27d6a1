# make run  : installs missing Debian packages, builds, starts the unit.
# make test : installs, builds, runs every test (plain, ASan+UBSan, TSan).
# make bench: builds and runs the benchmarks.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 10
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_COMPILERCHECK := content
# The cache key comes from the compiler's own list of the headers read
# (-MD), not from a second pass of the preprocessor: a build with an empty
# cache then costs no more than one without ccache (a fifth less).
export CCACHE_DEPEND := 1
# The tests share a precompiled header.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# The compilers and the linker take their memory in many small steps; on
# transparent huge pages, and kept rather than handed back, it costs far
# fewer page faults (a quarter less build time). Only the builds get this.
BUILD_ENV := env GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824
# Several tests at once: most whole-program tests wait on the unit's clock
# and take a tenth of a core; four per core, sixteen at most.
TEST_JOBS ?= $(shell n=$$(( $(JOBS) * 4 )); echo $$(( n > 16 ? 16 : n )))
# Under the address and undefined-behaviour sanitizers a unit takes about
# three times the processor time: half as many tests at once, so that the
# units' own timers (key answers, polls, time-outs) keep their pace.
ASAN_TEST_JOBS ?= $(shell n=$$(( $(JOBS) * 2 )); echo $$(( n > 8 ? 8 : n )))
# A whole-program test drives a real unit on the real clock beside many
# others; one that fails is run once more, and its first failure stays in
# the output.
TEST_REPEAT ?= --repeat until-pass:2
# clang compiles the tests about twice as fast as g++ and also builds the
# libFuzzer targets, so the sanitizer build serves both.
TESSIX_CC ?= clang
TESSIX_CXX ?= clang++
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$(TESSIX_CC) -DCMAKE_CXX_COMPILER=$(TESSIX_CXX)
SANITIZER_FLAGS := $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DTESSIX_BENCH=OFF
# The threading build compiles without optimisation: its tests mostly wait,
# and it compiles in about two thirds of the time.
TSAN_FLAGS := $(SANITIZER_FLAGS) -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only"

.PHONY: deps configure build run test test-plain asan-config test-asan test-tsan test-fuzz bench clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B build $(CMAKE_FLAGS) >/dev/null

# Everything: the program, its tools, the tests and the benchmarks.
build: configure
	@$(BUILD_ENV) cmake --build build -j $(JOBS)

# Only the program and what tools/run.sh starts or copies beside it.
RUN_TARGETS := tessix sonar_standin sounds sonarsim chartcard_gen democard radar_sim
run: configure
	@$(BUILD_ENV) cmake --build build -j $(JOBS) --target $(RUN_TARGETS)
	@bash tools/run.sh

test-plain: build
	ctest --test-dir build --output-on-failure --test-output-size-failed 4000000 -j $(TEST_JOBS) $(TEST_REPEAT)

asan-config: deps
	@cmake -S . -B build-asan $(SANITIZER_FLAGS) -DTESSIX_SANITIZE=address,undefined \
	    -DTESSIX_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null

test-asan: asan-config
	@$(BUILD_ENV) cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir build-asan --output-on-failure --test-output-size-failed 4000000 -j $(ASAN_TEST_JOBS) $(TEST_REPEAT)

TSAN_FILES = $(wildcard tests/lsvc/*_test.cpp) $(shell grep -l '^// Threading test' tests/*/*_test.cpp 2>/dev/null)
TSAN_TARGETS = $(sort $(foreach f,$(TSAN_FILES),$(subst /,_,$(patsubst tests/%.cpp,%,$(f)))))

test-tsan: deps
	@cmake -S . -B build-tsan $(TSAN_FLAGS) -DTESSIX_SANITIZE=thread >/dev/null
	@$(BUILD_ENV) cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:atexit_sleep_ms=0 \
	    ctest --test-dir build-tsan --output-on-failure --test-output-size-failed 4000000 -L threads -j $(TEST_JOBS) $(TEST_REPEAT)

# A short run of every libFuzzer target, built in the ASan+UBSan folder: one
# line per target (runs, coverage, seconds), its whole output if it fails.
test-fuzz: asan-config
	$(BUILD_ENV) cmake --build build-asan -j $(JOBS) --target fuzz_short -- --quiet

# All four, each build beside the test run before it (tools/test-all.sh).
test: deps
	@JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS) ASAN_TEST_JOBS=$(ASAN_TEST_JOBS) BUILD_ENV='$(BUILD_ENV)' TEST_REPEAT="$(TEST_REPEAT)" FUZZ_SECONDS=$(FUZZ_SECONDS) \
	    CMAKE_FLAGS='$(CMAKE_FLAGS)' SANITIZER_FLAGS='$(SANITIZER_FLAGS)' TSAN_FLAGS='$(TSAN_FLAGS)' TSAN_TARGETS='$(TSAN_TARGETS)' \
	    bash tools/test-all.sh

bench: build
	@for b in build/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf build build-asan build-tsan run
