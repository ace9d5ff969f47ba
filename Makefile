# Quorvane: build, run, test, benchmark and install the editor `ormle`.
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FILE ?=
# The build says nothing but warnings and errors; `make V=1` shows each step.
V ?=
QUIET_BUILD = $(if $(V),,-- -s --no-print-directory)

.PHONY: all build run test deps test-deps bench install clean fuzz fuzz-build sweep soak crash command-table soak-commands

all: build

# Installs utf8proc (the Unicode tables) when it is missing and we may; the
# configuration stops with a clear message when it is still missing.
deps:
	@if ! pkg-config --exists libutf8proc 2>/dev/null && [ ! -e /usr/include/utf8proc.h ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libutf8proc-dev) >/dev/null 2>&1 \
	      || echo "error: could not install libutf8proc-dev, which the build needs"; \
	  else echo "error: libutf8proc-dev is missing; install it (as root, make installs it)"; fi; \
	fi

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DCMAKE_RULE_MESSAGES=$(if $(V),ON,OFF) -DCMAKE_TARGET_MESSAGES=$(if $(V),ON,OFF) >/dev/null
	@cmake --build build -j$(JOBS) $(QUIET_BUILD)

run: build
	./build/ormle $(FILE)

# Installs libvterm (for the terminal tests) when it is missing and we may.
test-deps: deps
	@if ! pkg-config --exists vterm 2>/dev/null; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libvterm-dev) >/dev/null 2>&1 \
	      || echo "warning: could not install libvterm-dev; terminal tests are skipped"; \
	  else echo "warning: libvterm-dev missing; terminal tests are skipped"; fi; \
	fi
	@# a real tags generator for the tags tests (a hand-made file stands in without one)
	@if ! command -v ctags >/dev/null 2>&1 && [ "$$(id -u)" = 0 ]; then \
	  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq universal-ctags) >/dev/null 2>&1 \
	    || echo "warning: could not install universal-ctags; the tags tests use a hand-made file"; \
	fi

test: test-deps
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORMLE_SANITIZE=ON -DORMLE_TESTS=ON >/dev/null
	@cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure -j$(JOBS) </dev/null

# The full fault sweeps (make test runs a short slice of each): every
# failing allocation of a scripted session, every failing system call of a
# save, under the sanitizers.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sweep: test-deps
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORMLE_SANITIZE=ON -DORMLE_TESTS=ON >/dev/null
	@cmake --build build-test -j$(JOBS) --target text_alloc_sweep_test files_safesave_test
	$(SANITIZER_ENV) ORMLE_SWEEP=full ./build-test/text_alloc_sweep_test
	$(SANITIZER_ENV) ORMLE_SWEEP=full ./build-test/files_safesave_test --gtest_filter='*Sweep*:*Full*'

# The random-key soak under the sanitizers: SOAK_KEYS keys (1,000,000),
# stopping after SOAK_SECONDS when set, from SOAK_SEED.
SOAK_KEYS ?= 1000000
SOAK_SECONDS ?= 0
SOAK_SEED ?= 1
soak: test-deps
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORMLE_SANITIZE=ON -DORMLE_TESTS=ON >/dev/null
	@cmake --build build-test -j$(JOBS) --target scenarios_random_keys_test
	$(SANITIZER_ENV) ORMLE_SOAK=1 ORMLE_SOAK_KEYS=$(SOAK_KEYS) ORMLE_SOAK_SECONDS=$(SOAK_SECONDS) \
	  ORMLE_SOAK_SEED=$(SOAK_SEED) ./build-test/scenarios_random_keys_test --gtest_filter='*Soak*'

# Named commands with random arguments, and random keys between them,
# under the sanitizers for SOAK_SECONDS (600 unless set), from SOAK_SEED.
soak-commands: test-deps
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORMLE_SANITIZE=ON -DORMLE_TESTS=ON >/dev/null
	@cmake --build build-test -j$(JOBS) --target scenarios_random_keys_test
	$(SANITIZER_ENV) ORMLE_SOAK_COMMANDS=1 ORMLE_SOAK_SECONDS=$(or $(filter-out 0,$(SOAK_SECONDS)),600) \
	  ORMLE_SOAK_SEED=$(SOAK_SEED) ./build-test/scenarios_random_keys_test --gtest_filter='*RandomCommandsSoak*'

# The journal's crash test: CRASH_RUNS sessions (500), each killed with
# SIGKILL at a random moment, reporting the worst loss.
CRASH_RUNS ?= 500
crash: build
	python3 bench/crash.py --runs $(CRASH_RUNS) --jobs $(JOBS) --binary build/ormle

bench:
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORMLE_BENCH=ON >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@for b in build-bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	@for s in bench/*.sh; do [ -f "$$s" ] && sh "$$s"; done; true

# libFuzzer targets under the sanitizers (not part of `make test`; each
# corpus in tests/fuzz/corpus/<target> replays as a quick test there):
#   macro     the macro language: tokens, evaluation, command lines, procedures
#   fileread  the file reader and writer: what is read is written back
#   keyseq    the key-sequence decoder: no key lost, no sequence read as text
#   startup   the start-up path: any .ormlerc and command-line words
#   search    the pattern compiler and matcher, each search checked against
#             a small reference matcher
# `make fuzz FUZZ_TARGET=keyseq` runs one for FUZZ_TIME seconds (default
# 600); new inputs collect in build-fuzz/corpus/<target>, seeded from the
# test corpus. As root the fuzzer runs as nobody, so that no input can write
# where it should not.
FUZZ_TIME ?= 600
FUZZ_TARGET ?= macro
FUZZ_TARGETS = macro fileread keyseq startup search
FUZZ_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -g -O1
FUZZ_MAXLEN_fileread = 65536
FUZZ_MAXLEN_keyseq = 4096
FUZZ_MAXLEN_search = 4096
fuzz-build: deps
	@if [ ! -e "$$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] && \
	    ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libclang-rt-14-dev) >/dev/null 2>&1 \
	      || echo "warning: could not install libclang-rt-14-dev"; \
	  else echo "warning: libclang-rt-14-dev is needed for make fuzz"; fi; \
	fi
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $(FUZZ_FLAGS)" >/dev/null
	@cmake --build build-fuzz -j$(JOBS) --target ormle_core
	@for t in $(FUZZ_TARGETS); do \
	  clang++ -std=c++20 -fsanitize=fuzzer $(FUZZ_FLAGS) -Isrc -Itests tests/fuzz/$${t}_fuzz.cpp \
	    build-fuzz/libormle_core.a $$(pkg-config --libs tinfo) -lutf8proc -o build-fuzz/$${t}_fuzz || exit 1; \
	done

fuzz: fuzz-build
	@mkdir -p build-fuzz/corpus/$(FUZZ_TARGET) build-fuzz/artifacts/$(FUZZ_TARGET) && \
	cp -n tests/fuzz/corpus/$(FUZZ_TARGET)/* build-fuzz/corpus/$(FUZZ_TARGET)/ 2>/dev/null; \
	if [ "$$(id -u)" = 0 ]; then chown -R nobody build-fuzz/corpus build-fuzz/artifacts; \
	  run="setpriv --reuid=nobody --regid=nogroup --clear-groups"; else run=""; fi; \
	cd build-fuzz && $$run ./$(FUZZ_TARGET)_fuzz -max_total_time=$(FUZZ_TIME) \
	  -max_len=$(or $(FUZZ_MAXLEN_$(FUZZ_TARGET)),16384) -timeout=20 \
	  -rss_limit_mb=2048 -print_final_stats=1 \
	  -artifact_prefix=$(CURDIR)/build-fuzz/artifacts/$(FUZZ_TARGET)/ $(CURDIR)/build-fuzz/corpus/$(FUZZ_TARGET)

# Writes the command table of docs/ormle.hlp and docs/ormle.1 anew from
# src/core/commands.def and the default keys (make test fails while a
# shipped table differs from the one made).
command-table:
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORMLE_SANITIZE=ON -DORMLE_TESTS=ON >/dev/null
	@cmake --build build-test -j$(JOBS) --target app_command_table_test $(QUIET_BUILD)
	ORMLE_WRITE_COMMAND_TABLE=1 ./build-test/app_command_table_test >/dev/null

# The binary, the help file and the manual page, under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench build-fuzz
