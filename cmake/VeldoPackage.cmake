# The Debian package of the kit and the game (`make package`, or cpack in the build directory):
# everything `make install` installs, under /usr. Its dependencies are those dpkg-shlibdeps finds
# for the programs and the shared library, and the fonts the canvas text is drawn with.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldo)
set(CPACK_PACKAGE_VENDOR "The VELDO authors")
set(CPACK_PACKAGE_CONTACT "The VELDO authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "small graphics kit with a canvas, a log window and a Run menu, and a bug-swatting game")
set(CPACK_PACKAGE_DESCRIPTION
  "VELDO is a small graphics kit: a graphics window over a 601 x 540 canvas, a scrolling log
window, a Run menu with Ctrl shortcuts, one blocking call for the next click, key, tick or quit,
the recording and replaying of event scripts, and sound (WAV and Ogg Vorbis files and tones,
mixed by the kit), on GTK 3 or headless. This package holds its
shared and static libraries, headers, CMake package and pkg-config file, and examples.
.
DOVUVEZUVIR, the bug-swatting arcade game written with it, comes with it: the game with its
desktop entry, icon and manual page, and dovuvezuvir-replay, which replays a recorded game
without a display and saves its pictures.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs and the shared library without their debugging information (the static library
# is left whole: stripping would take its symbols).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and the trigger that runs ldconfig, for the shared library in /usr/lib.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The kit draws its text from the font files of fonts-liberation2; GTK's menus take the desktop's
# default face, which fonts-dejavu-core gives a machine that has no other.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
# The SVG loader that shows the game's icon on its windows.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "librsvg2-common")
# What building a program against the kit takes.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libgtk-3-dev, libsdl2-dev, pkg-config, cmake, g++")

# ---- The web kit: the package veldo-web ------------------------------------------------------------
# With a web build (`make package` builds one and gives it here), a second package holds what makes
# a program a web page: the kit's WebAssembly library and the raster libraries it links, its
# headers, the page's template and the command veldo-web-build (cmake/VeldoWeb.cmake). It is the
# same for every architecture, and needs Debian's Emscripten of the version that compiled it (its
# libraries are that compiler's objects) and the fonts the page packs; not the desktop's libraries.
set(VELDO_WEB_BUILD "" CACHE PATH "A web build (make web) whose web kit becomes the package veldo-web")
if(VELDO_WEB_BUILD)
  if(NOT EXISTS ${VELDO_WEB_BUILD}/web-kit/emscripten-version)
    message(FATAL_ERROR "VELDO_WEB_BUILD (${VELDO_WEB_BUILD}) is not a web build: make web makes one")
  endif()
  file(READ ${VELDO_WEB_BUILD}/web-kit/emscripten-version VELDO_EMSCRIPTEN_VERSION)
  string(STRIP "${VELDO_EMSCRIPTEN_VERSION}" VELDO_EMSCRIPTEN_VERSION)
  string(REGEX REPLACE "^([0-9]+\\.[0-9]+)\\.([0-9]+)$" "\\2" patch "${VELDO_EMSCRIPTEN_VERSION}")
  string(REGEX REPLACE "^([0-9]+\\.[0-9]+)\\.([0-9]+)$" "\\1" minor "${VELDO_EMSCRIPTEN_VERSION}")
  math(EXPR patch "${patch} + 1")

  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};veldo;ALL;/" "${VELDO_WEB_BUILD};veldo;ALL;/")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified web)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME veldo)
  set(CPACK_DEBIAN_WEB_PACKAGE_NAME veldo-web)
  set(CPACK_DEBIAN_WEB_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_WEB_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_WEB_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_WEB_PACKAGE_DEPENDS
    "emscripten (>= ${VELDO_EMSCRIPTEN_VERSION}~), emscripten (<< ${minor}.${patch}~), fonts-liberation2")
  set(CPACK_DEBIAN_WEB_PACKAGE_RECOMMENDS "python3")
  set(CPACK_DEBIAN_WEB_DESCRIPTION
    "web kit of the VELDO graphics kit: programs as web pages
VELDO is a small graphics kit: a graphics window over a 601 x 540 canvas, a scrolling log
window, a Run menu with Ctrl shortcuts, one blocking call for the next event, and the recording
and replaying of event scripts.
.
This package makes a program written against the kit a web page that runs in any browser:
veldo-web-build compiles it with Emscripten and links it with the kit's WebAssembly build into a
folder of plain files, the program's own pictures, sounds and data packed in.")
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
${CPACK_PACKAGE_DESCRIPTION}")
endif()

include(CPack)
