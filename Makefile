# The two commands of the README, over CMake, and the ways to install. Each installs the Debian
# packages it needs when they are missing (as root, or through sudo).
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
WIN_BUILD ?= build-win
# `make serve` serves the pages here, on the loopback interface only.
WEB_PORT ?= 8000
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# What building and running the game needs; the tests and the package need more. The kit's sound
# goes out through SDL 2's audio and decodes Ogg Vorbis with Debian's stb_vorbis.
BUILD_PACKAGES = cmake g++ make pkg-config libgtk-3-dev libcairo2-dev libfreetype-dev \
	libharfbuzz-dev fonts-liberation2 fonts-dejavu-core librsvg2-common libsdl2-dev libstb-dev
# The tests build the benchmarks too (so that they compile on every machine the same way), and
# bench/frame compares the kit with SDL2. The real-sound test plays through a PulseAudio server
# of its own and records it with parec.
TEST_PACKAGES = libgtest-dev zlib1g-dev xvfb xauth openbox xdotool x11-utils imagemagick python3 clang \
	libclang-rt-14-dev desktop-file-utils groff man-db libgdk-pixbuf2.0-bin pulseaudio \
	pulseaudio-utils $(BENCH_PACKAGES)
PACKAGE_PACKAGES = dpkg-dev file
# The web pages: Emscripten (tools/web/build-deps.sh adds what building the WebAssembly libraries
# needs); the browser test drives Debian's Chromium through its WebDriver with Python's Selenium.
WEB_PACKAGES = emscripten cmake make pkg-config libstb-dev fonts-liberation2
WEB_TEST_PACKAGES = chromium chromium-driver python3-selenium imagemagick
# The Windows programs: the mingw-w64 cross compiler (tools/web/build-deps.sh adds what building
# the raster libraries for Windows needs), the Liberation fonts shipped beside the programs, the
# icon's tools and stb's headers (pictures and Ogg Vorbis); their tests run them under Wine (its
# 64-bit loader is enough), GoogleTest from its Debian source, and the real windows on Xvfb like
# the Linux ones; their sound plays through Wine's PulseAudio driver into a server of the test's
# own, recorded with parec.
WIN_PACKAGES = g++-mingw-w64-x86-64-posix cmake make pkg-config libstb-dev fonts-liberation2 \
	librsvg2-bin icoutils
WIN_TEST_PACKAGES = wine wine64 googletest xvfb xauth openbox xdotool x11-utils imagemagick python3 \
	pulseaudio pulseaudio-utils
# What a Windows user downloads: the portable zip, and the installer made with NSIS.
WIN_PACKAGE_PACKAGES = zip nsis
# The benchmarks compare the kit with Pango and with SDL2's software renderer.
BENCH_PACKAGES = libpango1.0-dev libsdl2-dev libsdl2-ttf-dev

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all run test deps test-deps package-deps build build-tests build-asan unit-tests \
	asan-tests window-tests web serve web-tests windows windows-package windows-tests bench \
	install uninstall package readme-pictures clean

all: build

deps:
	@bash tools/install-packages.sh $(BUILD_PACKAGES)

test-deps: deps
	@bash tools/install-packages.sh $(TEST_PACKAGES)

package-deps: deps
	@bash tools/install-packages.sh $(PACKAGE_PACKAGES)

# Everything the build directory is configured for: with the tests once GoogleTest is there.
build: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

build-tests: test-deps
	$(CONFIGURE) -DVELDO_BUILD_TESTS=ON -DVELDO_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

build-asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELDO_SANITIZE=ON -DVELDO_BUILD_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Only the game: no test, benchmark or example is built on the way to the window. The
# configuration is left as it is, so the same build directory serves `make test` too.
run: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target dovuvezuvir
	./$(BUILD)/dovuvezuvir

unit-tests: build-tests
	ctest --test-dir $(BUILD) -L unit --output-on-failure -j $(JOBS)

asan-tests: build-asan
	ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(ASAN_BUILD) -LE 'window|web' --output-on-failure \
		-j $(JOBS)

window-tests: build-tests
	ctest --test-dir $(BUILD) -L window --output-on-failure --repeat until-pass:2

# The game and the examples as web pages in $(WEB_BUILD) (the WebAssembly libraries they need are
# built once, into a cache outside the repository).
web:
	@bash tools/install-packages.sh $(WEB_PACKAGES)
	VELDO_WEB_JOBS=$(JOBS) bash tools/web/build-web.sh $(WEB_BUILD)

# The pages on http://127.0.0.1:$(WEB_PORT)/ until Ctrl+C.
serve: web
	@echo "Open http://127.0.0.1:$(WEB_PORT)/dovuvezuvir/ (the game) or http://127.0.0.1:$(WEB_PORT)/"
	/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD) $(WEB_PORT)

# The game, its replay tool and the examples as Windows programs in $(WIN_BUILD), cross-built with
# mingw-w64 (the raster libraries they need are built once, into a cache outside the repository).
windows:
	@bash tools/install-packages.sh $(WIN_PACKAGES)
	VELDO_WEB_JOBS=$(JOBS) bash tools/windows/build-windows.sh $(WIN_BUILD)

# What a Windows user downloads, made from $(WIN_BUILD): dovuvezuvir-VERSION-windows-x64.zip (the
# programs, the fonts, the README, the licences, and the kit for building programs of one's own)
# and dovuvezuvir-VERSION-windows-x64-setup.exe, the game's installer.
windows-package: windows
	@bash tools/install-packages.sh $(WIN_PACKAGE_PACKAGES)
	bash tools/windows/package-windows.sh $(WIN_BUILD)

# The Windows build's tests under Wine: its unit tests and replays (CTest in $(WIN_BUILD)), then
# its real windows on Xvfb against the Linux programs, its installer, and a program built from its
# zip (CTest in $(BUILD), label wine).
windows-tests: build-tests
	@bash tools/install-packages.sh $(WIN_PACKAGES) $(WIN_TEST_PACKAGES) $(WIN_PACKAGE_PACKAGES)
	VELDO_WEB_JOBS=$(JOBS) bash tools/windows/build-windows.sh $(WIN_BUILD) -DVELDO_BUILD_TESTS=ON \
		-DVELDO_BUILD_BENCH=ON
	ctest --test-dir $(WIN_BUILD) --output-on-failure
	bash tools/windows/package-windows.sh $(WIN_BUILD)
	$(CONFIGURE) -DVELDO_BUILD_TESTS=ON -DVELDO_BUILD_BENCH=ON \
		-DVELDO_WINDOWS_BUILD=$(abspath $(WIN_BUILD))
	ctest --test-dir $(BUILD) -L wine --output-on-failure --repeat until-pass:2

# The real-browser tests: the pages in headless Chromium, against the desktop's replay tool.
web-tests: web build-tests
	@bash tools/install-packages.sh $(WEB_TEST_PACKAGES)
	$(CONFIGURE) -DVELDO_BUILD_TESTS=ON -DVELDO_BUILD_BENCH=ON -DVELDO_WEB_PAGES=$(abspath $(WEB_BUILD))
	ctest --test-dir $(BUILD) -L web --output-on-failure

# Every test: the unit tests as built, again under the sanitizers, the real-window tests, then the
# pages in a real browser. A real-window test drives a real display with fixed time limits, so one
# that fails is run once more before it counts as failed; the browser tests wait only on the page's
# own progress, and must pass at the first try.
test: test-deps
	$(MAKE) build-tests
	ctest --test-dir $(BUILD) -LE 'window|web|wine' --output-on-failure -j $(JOBS)
	$(MAKE) asan-tests
	ctest --test-dir $(BUILD) -L window --output-on-failure --repeat until-pass:2
	$(MAKE) web
	@bash tools/install-packages.sh $(WEB_TEST_PACKAGES)
	$(CONFIGURE) -DVELDO_BUILD_TESTS=ON -DVELDO_BUILD_BENCH=ON -DVELDO_WEB_PAGES=$(abspath $(WEB_BUILD))
	ctest --test-dir $(BUILD) -L web --output-on-failure
	$(MAKE) windows-tests

# Every benchmark binary, then the real-window ones under Xvfb (sound through a PulseAudio server of
# their own), then the game's page in Chromium, then, once `make windows-tests` has made the
# Windows build, the Windows programs under Wine.
bench: build-tests
	@bash tools/install-packages.sh $(WEB_TEST_PACKAGES)
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && echo "== $$b" && "$$b"; done; true
	@echo "== bench/run_window_bench.sh" && bash bench/run_window_bench.sh $(BUILD)
	@echo "== bench/run_sound_bench.sh" && bash bench/run_sound_bench.sh $(BUILD)
	$(MAKE) web
	@echo "== bench/web_bench.py" && /usr/bin/python3 bench/web_bench.py --pages $(WEB_BUILD) \
		--native $(BUILD)
	@if [ -f $(WIN_BUILD)/wine-run ]; then \
		VELDO_WEB_JOBS=$(JOBS) bash tools/windows/build-windows.sh $(WIN_BUILD) \
			-DVELDO_BUILD_BENCH=ON && \
		bash tools/windows/package-windows.sh $(WIN_BUILD) >/dev/null && \
		echo "== bench/windows_bench.sh" && bash bench/windows_bench.sh $(BUILD) $(WIN_BUILD); \
	fi

# Installs what `make` built in $(BUILD), and the web kit when `make web` has built $(WEB_BUILD);
# it builds nothing, so `sudo make install` leaves no file of root's in the build. Installed as
# root into the live system, the dynamic linker's cache must learn of libveldo.so.1, or programs
# linked against it in /usr/local/lib would not start. The list of the files and directories
# installed is kept in $(PREFIX)/share/veldo/installed-files.txt for `make uninstall`.
install:
	@bash tools/install.sh $(BUILD) $(WEB_BUILD) $(PREFIX)
	@if [ "$$(id -u)" -eq 0 ] && [ -z "$$DESTDIR" ]; then ldconfig; fi

# Removes exactly what the last `make install` into $(PREFIX) installed.
uninstall:
	@bash tools/uninstall.sh $(PREFIX)

# The Debian packages: the kit and the game, $(BUILD)/veldo_VERSION_ARCH.deb, and the web kit that
# makes a program a page, $(BUILD)/veldo-web_VERSION_all.deb (from the web build).
package: package-deps build web
	$(CONFIGURE) -DVELDO_WEB_BUILD=$(abspath $(WEB_BUILD))
	cd $(BUILD) && cpack -G DEB

# The README's pictures, replayed from their scripts in doc/.
readme-pictures: deps
	@bash tools/readme-pictures.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD) $(WIN_BUILD)
