# The front door: make run, make tools, make test, make bench, make fuzz, make damage, make picture.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# The nested builds (cmake --build runs make again) do not name every directory they enter.
MAKEFLAGS += --no-print-directory

# New build folders use Ninja: make's own bookkeeping over the two hundred and more targets costs minutes of
# processor time in a build (its links alone took 387 s against Ninja's 214) and a minute and a half when
# nothing has changed. A folder configured before keeps the generator it has, as CMake requires.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

TEST_DIR := build/test
TSAN_DIR := build/tsan
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz

.PHONY: all setup release-config release run run-nelom tools test bench fuzz damage picture clean

all: release

setup:
	@scripts/setup

release-config: setup
	cmake -S . -B $(RELEASE_DIR) $(call generator,$(RELEASE_DIR)) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

# Everything, tests and benchmarks included, optimised.
release: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# A player's targets: the program and its sample world's writers, nothing else.
run: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target tolvaren2 world1
	scripts/run $(RELEASE_DIR)

run-nelom: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target nelom world2
	scripts/run-nelom $(RELEASE_DIR)

# A modder's targets: every tool program, linked into build/release/bin, and the first game's sample world
# (build/world1) that the README's examples read.
tools: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target tools world1
	@echo "tools: the programs are in $(RELEASE_DIR)/bin; put it on the PATH: export PATH=\"$$PWD/$(RELEASE_DIR)/bin:\$$PATH\""

test: setup
	cmake -S . -B $(TEST_DIR) $(call generator,$(TEST_DIR)) -DCMAKE_BUILD_TYPE=Debug -DVELKGEN_SANITIZE=ON -DVELKGEN_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS)
	cmake -S . -B $(TSAN_DIR) $(call generator,$(TSAN_DIR)) -DCMAKE_BUILD_TYPE=Debug -DVELKGEN_TSAN=ON -DVELKGEN_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS) -L threads

bench: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target benchmarks
	scripts/bench $(RELEASE_DIR)

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(call generator,$(FUZZ_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKGEN_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	scripts/fuzz $(FUZZ_DIR)

# The whole damage sweep on the sanitizer build (scripts/damage: DAMAGE_SEED, DAMAGE_JOBS, DAMAGE_ONLY, DAMAGE_KIND).
damage: setup
	cmake -S . -B $(TEST_DIR) $(call generator,$(TEST_DIR)) -DCMAKE_BUILD_TYPE=Debug -DVELKGEN_SANITIZE=ON -DVELKGEN_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS) --target damage_sweep velk_world1 world2
	scripts/damage $(TEST_DIR)

# The README's picture, docs/frames.jpg: frames of both sample walks played headless.
picture: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target tolvaren2 nelom world1 world2
	scripts/picture $(RELEASE_DIR)

coverage: setup
	scripts/coverage

clean:
	rm -rf build
