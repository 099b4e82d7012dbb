# The two commands for users: `make run` and `make test`. `make bench` and `make fuzz` measure.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: run test bench fuzz web build-release build-debug clean test-deps test-suite test-asan \
        test-tsan test-fuzz test-format

# Every step already uses all the cores (ninja, ctest -j, the format check), and the tests that
# keep real time (sound through a sound server, the program in a terminal) must not share the
# machine with another step's build: the steps run one after another even under `make -j`.
.NOTPARALLEL:

run: build-release
	./build/release/launcher/quendrel --drive samples

build-release:
	@tools/install-deps.sh run
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-debug: test-deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

# The suite first, as it answers soonest; the format last, so that it hides no test failure.
test: test-suite test-asan test-tsan test-fuzz test-format

test-deps:
	@tools/install-deps.sh test

test-suite: build-debug
	ctest --preset debug -j $(JOBS)

# The whole suite again, built by clang under ASan and UBSan: this is also the build that shows
# the code compiles without a warning under clang as well as gcc.
test-asan: test-deps
	@cmake --preset asan-ubsan >/dev/null
	@cmake --build --preset asan-ubsan -j $(JOBS)
	ctest --preset asan-ubsan -j $(JOBS)

# The tests that run the audio threads (the sound card's output, the voice driver, the program,
# the command-line player).
test-tsan: test-deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

test-fuzz: test-deps
	fuzz/run.sh 15

test-format: test-deps
	JOBS=$(JOBS) tools/check-format.sh

bench:
	@tools/install-deps.sh bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	bench/run.sh build/bench

fuzz:
	@tools/install-deps.sh test
	fuzz/run.sh --runs 10000000

clean:
	rm -rf build

# The web page in build/web: emscripten's build of the program on the web host.
web:
	@tools/install-deps.sh web
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-build -G Ninja \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DQUENDREL_TESTS=OFF -DQUENDREL_WEB_PAGE_DIR=$(CURDIR)/build/web >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/web-build -j $(JOBS)
