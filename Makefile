# The two commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)
# Where `make install` puts the program; DESTDIR, when set, is put before it.
PREFIX ?= /usr/local

.PHONY: run test build deps asan-test fuzz bench clean install uninstall package

deps:
	@bash scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	./build/VideoZC9WOI

test: build
	ctest --preset default -j $(JOBS)

asan-test: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --preset asan -j $(JOBS)

# Every fuzz target of fuzz/, built with clang and run for FUZZ_SECONDS (30) each.
fuzz: deps
	JOBS=$(JOBS) bash scripts/run-fuzz

bench: build
	./build/bench/zc9_bench --benchmark_min_time=0.2

# The build's install manifest is rewritten by every install (the tests install
# into a temporary folder too) and leaves DESTDIR out, so uninstall works from
# its own copy with the full paths.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	sed 's|^|$(DESTDIR)|' build/install_manifest.txt > build/installed_files.txt

uninstall:
	@test -f build/installed_files.txt || { echo "uninstall: nothing was installed with make install"; exit 1; }
	cmake -DMANIFEST=build/installed_files.txt -P cmake/Uninstall.cmake
	rm -f build/installed_files.txt

# The Debian package, build/videozc9woi_<version>_<arch>.deb.
package: build
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan build-fuzz
