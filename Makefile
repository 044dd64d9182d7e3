# The two commands of the README, and a few conveniences.
JOBS ?= $(shell nproc)

.PHONY: all setup build run demo test bench web clean

all: build

setup:
	scripts/setup

web: setup
	scripts/build-web

build: setup
	scripts/build-web
	scripts/build-native build

run: build
	scripts/run

# The program in a browser against a development portal on this machine (see the README).
demo: build
	scripts/demo.mjs

test: setup
	scripts/test

bench: setup
	scripts/build-web
	scripts/build-native build-bench -DQUILLON_BENCH=ON
	scripts/bench

clean:
	rm -rf build build-asan build-bench dist
