# Quick start: `make run` builds and starts the form, `make test` runs every
# test. Both install what is missing from Debian's packages first.

MAKEFLAGS += --no-print-directory

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAIN_PROGRAM ?= $(BUILD_DIR)/form/composer-form
ARGS ?=

.PHONY: all deps build run test install uninstall deb clean web

all: build

deps:
	@scripts/install-deps build test

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCF_BUILD_TESTS=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the form and what it stands on: no test packages, no tests built. A
# build directory made before keeps its settings. The form runs in the
# directory make was started from, so the answers are saved there.
run:
	@scripts/install-deps build
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DCF_BUILD_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target composer-form
	@# Status 1 (a quit, a file not written) is told by the form's own last
	@# line; make's "Error 1" after it would only repeat it.
	@$(MAIN_PROGRAM) $(ARGS) || { status=$$?; [ $$status -eq 1 ] || exit $$status; }

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# What make builds, with the build packages only and without the tests (a
# build directory made before keeps its settings), installed stripped. The
# files installed are listed in $(BUILD_DIR)/install_manifest.txt, which
# make uninstall reads.
install:
	@scripts/install-deps build
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DCF_BUILD_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target installables
	@cmake --install $(BUILD_DIR) --strip $(if $(PREFIX),--prefix $(PREFIX))

uninstall:
	@cmake -DMANIFEST=$(abspath $(BUILD_DIR))/install_manifest.txt -P cmake/CfUninstall.cmake

# The Debian packages composer-form_VERSION_ARCH.deb (the programs) and
# composer-form-dev_VERSION_ARCH.deb (the libraries), in $(DEB_BUILD_DIR)/,
# from a build of their own for the prefix /usr, with Debian's hardening flags.
DEB_BUILD_DIR ?= build-deb
deb:
	@scripts/install-deps build package
	@flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $$1; }; \
	cmake -S . -B $(DEB_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCF_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="$$(flags CPPFLAGS) $$(flags CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(flags LDFLAGS)" >/dev/null
	@cmake --build $(DEB_BUILD_DIR) -j $(JOBS) --target installables
	@cd $(DEB_BUILD_DIR) && cpack -G DEB >/dev/null
	@ls $(DEB_BUILD_DIR)/*.deb

# The static site of the form, the demo and the reader in build-web/site/,
# compiled to WebAssembly. The demo's font is made by the native build's
# font maker, the VGA fonts of the text screen by its font builder. Serve it with: python3 -m http.server -d build-web/site
WEB_BUILD_DIR ?= build-web
web:
	@scripts/install-deps build web
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DCF_BUILD_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target demo_font vga_fonts
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCF_DEMO_FONT=$(abspath $(BUILD_DIR))/assets/demo-font.fnt \
	  -DCF_VGA_FONT_SOURCE=$(abspath $(BUILD_DIR))/platform/monitor/vga_fonts.cpp >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD_DIR) -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-sanitize $(WEB_BUILD_DIR) $(DEB_BUILD_DIR)
