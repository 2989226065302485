# Entry points; the build itself is CMake under build/.
BUILD   ?= build
JOBS    ?= $(shell nproc)

.PHONY: all build test run bench deps deps-run web-deps web serve-web test-sanitize test-arm64 fuzz soak fault-sweep header-names clean

all: build

# Each installs only what is missing (tools/deps.sh), and says nothing when all is there:
# deps-run what building and starting the demo takes, deps the test and bench tools too.
deps-run:
	@bash tools/deps.sh run
deps:
	@bash tools/deps.sh test
# Emscripten and Chromium for the browser build and its test, which skips where apt could
# not install them.
web-deps:
	@bash tools/deps.sh web || echo "The browser build and its test are left out: emscripten or chromium is missing."

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# Configured again, so a build directory made by `make run` before the test tools were
# installed picks them up.
test: deps web-deps
	cmake -S . -B $(BUILD) >/dev/null
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

run: deps-run
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target skelvane
	@bash tools/run.sh $(BUILD)

bench: deps web-deps
	$(MAKE) build
	@bash bench/run.sh $(BUILD)

# The static site: the program and the platform in WebAssembly, run by the page in site/.
WEB_BUILD ?= build-web
web: deps-run
	@bash tools/deps.sh web
	@$(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt
	@bash platform/host/web/build.sh $(BUILD) $(WEB_BUILD) $(JOBS)
	@echo "The site is in $(WEB_BUILD)/site/"

serve-web: web
	@echo "Serving $(WEB_BUILD)/site/ on http://127.0.0.1:8080/"
	@cd $(WEB_BUILD)/site && python3 -m http.server 8080 --bind 127.0.0.1

# The window host draws with SDL's software renderer here: the GL driver SDL would load is
# unloaded before the leak check, which then cannot tell its blocks from ours.
test-sanitize: deps
	CC=clang CXX=clang++ cmake -S . -B build-sanitize -DSKELVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-sanitize -j$(JOBS)
	cd build-sanitize && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/e2e/lsan_suppressions.txt:print_suppressions=0 \
	  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ctest --output-on-failure -j$(JOBS)

# NEON and every SVE set the emulated processor offers, each against the scalar kernels.
test-arm64:
	@bash tools/deps.sh arm64
	cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-arm64 -j$(JOBS)
	cd build-arm64 && ctest --output-on-failure -j$(JOBS)

FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSKELVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j$(JOBS) --target skelvane $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
	@bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

soak: deps
	$(MAKE) build
	@bash tests/soak/run.sh $(BUILD)

# Every occurrence of every call of a scripted run failed in turn, under the sanitizer build
# and in four desktop modes, JOBS runs at once (make test runs a reduced sweep).
FAULT_SWEEP_DISPLAYS ?= 800x600x32 1024x768x8 640x480x16 800x600x24
fault-sweep: deps
	CC=clang CXX=clang++ cmake -S . -B build-sanitize -DSKELVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-sanitize -j$(JOBS) --target skelvane
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/e2e/lsan_suppressions.txt FAULT_SWEEP=full \
	  FAULT_SWEEP_DISPLAYS="$(FAULT_SWEEP_DISPLAYS)" FAULT_SWEEP_JOBS=$(JOBS) \
	  bash tests/e2e/fault_sweep.sh build-sanitize/skelvane .

# Rewrites the names that windows.h and ddraw.h make from their own declarations.
header-names: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target header-names

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-arm64 $(WEB_BUILD)
