# Quorvane: build, run, test, benchmark and install the editor `ormle`.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FILE ?=

.PHONY: all build run test test-deps bench install clean

all: build

build:
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build -j$(JOBS)

run: build
	./build/ormle $(FILE)

# Installs libvterm (for the terminal tests) when it is missing and we may.
test-deps:
	@if ! pkg-config --exists vterm 2>/dev/null; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libvterm-dev) >/dev/null 2>&1 \
	      || echo "warning: could not install libvterm-dev; terminal tests are skipped"; \
	  else echo "warning: libvterm-dev missing; terminal tests are skipped"; fi; \
	fi

test: test-deps
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORMLE_SANITIZE=ON -DORMLE_TESTS=ON >/dev/null
	@cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure -j$(JOBS) </dev/null

bench:
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORMLE_BENCH=ON >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@for b in build-bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	@for s in bench/*.sh; do [ -f "$$s" ] && sh "$$s"; done; true

install: build
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench
