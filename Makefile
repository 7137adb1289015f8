# The two set-up commands: `make run` (needs CMake, Ninja and a C++20
# compiler) and `make test` (needs GoogleTest and tmux besides). Everything
# else is a convenience over CMake with Ninja.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all configure build programs run run-freq test test-asan test-tsan bench fuzz install \
  format clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

# Everything: the programs, the tests and the benchmarks.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The two programs alone.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavinta23 kavinta20a

# Builds the programs, then starts kavinta23 beside the sample transcription;
# type `ornek`.
run: programs
	cd examples && ../$(BUILD)/kavinta23

run-freq: programs
	cd examples && ../$(BUILD)/kavinta20a

# The unit tests need GoogleTest; a folder configured without it leaves them
# out. A test target stops on such a folder, after configuring it once more
# in case GoogleTest has been installed since, rather than test less.
need_unit_tests = grep -q '^KAVINTA_UNIT_TESTS:INTERNAL=ON' $(1)/CMakeCache.txt || \
  { cmake -S . -B $(1) >/dev/null && grep -q '^KAVINTA_UNIT_TESTS:INTERNAL=ON' $(1)/CMakeCache.txt; } || \
  { echo "make $@: GoogleTest is missing, so the unit tests cannot be built;" \
    "install it (Debian/Ubuntu: apt-get install libgtest-dev) and run make $@ again" >&2; exit 1; }

# Builds everything, then runs every test (unit tests, the end-to-end
# terminal runs, the fuzz targets' seed replays).
test: configure
	@$(call need_unit_tests,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVINTA_SANITIZE=ON
	@$(call need_unit_tests,$(ASAN_BUILD))
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The unit tests and whole runs of both programs under ThreadSanitizer, the
# work split on two threads wherever it can be (the runs of threads_e2e on
# texts above every split size among them); any race it reports fails.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVINTA_TSAN=ON
	@$(call need_unit_tests,$(TSAN_BUILD))
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, each run for FUZZ_SECONDS on its seeds in
# fuzz/corpus/; what they add to the corpus stays in $(FUZZ_BUILD)/corpus/,
# an input that breaks a property goes to $(FUZZ_BUILD)/artifacts/.
FUZZ_TARGETS = fuzz_index fuzz_freq fuzz_sort fuzz_keys fuzz_codec
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKAVINTA_FUZZ=ON -DKAVINTA_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  case $$t in fuzz_codec) len=300;; fuzz_sort) len=16384;; *) len=4096;; esac; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts; \
	  echo "== $$t, $(FUZZ_SECONDS) s (log: $(FUZZ_BUILD)/$$t.log)"; \
	  $(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$$len \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t > $(FUZZ_BUILD)/$$t.log 2>&1 || \
	    { tail -n 60 $(FUZZ_BUILD)/$$t.log; exit 1; }; \
	  grep -E '^Done|^stat::(number_of_executed_units|new_units_added)' $(FUZZ_BUILD)/$$t.log; \
	done

# Speed and memory: whole runs of both programs as processes through the
# command line beside `tr | sort | uniq -c` (process_bench), 10,000 short
# texts in one call beside one text of their size and a loop of calls
# (many_files_bench), then in-process figures of the words layer and of the
# programs' phases, and the opening of large web pages in headless Chromium
# (html_open_bench.py). Builds the benchmarks and the programs they run.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(BUILD)/process_bench
	$(BUILD)/many_files_bench
	$(BUILD)/words_bench
	$(BUILD)/index_bench
	$(BUILD)/freq_bench
	/usr/bin/python3 bench/html_open_bench.py --build $(BUILD)

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

# Windows: `windows` builds both programs as .exe files that need no DLL,
# cross-built with MinGW-w64; `test-windows` builds the unit tests too (from
# GoogleTest's sources in /usr/src/googletest) and runs them under Wine,
# together with an end-to-end run of the programs in a Wine console. Wine
# keeps its own prefix in the build folder; its first start there takes some
# 20 s.
# Debian: apt-get install g++-mingw-w64-x86-64-posix, for test-windows also
# wine wine64 libgtest-dev tmux
WINDOWS_BUILD ?= build-windows
WINE_ENV = WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d

.PHONY: windows test-windows

$(WINDOWS_BUILD)/build.ninja:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

windows: $(WINDOWS_BUILD)/build.ninja
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target kavinta23 kavinta20a

test-windows: windows
	@$(call need_unit_tests,$(WINDOWS_BUILD))
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target unit_tests
	@# The tests start while the server wineboot started is still up: two
	@# tests that both start a server at once can find it gone.
	$(WINE_ENV) sh -c 'wineboot --init' >/dev/null 2>&1 || true
	cd $(WINDOWS_BUILD) && $(WINE_ENV) ctest --output-on-failure -j $(JOBS)
	$(WINE_ENV) bash tests/e2e/windows_wine_e2e.sh $(WINDOWS_BUILD)/kavinta23.exe $(WINDOWS_BUILD)/kavinta20a.exe

# Release packages in dist/, from the Windows build and a Linux release build
# of their own ($(DIST_BUILD), built with Debian's hardening flags):
# - kavinta-VERSION-windows-x64.zip unpacks into one folder kavinta-VERSION/
#   with both Windows programs, the sample text, the ready Ottoman alphabet,
#   the sample kavinta.ini, a Turkish BENIOKU.txt (UTF-8 with CR LF) and
#   LICENSE.txt (LICENSE with CR LF);
# - kavinta_VERSION-REVISION_amd64.deb, both programs in /usr/bin with their
#   manual pages and the three example files, made by
#   packaging/debian/build-deb.sh (VERSION-REVISION is the latest entry of
#   packaging/debian/changelog).
# tests/packaging/check_packages.sh checks both (lintian, the zip's list, the
# DLLs each .exe imports). Needs besides the Windows build's tools: zip and
# dpkg-dev; the check needs lintian, unzip and binutils-mingw-w64-x86-64.
# Debian: apt-get install zip dpkg-dev lintian unzip binutils-mingw-w64-x86-64
VERSION := $(shell sed -n 's/^project.kavinta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DIST_BUILD ?= build-dist
DIST_NAME = kavinta-$(VERSION)
DIST_ZIP_FILES = kavinta23.exe kavinta20a.exe ornek.txt osmanlica-alfabe.txt kavinta.ini \
  BENIOKU.txt LICENSE.txt
DEB_BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags
DEB_CXXFLAGS = $(shell $(DEB_BUILDFLAGS) --get CPPFLAGS 2>/dev/null) \
  $(shell $(DEB_BUILDFLAGS) --get CXXFLAGS 2>/dev/null)
DEB_LDFLAGS = $(shell $(DEB_BUILDFLAGS) --get LDFLAGS 2>/dev/null)

.PHONY: dist

dist: windows
	cmake -S . -B $(DIST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVINTA_TESTS=OFF \
	  "-DCMAKE_CXX_FLAGS=$(DEB_CXXFLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(DEB_LDFLAGS)"
	cmake --build $(DIST_BUILD) -j $(JOBS) --target kavinta23 kavinta20a
	mkdir -p dist
	rm -f dist/$(DIST_NAME)-windows-x64.zip dist/kavinta_$(VERSION)-*.deb
	rm -rf $(DIST_BUILD)/zip && mkdir -p $(DIST_BUILD)/zip/$(DIST_NAME)
	cp $(WINDOWS_BUILD)/kavinta23.exe $(WINDOWS_BUILD)/kavinta20a.exe examples/ornek.txt \
	  examples/osmanlica-alfabe.txt examples/kavinta.ini $(DIST_BUILD)/zip/$(DIST_NAME)/
	{ printf '\357\273\277'; sed -e 's/@VERSION@/$(VERSION)/' -e 's/$$/\r/' \
	  packaging/windows/BENIOKU.txt; } > $(DIST_BUILD)/zip/$(DIST_NAME)/BENIOKU.txt
	sed -e 's/$$/\r/' LICENSE > $(DIST_BUILD)/zip/$(DIST_NAME)/LICENSE.txt
	cd $(DIST_BUILD)/zip && zip -q -X -9 $(abspath dist)/$(DIST_NAME)-windows-x64.zip \
	  $(DIST_NAME)/ $(addprefix $(DIST_NAME)/,$(DIST_ZIP_FILES))
	packaging/debian/build-deb.sh $(DIST_BUILD) dist
	@ls -l dist/
