# Thin wrappers over CMake; see README.md.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz
RELEASE_DIR := build/release
# Seconds per fuzz target: a smoke run in `make test`, a long run in `make fuzz`.
FUZZ_SECONDS ?= 5
FUZZ_LONG_SECONDS ?= 600

.PHONY: deps test tsan demo demo-build bench bench-build fuzz clean

deps:
	bash scripts/install-deps.sh

# The checking builds (sanitized, ThreadSanitizer, fuzz) are unity builds: several sources per
# unit, so the headers' templates are compiled once for all of them (see README).
# Sanitized build (ASan + UBSan) and the whole test suite; the fuzz targets get a short smoke run
# first, and a host project outside the tree is built against the installed package last.
test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
	  -DWOMBAT_SANITIZE=ON -DWOMBAT_TESTS=ON -DWOMBAT_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/run-fuzzers.sh $(FUZZ_DIR)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	bash scripts/check-installed-package.sh $(TEST_DIR)
	$(MAKE) tsan

# ThreadSanitizer over the layers where threads meet (main queue, HTTP, WebSocket, user defaults
# across processes): a small separate build of those sources and their tests only.
tsan:
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
	  -DWOMBAT_TSAN=ON -DWOMBAT_TESTS=ON -DWOMBAT_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) -L tsan

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_LONG_SECONDS) JOBS=$(JOBS) bash scripts/run-fuzzers.sh $(FUZZ_DIR)

# The release build of what `make demo` runs: one source per unit, unlike the checking builds, so
# it also shows a source that compiles only with its neighbours' includes (CI builds it).
demo-build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DWOMBAT_TESTS=OFF -DWOMBAT_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target console_host gtk_host local_service quick_start wombat_bundle

# Release build; starts the loopback stand-in of the messaging service and runs the console host against it,
# which then opens the chat (on a private Xvfb when DISPLAY is unset) and writes pictures of it. Then the
# GTK host: with a display, its window for you to try (close it to end); without one, on a private Xvfb,
# a walk through the chat with real X input, and screenshots from the X server.
demo: demo-build
	$(RELEASE_DIR)/console_host
	$(RELEASE_DIR)/gtk_host --pictures $(RELEASE_DIR)/demo-pictures/gtk-host

# Every program of the release build, the benchmarks included, without running them (CI builds
# it, so a benchmark that no longer compiles shows at once).
bench-build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DWOMBAT_TESTS=OFF -DWOMBAT_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

bench: bench-build
	bash scripts/run-benchmarks.sh $(RELEASE_DIR)

clean:
	rm -rf build
