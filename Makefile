# The user interface of the repository: make play, make test, make build, make bench,
# make install, make package, make web, make web-play.
DEPS := cmake g++ make pkg-config libsdl2-dev libsdl2-mixer-dev libstb-dev fonts-dejavu-core \
        nlohmann-json3-dev libtweeny-dev libcurl4-openssl-dev libssl-dev libspdlog-dev libfmt-dev \
        libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick \
        clang-format clang libclang-rt-14-dev dpkg-dev file desktop-file-utils appstream lintian help2man \
        chromium
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: deps play build test asan bench clean format check-format layers install uninstall package fuzz \
        web-deps web web-play web-test

# The browser build: Debian's emscripten, SDL2, SDL2_mixer and libmd built from Debian's source
# packages into build/web-deps once (tools/web-deps), the page in build/web.
WEB_DEPS := emscripten node-acorn nodejs chromium dpkg-dev
WEB_PORT ?= 8080

web-deps: deps
	$(call install-missing,$(WEB_DEPS))
	JOBS=$(JOBS) tools/web-deps build/web-deps

web: web-deps
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

web-play: web
	node tools/web-serve.js build/web $(WEB_PORT)

# Plays the page in headless chromium: a mouse and a finger drag, a reload restores the game.
web-test: web
	node tools/web-test.js build/web build/web-test

# Installs those of the Debian packages $(1) that are missing.
define install-missing
@missing=""; for p in $(1); do \
  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
done; \
if [ -n "$$missing" ]; then \
  echo "installing:$$missing"; \
  if [ "$$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
fi
endef

deps:
	$(call install-missing,$(DEPS))

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/tolm $(ARGS)

test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The libFuzzer targets (clang), each run FUZZ_SECONDS on its seed corpus; longer: make fuzz FUZZ_SECONDS=300
FUZZ_SECONDS ?= 10
FUZZ_SEED ?= 1
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SEED=$(FUZZ_SEED) tools/run-fuzz build/fuzz/fuzz $(FUZZ_SECONDS)

bench: build
	./build/release/bench/tolm_bench --benchmark_min_time=0.2 $(ARGS)

# Installs what `make build` built; no build here, so `sudo make install` leaves the tree alone.
install:
	@test -x build/release/tolm || { echo "nothing built yet: run make build first"; exit 1; }
	cmake --install build/release --prefix $(PREFIX)

# Removes the files the last `make install` wrote (build/release/install_manifest.txt).
uninstall:
	cmake --build build/release --target uninstall

# build/package/tolm_<version>_<arch>.deb, from a release build of the game alone.
package: deps
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack

SOURCES = find src tests bench tools fuzz \( -name '*.h' -o -name '*.cpp' \) -print0

format:
	$(SOURCES) | xargs -0 clang-format -i

check-format: deps
	$(SOURCES) | xargs -0 clang-format --dry-run --Werror

# Fails on an include that climbs the layers; tools/check-layers --graph prints the graph.
layers:
	tools/check-layers

clean:
	rm -rf build
