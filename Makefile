# The two commands of the README: `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= 2

# The Linux (Qt 6, X11 and Wayland) build, and what its tests need: a virtual display, a headless Wayland
# compositor, tray hosts, clipboard tools.
LINUX_PACKAGES := qt6-base-dev libxcb-xfixes0-dev pkg-config fonts-ipafont-gothic libwayland-dev libwayland-bin \
    qt6-wayland
# gcc and libxcb-xtest0-dev: the crash-safety suite compiles its helpers (tests/e2e/linux/*.c) with cc.
LINUX_TEST_PACKAGES := xvfb xclip xdotool trayer x11-utils x11-xserver-utils dbus-daemon dbus-bin python3-dbus \
    python3-gi sway wl-clipboard wtype xdg-user-dirs gcc libxcb-xtest0-dev
TEST_PACKAGES := cmake ninja-build g++ make libgtest-dev clang-format clang-tidy clang libclang-rt-14-dev \
    $(LINUX_PACKAGES) $(LINUX_TEST_PACKAGES)
SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.c' 2>/dev/null)
# Every tool of the build dates what it makes by this (cmake/Reproducible.cmake): the last commit's time.
SOURCE_DATE_EPOCH ?= $(shell scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

# googletest: GoogleTest's sources, which the Windows build compiles for its own tests.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 xvfb xdotool xclip \
    fonts-ipafont-gothic fonts-liberation locales python3 googletest
MINGW64 := -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The Windows build holds the Windows tests' helpers too; `make reproducible` builds only the program.
WINDOWS_CMAKE_FLAGS ?= -DQUILLBOX_TESTS=ON

FUZZERS := StoredInteger RegFile DateFormat TypedName
FUZZ_RUNS ?= 1000000

.PHONY: windows windows-test windows-deps run test deps build-test build-release build-fuzz fuzz fuzz-smoke bench soak \
    format format-check

# Builds build/linux/quillbox and starts it in the current X11 session.
run:
	@[ -n "$$DISPLAY" ] || { echo "make run: no X11 display (DISPLAY is not set); Quillbox runs in a desktop session." >&2; \
	    echo "make run: \`make demo\` shows it without one: on a virtual display, with screenshots in build/demo/." >&2; \
	    exit 2; }
	@$(MAKE) --no-print-directory build-linux
	build/linux/quillbox

build-linux:
	scripts/install-deps.sh cmake ninja-build g++ $(LINUX_PACKAGES)
	cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_TESTS=OFF
	cmake --build build/linux -j $(JOBS) --target quillbox

# A tour without a desktop: Quillbox on a private Xvfb with a tray, used step by step as a person would,
# a screenshot per step in build/demo/ (build/demo-windows/ for quillbox.exe under wine64).
DEMO_PACKAGES := xvfb xclip xdotool trayer x11-utils x11-xserver-utils x11-apps netpbm

.PHONY: build-linux demo demo-windows

demo: build-linux
	scripts/install-deps.sh $(DEMO_PACKAGES)
	scripts/demo.sh build/linux build/demo

demo-windows: windows
	scripts/install-deps.sh $(DEMO_PACKAGES) python3
	scripts/demo-windows.sh build/windows build/demo-windows

deps:
	scripts/install-deps.sh $(TEST_PACKAGES)

# The portable core and its tests, under AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors.
build-test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLBOX_SANITIZE=ON -DQUILLBOX_WERROR=ON
	cmake --build build/test -j $(JOBS)

# The optimised build that the crash-safety suite kills and stalls, as users run it: the program and the
# test owner only.
build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target quillbox quillbox_test_owner

test: build-test format-check fuzz-smoke
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir build/test --output-on-failure -j $(JOBS)
	tests/e2e/linux/run.sh build/test
	tests/e2e/wayland/run.sh build/test
	tests/e2e/linux/with-xvfb.sh tests/e2e/linux/reliability.sh build/test quick
	$(MAKE) --no-print-directory build-release
	tests/e2e/linux/with-xvfb.sh tests/e2e/linux/crash-safety.sh build/release
	$(MAKE) --no-print-directory windows-test
	$(MAKE) --no-print-directory tidy
	$(MAKE) --no-print-directory package-test
	$(MAKE) --no-print-directory reproducible

# The Windows build: build/windows/quillbox.exe, cross-built for x86_64 with mingw-w64 and statically
# linked; the i686 build is compiled as a check.
windows-deps:
	scripts/install-deps.sh cmake ninja-build $(WINDOWS_PACKAGES)

windows: windows-deps
	cmake -S . -B build/windows $(MINGW64) -DCMAKE_BUILD_TYPE=Release $(WINDOWS_CMAKE_FLAGS)
	cmake --build build/windows -j $(JOBS)

# The Windows layer's own tests (with UBSan) and the end-to-end suite, under wine64.
windows-test: windows
	cmake -S . -B build/windows-test $(MINGW64) -DCMAKE_BUILD_TYPE=Debug \
	    "-DCMAKE_CXX_FLAGS=-fsanitize=undefined -fsanitize-undefined-trap-on-error"
	cmake --build build/windows-test -j $(JOBS) --target quillbox_win32_tests
	cmake -S . -B build/windows-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release
	cmake --build build/windows-i686 -j $(JOBS) --target quillbox
	tests/e2e/wine/run-unit.sh build/windows-test/quillbox_win32_tests.exe
	tests/e2e/wine/run-e2e.sh build/windows/quillbox.exe build/windows/e2e_helper.exe

# The packages users install (cmake/Packaging.cmake): build/package/quillbox_<version>_amd64.deb from a
# Release build for /usr with Debian's hardening flags, and build/package/quillbox-<version>-win64.zip and the
# setup program build/package/quillbox-<version>-setup.exe (NSIS) from build/windows.
PACKAGE_PACKAGES := dpkg-dev file nsis
PACKAGE_TEST_PACKAGES := desktop-file-utils lintian man-db groff-base unzip binutils file dpkg-dev appstream \
    wine64 xvfb xclip xdotool locales python3 xdg-user-dirs
PACKAGE_FLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

.PHONY: package package-test reproducible

package: windows
	scripts/install-deps.sh cmake ninja-build g++ $(LINUX_PACKAGES) $(PACKAGE_PACKAGES)
	cmake -S . -B build/package/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	    -DQUILLBOX_TESTS=OFF "-DCMAKE_CXX_FLAGS=$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CXXFLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=$$($(PACKAGE_FLAGS) LDFLAGS)"
	cmake --build build/package/linux -j $(JOBS)
	scripts/pack.sh build/package/linux build/package
	scripts/pack.sh build/windows build/package

# Installs the .deb into a scratch root and checks it, its AppStream data, the zip, what lintian says, and
# the setup program under wine64.
package-test: package
	scripts/install-deps.sh $(PACKAGE_TEST_PACKAGES)
	tests/package/run.sh build/package

# The packages built twice from nothing, in two directories, under two umasks, locales, time zones and
# clocks, compared byte for byte with each other and with build/package (about 3 minutes on two cores).
reproducible:
	scripts/install-deps.sh $(PACKAGE_PACKAGES) faketime diffoscope-minimal
	scripts/reproducible.sh

# Fuzzers (libFuzzer, with ASan and UBSan): a short run of each in `make test`, 10^6 runs in `make fuzz`.
build-fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUILLBOX_FUZZ=ON -DQUILLBOX_TESTS=OFF \
	    -DQUILLBOX_PLATFORM=none -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/fuzz -j $(JOBS)

fuzz: build-fuzz
	@for f in $(FUZZERS); do mkdir -p build/fuzz/corpus/$$f; \
	    echo "fuzz_$$f: $(FUZZ_RUNS) runs"; \
	    build/fuzz/fuzz/fuzz_$$f -runs=$(FUZZ_RUNS) -max_len=512 build/fuzz/corpus/$$f 2>&1 | tail -n 1 || exit 1; done

fuzz-smoke:
	@$(MAKE) --no-print-directory fuzz FUZZ_RUNS=20000

# Benchmarks, in an optimised build: they print rates, percentiles and ratios (bench/README.md).
# The X11 part compares with CopyQ, started the same way; the Windows build is measured under wine64.
BENCH_PACKAGES := copyq xclip trayer xvfb python3

bench: deps
	scripts/install-deps.sh $(BENCH_PACKAGES)
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS) --target quillbox quillbox_test_owner bench_numbering bench_clip_latency \
	    bench_large_clip
	@echo "== Numbering: captures per second by how many numbered files the directory holds"
	build/bench/bench/bench_numbering
	tests/e2e/linux/with-xvfb.sh bench/x11_bench.py build/bench
	$(MAKE) --no-print-directory windows
	bench/wine-latency.sh build/windows

# The long reliability runs, on an optimised build as users run it: 10,000 copies 2 ms apart, 1,000 into
# two running copies, and 500 settings writers killed at a random moment.
soak: deps
	cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_WERROR=ON
	cmake --build build/soak -j $(JOBS) --target quillbox quillbox_test_owner platform_tests
	tests/e2e/linux/with-xvfb.sh tests/e2e/linux/reliability.sh build/soak soak
	build/soak/tests/platform_tests --gtest_filter='*AWriterKilledAtAnyMoment*' --gtest_repeat=25 --gtest_brief=1

# clang-tidy over the program's sources as the Linux test build and the Windows build compile them.
.PHONY: tidy
tidy:
	scripts/install-deps.sh clang-tidy
	scripts/clang-tidy.sh build/test build/windows

format:
	clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES) && echo "clang-format: clean"
