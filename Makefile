# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
RUN_BUILD  ?= build-run
PACKAGE_BUILD ?= build-package
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
WERROR     := $(if $(CI),ON,OFF)

.PHONY: deps deps-run deps-package build build-run build-asan build-fuzz test test-plain test-asan fuzz-smoke fuzz run package bench clean

deps:
	@scripts/install-deps.sh test

deps-run:
	@scripts/install-deps.sh run

deps-package:
	@scripts/install-deps.sh package

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the app and the CLI, in a folder of their own: no test tools to install, no tests to build.
build-run: deps-run
	@cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOL_TESTS=OFF -DVOL_BENCH=OFF >/dev/null
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target voluminar voluminar-cli

# The warning gate is the plain build; GCC's warnings under the sanitizers include false ones.
# QEMU's drives and boots are tried in the plain build only.
build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVOL_SANITIZE=ON -DVOL_WERROR=OFF -DVOL_BENCH=OFF -DVOL_QEMU_TESTS=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-plain: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The fuzz programs need clang (libFuzzer); only they are built in that folder. The warning
# gate is the g++ builds above.
build-fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# A few seconds of each fuzz program over its corpus.
fuzz-smoke: build-fuzz
	@fuzz/run.sh $(FUZZ_BUILD) 5

# Longer, by hand: make fuzz FUZZ_SECONDS=600
fuzz: build-fuzz
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test: test-plain test-asan fuzz-smoke

# make run ARGS="disc.iso" opens an image.
run: build-run
	@scripts/run-app.sh $(RUN_BUILD) $(ARGS)

# A .deb of the installed files (voluminar_VERSION_ARCH.deb in $(PACKAGE_BUILD)/).
package: deps-package
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVOL_TESTS=OFF -DVOL_BENCH=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

bench: build
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(PACKAGE_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
