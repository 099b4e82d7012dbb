# The two commands for users: `make run` and `make test`. `make bench` and `make fuzz` measure.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: run test bench fuzz build-release build-debug clean

run: build-release
	./build/release/app/quendrel --drive samples

build-release:
	@tools/install-deps.sh run
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-debug:
	@tools/install-deps.sh test
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

test: build-debug
	ctest --preset debug -j $(JOBS)
	@# The code must build without a warning under clang as well as gcc.
	@cmake --preset clang >/dev/null
	@cmake --build --preset clang -j $(JOBS)
	fuzz/run.sh 15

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
