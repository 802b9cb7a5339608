# Quick start: `make run` starts the form, `make test` runs every test.
# Both install what is missing from Debian's packages first.

MAKEFLAGS += --no-print-directory

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAIN_PROGRAM ?= $(BUILD_DIR)/form/composer-form

.PHONY: all deps build run test install clean

all: build

deps:
	@scripts/install-deps build test

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(MAIN_PROGRAM)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD_DIR) build-sanitize
