# Korvane: `make run` starts the program, `make test` runs every test.
# Both install missing Debian packages first (through sudo when not root).

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps configure build run test screenshots clean

all: build

deps:
	@sh scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ -z "$${QT_QPA_PLATFORM:-}" ]; then \
		echo "korvane: no display found (DISPLAY is not set); to run without one: xvfb-run $(BUILD_DIR)/app/korvane"; \
		exit 1; \
	fi
	$(BUILD_DIR)/app/korvane

TSAN_DIR ?= build-tsan

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 300
	@[ -f $(TSAN_DIR)/build.ninja ] || cmake -S . -B $(TSAN_DIR) -G Ninja \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=thread
	cmake --build $(TSAN_DIR) --target threaded_tests
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest -L threads --output-on-failure --timeout 300

screenshots: build
	@sh scripts/install-deps.sh imagemagick
	python3 scripts/screenshots.py $(BUILD_DIR)/app/korvane docs

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR)
