# Entry points; the build itself is CMake under build/.
BUILD   ?= build
JOBS    ?= $(shell nproc)
PACKAGES = cmake g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libfreetype-dev libfontconfig1-dev fonts-dejavu-core libpng-dev \
           libsdl2-dev libpixman-1-dev libhwy-dev xvfb xdotool imagemagick valgrind libclang-rt-14-dev
# The browser build and its test.
WEB_PACKAGES = emscripten chromium

.PHONY: all build test run bench deps web-deps web serve-web test-sanitize fuzz soak fault-sweep header-names clean

all: build

# Installs only what is missing, and says nothing when everything is there.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing >/dev/null; \
	fi

# Emscripten and Chromium where apt can install them; the browser test skips where it could not.
web-deps:
	@missing=$$(for p in $(WEB_PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  ($$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing >/dev/null) \
	    || echo "web-deps: $$missing could not be installed; the browser build and its test are left out"; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

test: deps web-deps
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

run: deps
	$(MAKE) build
	@bash tools/run.sh $(BUILD)

bench: deps web-deps
	$(MAKE) build
	@bash bench/run.sh $(BUILD)

# The static site: the program and the platform in WebAssembly, run by the page in site/.
WEB_BUILD ?= build-web
web: deps web-deps
	$(MAKE) build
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

FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSKELVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j$(JOBS) --target skelvane $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
	@bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

soak: deps
	$(MAKE) build
	@bash tests/soak/run.sh $(BUILD)

# Every call of a scripted run failed in turn (make test runs a reduced sweep).
fault-sweep: deps
	$(MAKE) build
	FAULT_SWEEP=full bash tests/e2e/fault_sweep.sh $(BUILD)/skelvane .

# Rewrites the names that windows.h and ddraw.h make from their own declarations.
header-names: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target header-names

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz $(WEB_BUILD)
