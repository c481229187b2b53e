# SPDX-License-Identifier: MIT
# Korvane: `make run` starts the program, `make test` runs every test.
# Both install missing Debian packages first (through sudo when not root):
# building and running need only the compiler, Qt and zlib; the test tools
# come with `make test`, the benchmarks' with `make bench`.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
TSAN_DIR ?= build-tsan
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
BENCH_DIR ?= build-bench
WINDOWS_DIR ?= build-windows
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
# Debian's own Python, which the packages below install their modules for.
PYTHON ?= /usr/bin/python3
# The Python tests, benchmarks and scripts share the package scripts/drive.
export PYTHONPATH := $(CURDIR)/scripts$(if $(PYTHONPATH),:$(PYTHONPATH))
CMAKE_CONFIGURE = cmake -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
# What every build that `make test` makes adds: warnings are errors there (a
# user's `make run` build only shows them).
STRICT_CONFIGURE = $(CMAKE_CONFIGURE) -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# The test builds are CMakePresets.json's (default, asan, tsan), in the
# folders named here: $(call test-configure,PRESET,FOLDER).
test-configure = cmake --preset $(1) -B $(2) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPython3_EXECUTABLE=$(PYTHON)

.PHONY: all deps test-deps configure build run check check-asan test test-sanitizers test-windows fuzz-smoke fuzz bench package windows screenshots clean

all: build

deps:
	@sh scripts/install-deps.sh build

test-deps:
	@sh scripts/install-deps.sh test

# A first configuration without the tests, which `make test` turns on.
$(BUILD_DIR)/build.ninja: | deps
	$(CMAKE_CONFIGURE) -S . -B $(BUILD_DIR) -DBUILD_TESTING=OFF

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ -z "$${QT_QPA_PLATFORM:-}" ]; then \
		echo "korvane: no display found (DISPLAY is not set); to run without one: xvfb-run $(BUILD_DIR)/app/korvane"; \
		exit 1; \
	fi
	$(BUILD_DIR)/app/korvane

# The unit suites alone, in seconds: nothing is installed and no display
# server started. It needs what `make test` installed once (GoogleTest,
# clang-format, ...), and shares the build folder with it.
check:
	@grep -qs '^BUILD_TESTING:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt || \
		$(call test-configure,default,$(BUILD_DIR)) >/dev/null || \
		{ echo "make check: the build could not be configured; make test-deps installs what the tests need" >&2; exit 1; }
	cmake --build $(BUILD_DIR) --target unit_tests
	ctest --preset unit --test-dir $(BUILD_DIR) -j $$(nproc) --timeout 600
	@echo "make check: the unit suites without sanitizers; make check-asan runs them under ASan and UBSan"

# The unit suites under AddressSanitizer and UndefinedBehaviorSanitizer,
# which alone catch a read past a buffer's end: longer to build, as quick
# to run. Like `make check`, it installs nothing.
check-asan:
	@grep -qs '^BUILD_TESTING:BOOL=ON' $(ASAN_DIR)/CMakeCache.txt || \
		$(call test-configure,asan,$(ASAN_DIR)) >/dev/null || \
		{ echo "make check-asan: the build could not be configured; make test-deps installs what the tests need" >&2; exit 1; }
	cmake --build $(ASAN_DIR) --target unit_tests
	ctest --preset asan --test-dir $(ASAN_DIR) -L unit -j $$(nproc) --timeout 600

test: test-deps $(BUILD_DIR)/build.ninja
	$(call test-configure,default,$(BUILD_DIR)) >/dev/null
	cmake --build $(BUILD_DIR)
	ctest --preset default --test-dir $(BUILD_DIR) --timeout 600
	$(MAKE) --no-print-directory test-sanitizers fuzz-smoke test-windows
	@$(PYTHON) scripts/skipped-tests.py $(BUILD_DIR) $(ASAN_DIR) $(WINDOWS_DIR)

# The threaded tests under ThreadSanitizer; every other test under
# AddressSanitizer with UndefinedBehaviorSanitizer. Any report fails the run.
test-sanitizers: test-deps
	@[ -f $(TSAN_DIR)/build.ninja ] || $(call test-configure,tsan,$(TSAN_DIR))
	cmake --build $(TSAN_DIR) --target threaded_tests
	ctest --preset tsan --test-dir $(TSAN_DIR) --timeout 600
	@[ -f $(ASAN_DIR)/build.ninja ] || $(call test-configure,asan,$(ASAN_DIR))
	cmake --build $(ASAN_DIR)
	ctest --preset asan --test-dir $(ASAN_DIR) --timeout 600

# The Windows build, cross-built with MinGW-w64 against a Qt for Windows made
# from Debian's own Qt source (once, into ~/.cache/korvane), and its suites
# run under Wine.
# Configured anew when what makes Qt for Windows changes.
QT_WINDOWS_SOURCES = scripts/build-qt-windows.sh scripts/qt-notices.py packaging/windows/mingw-w64.cmake
$(WINDOWS_DIR)/build.ninja: $(QT_WINDOWS_SOURCES) | test-deps
	sh scripts/configure-windows.sh $(WINDOWS_DIR) -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

test-windows: test-deps $(WINDOWS_DIR)/build.ninja
	cmake --build $(WINDOWS_DIR)
	@status=0; (cd $(WINDOWS_DIR) && ctest --output-on-failure --timeout 600) || status=$$?; \
		$(PYTHON) tests/wine/end_wine.py $(WINDOWS_DIR)/wine-prefix; exit $$status

$(FUZZ_DIR)/build.ninja: | test-deps
	$(STRICT_CONFIGURE) -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DKORVANE_FUZZ=ON -DBUILD_TESTING=OFF -DKORVANE_SANITIZE=address,undefined,fuzzer-no-link

# Runs each fuzzer on a copy of its seed corpus for the given time; the
# build writes the list of fuzzers (fuzz/CMakeLists.txt).
define run-fuzzers
	cmake --build $(FUZZ_DIR) --target fuzzers
	@for f in $$(cat $(FUZZ_DIR)/fuzz/fuzzers.txt); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$f; \
		cp -n fuzz/corpus/$$f/* $(FUZZ_DIR)/corpus/$$f/ 2>/dev/null || true; \
		echo "== $$f ($(1) s)"; \
		$(FUZZ_DIR)/fuzz/$$f -max_total_time=$(1) -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/$$f- $(FUZZ_DIR)/corpus/$$f >$(FUZZ_DIR)/$$f.log 2>&1; \
		status=$$?; \
		grep -E '^stat::(number_of_executed_units|new_units_added)' $(FUZZ_DIR)/$$f.log; \
		[ $$status -eq 0 ] || { tail -40 $(FUZZ_DIR)/$$f.log; exit 1; }; \
	done
endef

fuzz-smoke: $(FUZZ_DIR)/build.ninja
	$(call run-fuzzers,$(FUZZ_SMOKE_SECONDS))

fuzz: $(FUZZ_DIR)/build.ninja
	$(call run-fuzzers,$(FUZZ_SECONDS))

# In a folder of its own, so that the plain build never needs Google Benchmark.
bench:
	@sh scripts/install-deps.sh bench
	@[ -f $(BENCH_DIR)/build.ninja ] || $(CMAKE_CONFIGURE) -S . -B $(BENCH_DIR) -DKORVANE_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_DIR) --target benchmarks
	$(BENCH_DIR)/bench/bench_korvane
	$(PYTHON) bench/startup.py $(BENCH_DIR)/app/korvane $(BENCH_DIR)/bench/floor_window
	$(PYTHON) bench/paste.py $(BENCH_DIR)/app/korvane
	@# The Windows program: its start-up under Wine beside the same floor built
	@# for Windows, both loading the same DLLs, and the sizes of what a
	@# Windows user downloads.
	@sh scripts/install-deps.sh windows python3-xlib
	@[ -f $(WINDOWS_DIR)/build.ninja ] || sh scripts/configure-windows.sh $(WINDOWS_DIR)
	cmake $(WINDOWS_DIR) -DKORVANE_BENCH=ON >/dev/null
	cmake --build $(WINDOWS_DIR) --target benchmarks windows_packages
	$(PYTHON) bench/startup.py $$(ls -d $(WINDOWS_DIR)/korvane-*-win64 | tail -1)/korvane.exe \
		$(WINDOWS_DIR)/floor_window.exe --wine $(WINDOWS_DIR)/run-in-wine.sh
	$(PYTHON) bench/download_sizes.py $(WINDOWS_DIR)

# Released builds take the build time, wherever it is embedded, from
# SOURCE_DATE_EPOCH: yours when it is set, else the last commit's time. Two
# builds of one commit then give the same package and zip, byte for byte.
# $(call released,COMMAND) runs COMMAND so.
released = epoch=$${SOURCE_DATE_EPOCH:-$$(git log -1 --format=%ct 2>/dev/null)}; \
	if [ -n "$$epoch" ]; then export SOURCE_DATE_EPOCH=$$epoch; fi; $(1)

# A Debian package of the installed files, in $(BUILD_DIR)/.
package: build
	@sh scripts/install-deps.sh build dpkg-dev file
	$(call released,cmake --build $(BUILD_DIR) --target package)

# The Windows program as a portable zip and an installer, in $(WINDOWS_DIR)/.
windows:
	@sh scripts/install-deps.sh windows
	@[ -f $(WINDOWS_DIR)/build.ninja ] || sh scripts/configure-windows.sh $(WINDOWS_DIR)
	$(call released,cmake --build $(WINDOWS_DIR) --target windows_packages)

screenshots: build
	@sh scripts/install-deps.sh test imagemagick
	$(PYTHON) scripts/screenshots.py $(BUILD_DIR)/app/korvane docs

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(BENCH_DIR) $(WINDOWS_DIR)
